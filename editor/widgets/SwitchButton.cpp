/*
 * Draws the EQ lever image centred and scaled to the button, flipped and shifted by its toggle
 * state, with the off art while the disabled callback says so.
 */
#include "editor/widgets/SwitchButton.h"

namespace Lanternmoth
{
namespace
{
// How far the lever sits from the centre: low when on, high when off.
constexpr float leverOffset = 4.5f;
} // namespace

SwitchButton::SwitchButton (juce::Image onImage, juce::Image offImage, std::function<bool()> disabled)
    : switchImage (std::move (onImage))
    , switchOffImage (std::move (offImage))
    , isDisabled (std::move (disabled))
{
}

const juce::Image& SwitchButton::currentImage() const noexcept
{
    // The off art needs a callback, a valid off image and the callback returning true; otherwise
    // the on art is drawn.
    if (isDisabled && switchOffImage.isValid() && isDisabled())
        return switchOffImage;

    return switchImage;
}

juce::AffineTransform SwitchButton::leverTransform (const juce::Image& image, int width, int height, bool on)
{
    // Fits the whole image: a 40 x 80 image in a 20 x 30 button scales by min(0.375, 0.5) = 0.375.
    const float scale = juce::jmin ((float) height / (float) image.getHeight(),
                                    (float) width / (float) image.getWidth());

    auto transform = juce::AffineTransform::translation (-(float) image.getWidth() * 0.5f,
                                                         -(float) image.getHeight() * 0.5f);

    if (! on)
        transform = transform.scaled (1.0f, -1.0f);

    // The offset is added after scaling, so it is 4.5 component pixels, downward when on.
    return transform.scaled (scale).translated ((float) width * 0.5f,
                                                (float) height * 0.5f + (on ? leverOffset : -leverOffset));
}

void SwitchButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& image = currentImage();

    if (! image.isValid() || g.isClipEmpty())
        return;

    g.drawImageTransformed (image, leverTransform (image, getWidth(), getHeight(), getToggleState()));
}
} // namespace Lanternmoth

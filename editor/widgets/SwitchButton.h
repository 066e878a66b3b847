#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Lanternmoth
{
// The EQ mode lever: upright and a little low when on, upside down and a
// little high when off; drawn with the "off" art while disabled (bypass).
// Clicking toggles it.
class SwitchButton : public juce::ToggleButton
{
public:
    SwitchButton (juce::Image switchImage, juce::Image switchOffImage, std::function<bool()> isDisabled);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // The image paintButton draws now (null when there is none).
    const juce::Image& currentImage() const noexcept;

    // The transform paintButton draws that image with, for a component of the
    // given size and toggle state.
    static juce::AffineTransform leverTransform (const juce::Image& image, int width, int height, bool on);

private:
    juce::Image switchImage, switchOffImage;
    std::function<bool()> isDisabled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchButton)
};
} // namespace Lanternmoth

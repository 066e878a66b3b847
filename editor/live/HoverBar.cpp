/*
 * Holds the description of the control the pointer is over and draws it in a rounded bar: enter
 * and exit change the text and return true when a repaint of getRepaintArea is needed, and draw
 * paints nothing while the text is empty.
 */
#include "editor/live/HoverBar.h"

#include "editor/MainLayout.h"
#include "editor/Palette.h"

namespace Lanternmoth
{
namespace Layout = MainLayout;

HoverBar::HoverBar (std::unordered_map<juce::String, juce::String> descriptionsToUse)
    : descriptions (std::move (descriptionsToUse))
{
}

bool HoverBar::enter (const juce::String& entered)
{
    // Re-entering the same control or one without a description changes nothing and asks for no
    // repaint.
    if (entered == key)
        return false;
    const auto found = descriptions.find (entered);
    if (found == descriptions.end())
        return false;
    key = entered;
    text = found->second;
    return true;
}

bool HoverBar::exit (const juce::String& left)
{
    // A late exit from a control the pointer left long ago clears nothing.
    if (left.isEmpty() || left != key)
        return false;
    key.clear();
    text.clear();
    return true;
}

juce::Rectangle<int> HoverBar::getRepaintArea (const LayoutPixels& pixels) const
{
    return pixels.inEditor (Layout::hoverBar.name).expanded (2);
}

void HoverBar::draw (juce::Graphics& g, const LayoutPixels& pixels) const
{
    if (text.isEmpty())
        return;

    const auto bar = pixels.inPicture (Layout::hoverBar.name);
    if (bar.getWidth() <= 0 || bar.getHeight() <= 0 || ! g.clipRegionIntersects (bar))
        return;

    g.setColour (juce::Colour (Palette::hoverBar));
    // The corner radius is 40% of the bar's height, at most 8 pixels.
    g.fillRoundedRectangle (bar.toFloat(), juce::jmin (0.4f * (float) bar.getHeight(), 8.0f));
    g.setFont (juce::Font (juce::jlimit (12.0f, 28.0f, 0.6f * (float) bar.getHeight())));
    g.setColour (juce::Colour (Palette::hoverText));
    // Example: a 30-pixel bar gets padding 10 on each side and a font of 18.
    const int padding = juce::jmax (bar.getHeight() / 3, 8);
    g.drawText (text, bar.getX() + padding, bar.getY(), juce::jmax (0, bar.getWidth() - 2 * padding), bar.getHeight(),
                juce::Justification::centred, true);
}
} // namespace Lanternmoth

#pragma once

// The bar at the foot of the window that says what the control under the
// pointer does: its text follows the pointer from control to control.

#include "editor/LayoutPixels.h"

#include <unordered_map>

namespace Lanternmoth
{
class HoverBar
{
public:
    // Control name -> what it does.
    explicit HoverBar (std::unordered_map<juce::String, juce::String> descriptionsToUse);

    // The pointer entered or left the control of this name; true when the
    // text changed (the bar repaints).
    bool enter (const juce::String& key);
    bool exit (const juce::String& key);

    const juce::String& getText() const noexcept { return text; }

    juce::Rectangle<int> getRepaintArea (const LayoutPixels& pixels) const;
    void draw (juce::Graphics& g, const LayoutPixels& pixels) const;

private:
    std::unordered_map<juce::String, juce::String> descriptions;
    juce::String text { "Hover any control to see what it does" };
    juce::String key;
};
} // namespace Lanternmoth

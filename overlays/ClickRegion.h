#pragma once

// The hit areas of the custom-painted overlays (the settings window, the
// update prompt, the crash-report prompt). Each paint empties the list and
// every interactive element adds its area right after drawing itself, so the
// list always matches what is on screen.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace Lanternmoth
{
struct ClickRegion
{
    juce::Rectangle<int> bounds;  // overlay coordinates
    std::function<void()> action; // may be empty

    // "No position": far outside any region.
    static constexpr int none = -10000;
    static juce::Point<int> nonePoint() noexcept { return { none, none }; }

    // The action of the newest region that contains the position (half-open)
    // and has an action; empty when there is none. A copy, so the caller may
    // run it although running it rebuilds the list.
    static std::function<void()> findAction (const std::vector<ClickRegion>& regions, juce::Point<int> position);

    // The same, but the region must contain both the release and the press.
    static std::function<void()> findAction (const std::vector<ClickRegion>& regions, juce::Point<int> release,
                                             juce::Point<int> press);
};
} // namespace Lanternmoth

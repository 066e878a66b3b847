#pragma once

// One of the preset browser's two scrolling lists (the groups, the presets):
// rows of one height stacked from the top of the list's area and moved up by
// the scroll, which stays between the top and the last row's bottom at the
// area's bottom. The browser works out the frame (area, row height, count)
// at each use, so the list never holds a stale size.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Lanternmoth
{
class PresetRowList
{
public:
    struct Frame
    {
        juce::Rectangle<int> area; // window pixels; empty: no list
        int rowHeight = 0;
        int count = 0;
    };

    // Every row of the frame (visible or not) at that scroll; none when the
    // area has no size.
    static std::vector<juce::Rectangle<int>> getRowRects (const Frame& frame, float scroll);
    static juce::Rectangle<int> getRowRect (const Frame& frame, float scroll, int row) noexcept;

    // The value kept between 0 and what the rows reach below the area.
    static float clampScroll (float value, const Frame& frame) noexcept;

    std::vector<juce::Rectangle<int>> getRowRects (const Frame& frame) const { return getRowRects (frame, scroll); }
    juce::Rectangle<int> getRowRect (const Frame& frame, int row) const noexcept
    {
        return getRowRect (frame, scroll, row);
    }

    // The row under the position; -1 outside the area or below the last row.
    int findRow (const Frame& frame, juce::Point<int> position) const noexcept;

    float getScroll() const noexcept { return scroll; }
    void scrollToTop() noexcept { scroll = 0.0f; }
    void scrollBy (float delta, const Frame& frame) noexcept { scroll = clampScroll (scroll + delta, frame); }
    void clamp (const Frame& frame) noexcept { scroll = clampScroll (scroll, frame); }

private:
    float scroll = 0.0f;
};
} // namespace Lanternmoth

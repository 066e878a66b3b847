/*
 * Works out where each row of a scrolling list sits and which row a point falls on, from a frame
 * the caller passes in and the one scroll value the list stores.
 */
#include "overlays/PresetRowList.h"

namespace Lanternmoth
{
std::vector<juce::Rectangle<int>> PresetRowList::getRowRects (const Frame& frame, float scroll)
{
    std::vector<juce::Rectangle<int>> rows;
    const auto& area = frame.area;
    if (frame.count <= 0 || area.getWidth() <= 0 || area.getHeight() <= 0)
        return rows;

    rows.reserve ((size_t) frame.count);
    for (int i = 0; i < frame.count; ++i)
        rows.push_back (getRowRect (frame, scroll, i));
    return rows;
}

juce::Rectangle<int> PresetRowList::getRowRect (const Frame& frame, float scroll, int row) noexcept
{
    const auto& area = frame.area;
    // The row's top is the area's top plus the rows above it, minus the rounded scroll: with
    // rowHeight 30 and scroll 45, row 2 starts 60 - 45 = 15 px below the area's top.
    return { area.getX(), area.getY() + row * frame.rowHeight - juce::roundToInt (scroll), area.getWidth(),
             frame.rowHeight };
}

float PresetRowList::clampScroll (float value, const Frame& frame) noexcept
{
    if (value < 0.0f)
        return 0.0f;
    // The upper bound is the rows' total height minus the area's height, never below 0: ten rows
    // of 30 in a 200 px area give a maximum of 100.
    return juce::jmin (value, (float) juce::jmax (0, frame.count * frame.rowHeight - frame.area.getHeight()));
}

int PresetRowList::findRow (const Frame& frame, juce::Point<int> position) const noexcept
{
    if (frame.count <= 0 || frame.rowHeight <= 0 || ! frame.area.contains (position))
        return -1;

    // The scroll is added back, so this is the distance from the first row's top, not from the
    // area's top.
    const int fromTop = position.y - frame.area.getY() + juce::roundToInt (scroll);
    if (fromTop < 0)
        return -1;
    const int row = fromTop / frame.rowHeight;
    return row < frame.count ? row : -1;
}
} // namespace Lanternmoth

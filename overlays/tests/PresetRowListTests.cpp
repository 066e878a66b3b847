// One of the preset browser's lists on its own: where its rows are at a
// scroll, how far it scrolls, and which row a position hits.
#include "overlays/PresetRowList.h"

#include <gtest/gtest.h>

namespace
{
using Lanternmoth::PresetRowList;
using Rect = juce::Rectangle<int>;

// A list 300 pixels high of 100 rows of 30 at (10, 50).
const PresetRowList::Frame longList { { 10, 50, 200, 300 }, 30, 100 };
} // namespace

TEST (PresetRowList, RowsStackFromTheTopAndMoveUpByTheRoundedScroll)
{
    const auto rows = PresetRowList::getRowRects (longList, 44.6f);
    ASSERT_EQ (rows.size(), 100u) << "rows for the whole list, visible or not";
    EXPECT_EQ (rows[0], Rect (10, 5, 200, 30));
    EXPECT_EQ (rows[2], Rect (10, 65, 200, 30));
    EXPECT_EQ (rows[99], Rect (10, 50 + 99 * 30 - 45, 200, 30));

    EXPECT_TRUE (PresetRowList::getRowRects ({ {}, 30, 10 }, 0.0f).empty()) << "no area";
    EXPECT_TRUE (PresetRowList::getRowRects ({ { 10, 50, 200, 0 }, 30, 10 }, 0.0f).empty()) << "no height";
    EXPECT_TRUE (PresetRowList::getRowRects ({ longList.area, 30, 0 }, 0.0f).empty()) << "no rows";
}

TEST (PresetRowList, ScrollStaysBetweenTheTopAndTheLastRowAtTheBottom)
{
    const struct
    {
        float value;
        int count;
        float expected;
    } cases[] {
        { -5.0f, 100, 0.0f },  { 50.0f, 3, 0.0f }, // few rows: no scrolling
        { 50.0f, 100, 50.0f }, { 1.0e6f, 100, 100.0f * 30.0f - 300.0f },
        { 1.0e6f, 11, 30.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetRowList::clampScroll (c.value, { longList.area, 30, c.count }), c.expected)
            << c.value << " with " << c.count << " rows";

    PresetRowList list;
    list.scrollBy (-60.0f, longList);
    EXPECT_EQ (list.getScroll(), 0.0f);
    list.scrollBy (75.0f, longList);
    list.scrollBy (15.0f, longList);
    EXPECT_EQ (list.getScroll(), 90.0f);
    list.clamp ({ longList.area, 30, 12 });
    EXPECT_EQ (list.getScroll(), 60.0f) << "the list got shorter";
    list.scrollToTop();
    EXPECT_EQ (list.getScroll(), 0.0f);
}

TEST (PresetRowList, APositionHitsTheRowDrawnUnderIt)
{
    PresetRowList list;
    list.scrollBy (44.6f, longList); // rows move up by 45

    const struct
    {
        juce::Point<int> position;
        int row;
    } cases[] {
        { { 10, 50 }, 1 },    // the list's top edge cuts through row 1
        { { 209, 64 }, 1 },   // row 1's last pixel
        { { 100, 65 }, 2 },   // row 2's first
        { { 9, 70 }, -1 },    // left of the list
        { { 210, 70 }, -1 },  // right of it
        { { 100, 49 }, -1 },  // above it: row 0 is scrolled away there
        { { 100, 350 }, -1 }, // below it
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (list.findRow (longList, c.position), c.row) << c.position.toString();
        if (c.row >= 0)
        {
            EXPECT_TRUE (list.getRowRect (longList, c.row).contains (c.position)) << c.position.toString();
        }
    }

    const PresetRowList::Frame shortList { longList.area, 30, 3 };
    PresetRowList top;
    EXPECT_EQ (top.findRow (shortList, { 100, 50 + 89 }), 2);
    EXPECT_EQ (top.findRow (shortList, { 100, 50 + 90 }), -1) << "under the last row";
}

// The prompts' row stacker: rows from the top and the bottom of a card's
// padded inside, each cut to what remains once the card is too low.
#include "overlays/PromptCard.h"

#include <gtest/gtest.h>

namespace
{
using Rows = Lanternmoth::PromptCard::Rows;
using Rect = juce::Rectangle<int>;
} // namespace

TEST (PromptCardRows, RowsComeFromTheTopAndTheBottomOfThePaddedCard)
{
    // Card 100 x 80 at (10, 20), padding 5 and 4: inside x 15..105, y 24..96.
    Rows rows ({ 10, 20, 100, 80 }, 5, 4);
    EXPECT_EQ (rows.takeTop (10, 3), Rect (15, 24, 90, 10));
    EXPECT_EQ (rows.takeTop (20), Rect (15, 37, 90, 20));
    EXPECT_EQ (rows.takeBottom (8), Rect (15, 88, 90, 8));
    EXPECT_EQ (rows.takeBottom (6), Rect (15, 82, 90, 6));
    EXPECT_EQ (rows.getRemaining(), Rect (15, 57, 90, 25));
}

TEST (PromptCardRows, ACardTooLowForItsRowsCutsThemToWhatRemains)
{
    // Inside: 40 wide, 30 high from y 12.
    const struct
    {
        bool fromTop;
        int height, gapAfter;
        Rect expected;
    } steps[] {
        { true, 20, 6, { 5, 12, 40, 20 } }, // 4 left after the row and its gap
        { true, 10, 6, { 5, 38, 40, 4 } },  // cut to 4; no room for the gap
        { true, 10, 0, { 5, 42, 40, 0 } },  // nothing left
        { false, 5, 0, { 5, 42, 40, 0 } },
    };

    Rows rows ({ 0, 4, 50, 46 }, 5, 8);
    for (const auto& step : steps)
        EXPECT_EQ (step.fromTop ? rows.takeTop (step.height, step.gapAfter) : rows.takeBottom (step.height),
                   step.expected);
    EXPECT_EQ (rows.getRemaining(), Rect (5, 42, 40, 0));

    // Padding wider and higher than the card leaves no inside at all.
    Rows none ({ 0, 0, 8, 8 }, 5, 5);
    EXPECT_EQ (none.takeTop (3), Rect (5, 5, 0, 0));
    EXPECT_EQ (none.getRemaining(), Rect (5, 5, 0, 0));
}

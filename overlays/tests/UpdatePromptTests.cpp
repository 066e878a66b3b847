/*
 * Tests the update prompt's card: its size from the window and whether notes are shown, where its
 * buttons and skip link sit, how notes are cleaned, that the texts are trimmed, and how presses,
 * releases and keys become callbacks. metricsModel restates the sizing rule so many window sizes
 * can be compared, and the fixture records each callback's name in calls.
 */
#include "overlays/UpdatePrompt.h"
#include "overlays/tests/SettingsTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Lanternmoth::ClickRegion;
using Lanternmoth::UpdatePrompt;
using Lanternmoth::Testing::SettingsTestHost;

// Rounds first, then keeps the result within lo and hi, so a small window still gets each size's
// floor.
int clampRound (double v, int lo, int hi) { return std::clamp (juce::roundToInt (v), lo, hi); }

// The card's sizes as described, from the window size and whether there are notes.
UpdatePrompt::Metrics metricsModel (int W, int H, bool hasNotes)
{
    UpdatePrompt::Metrics m;
    // The card takes 86 percent of the width up to 560, and scale is that width over 560; at width
    // 360, round(309.6) is 310 and scale about 0.554.
    m.cardWidth = std::min (juce::roundToInt (W * 0.86), 560);
    m.scale = (float) m.cardWidth / 560.0f;
    const double s = m.scale;
    // Each size is its full value times scale, clamped between a floor and that full value: padX
    // at width 360 is round(18.8), 19, while at width 90 it would be 5 and the floor lifts it to
    // 12.
    m.padX = clampRound (34 * s, 12, 34);
    m.padY = clampRound (26 * s, 10, 26);
    m.gap = clampRound (13 * s, 5, 13);
    m.titleHeight = clampRound (34 * s, 15, 34);
    m.versionsHeight = clampRound (26 * s, 12, 26);
    m.explanationHeight = clampRound (40 * s, 20, 40);
    m.notesHeight = hasNotes ? clampRound (38 * s, 17, 38) : 0;
    m.buttonsHeight = clampRound (42 * s, 20, 42);
    m.skipHeight = clampRound (18 * s, 9, 18);
    // The notes row, when present, brings one extra gap; at 360 by 480 the total is 19+14+22+23+10
    // plus 2*14 and 4*7, which is 144.
    int total = m.titleHeight + m.versionsHeight + m.explanationHeight + m.buttonsHeight + m.skipHeight + 2 * m.padY
                + 4 * m.gap + (hasNotes ? m.notesHeight + m.gap : 0);
    // The height never passes 92 percent of the window: at 90 by 60 the floors alone add up to
    // 116, so the card is cut to 55.
    m.cardHeight = std::min (total, juce::roundToInt (H * 0.92));
    return m;
}

void expectSameMetrics (const UpdatePrompt::Metrics& a, const UpdatePrompt::Metrics& b)
{
    EXPECT_EQ (a.cardWidth, b.cardWidth);
    EXPECT_FLOAT_EQ (a.scale, b.scale);
    EXPECT_EQ (a.padX, b.padX);
    EXPECT_EQ (a.padY, b.padY);
    EXPECT_EQ (a.gap, b.gap);
    EXPECT_EQ (a.titleHeight, b.titleHeight);
    EXPECT_EQ (a.versionsHeight, b.versionsHeight);
    EXPECT_EQ (a.explanationHeight, b.explanationHeight);
    EXPECT_EQ (a.notesHeight, b.notesHeight);
    EXPECT_EQ (a.buttonsHeight, b.buttonsHeight);
    EXPECT_EQ (a.skipHeight, b.skipHeight);
    EXPECT_EQ (a.cardHeight, b.cardHeight);
}

class UpdatePromptTest : public ::testing::Test
{
protected:
    UpdatePromptTest()
    {
        host.addAndMakeVisible (prompt);
        host.resized();
        // Blanks and a newline around the versions and link, which TextsAreTrimmed expects
        // stripped.
        prompt.setVersions (" 1.1.4 ", "1.2.0\n");
        prompt.setDownloadUrl ("  https://greyfernhall.com/get ");
        prompt.onLater = [this] { calls.add ("later"); };
        prompt.onSkip = [this] { calls.add ("skip"); };
        prompt.onDownload = [this] (juce::String link) { calls.add ("download " + link); };
        host.snapshot();
    }

    SettingsTestHost host { 360, 480 };
    UpdatePrompt prompt;
    juce::StringArray calls;
};
} // namespace

TEST (UpdatePromptLayout, TheCardFollowsTheWindowAndTheNotes)
{
    UpdatePrompt prompt;
    prompt.setSize (360, 480);
    const auto small = prompt.getMetrics();
    EXPECT_EQ (small.cardWidth, 310);
    EXPECT_EQ (small.padX, 19);
    EXPECT_EQ (small.padY, 14);
    EXPECT_EQ (small.gap, 7);
    EXPECT_EQ (small.titleHeight, 19);
    EXPECT_EQ (small.versionsHeight, 14);
    EXPECT_EQ (small.explanationHeight, 22);
    EXPECT_EQ (small.buttonsHeight, 23);
    EXPECT_EQ (small.skipHeight, 10);
    EXPECT_EQ (small.cardHeight, 144);

    for (const auto notes : { false, true })
    {
        prompt.setNotes (notes ? "Fixes." : "");
        // From roomy windows, where the card stops at 560 wide, down to sizes where the height cap
        // and the floors take over.
        for (const auto& size : { juce::Point<int> (360, 480), { 600, 800 }, { 1200, 1600 }, { 300, 120 }, { 90, 60 } })
        {
            SCOPED_TRACE (juce::String (size.x) + " x " + juce::String (size.y) + (notes ? " with notes" : ""));
            prompt.setSize (size.x, size.y);
            expectSameMetrics (prompt.getMetrics(), metricsModel (size.x, size.y, notes));
            const auto m = prompt.getMetrics();
            // The card is centred with integer halves: at 360 by 480 it starts 180-155 = 25 across
            // and 240-72 = 168 down.
            EXPECT_EQ (prompt.getCardBounds(),
                       juce::Rectangle<int> (size.x / 2 - m.cardWidth / 2, size.y / 2 - m.cardHeight / 2, m.cardWidth,
                                             m.cardHeight));
        }
    }

    // Notes add their row and one gap.
    prompt.setSize (360, 480);
    prompt.setNotes ("Fixes.");
    EXPECT_EQ (prompt.getMetrics().cardHeight, 144 + 21 + 7);

    prompt.setSize (0, 480);
    EXPECT_EQ (prompt.getMetrics().cardWidth, 0);
    // With no width the scale is reported as 1 and every bound is empty, so nothing can be
    // clicked.
    EXPECT_FLOAT_EQ (prompt.getMetrics().scale, 1.0f);
    EXPECT_TRUE (prompt.getCardBounds().isEmpty());
    EXPECT_TRUE (prompt.getLaterBounds().isEmpty() && prompt.getDownloadBounds().isEmpty()
                 && prompt.getSkipBounds().isEmpty());
}

TEST (UpdatePromptLayout, TheButtonsSitAboveTheSkipLinkAtTheCardsBottom)
{
    UpdatePrompt prompt;
    prompt.setSize (360, 480);
    const auto card = prompt.getCardBounds();
    const auto m = prompt.getMetrics();
    // At 360 by 480 the inner column starts at 44, is 272 wide, and ends at 168+144-14 = 298.
    const int innerX = card.getX() + m.padX, innerW = m.cardWidth - 2 * m.padX;
    const int bottom = card.getBottom() - m.padY;

    EXPECT_EQ (prompt.getSkipBounds(), juce::Rectangle<int> (innerX, bottom - m.skipHeight, innerW, m.skipHeight));
    const int top = bottom - m.skipHeight - m.gap - m.buttonsHeight;
    // The later button takes 38 percent of the width left after one gap: (272-7)*0.38 is 100.7, so
    // 101, leaving 164 for download at x 152.
    const int laterW = juce::roundToInt ((float) (innerW - m.gap) * 0.38f);
    EXPECT_EQ (prompt.getLaterBounds(), juce::Rectangle<int> (innerX, top, laterW, m.buttonsHeight));
    EXPECT_EQ (prompt.getDownloadBounds(),
               juce::Rectangle<int> (innerX + laterW + m.gap, top, innerW - laterW - m.gap, m.buttonsHeight));
}

TEST (UpdatePromptNotes, NotesKeepPrintableAsciiWithBlanksCollapsedAndAtMost160Characters)
{
    struct Case
    {
        juce::String given, expected;
    };
    const juce::String twoHundred = juce::String::repeatedString ("abcdefghij", 20);
    // Blanks of any kind collapse to one space and are trimmed, non-ASCII and control characters
    // vanish, a cut leaves no blank before the ellipsis, and exactly 160 characters pass
    // unchanged.
    const Case cases[] {
        { "word\n\n  second\t!", "word second !" },
        { "  \r\n leading and trailing \t ", "leading and trailing" },
        { juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x98\x85 ok\x01\x7f"), "caf ok" },
        { twoHundred, twoHundred.substring (0, 157) + "..." },
        { juce::String::repeatedString ("x", 156) + "   " + juce::String::repeatedString ("y", 10),
          juce::String::repeatedString ("x", 156) + "..." },
        { juce::String::repeatedString ("z", 160), juce::String::repeatedString ("z", 160) },
        { {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UpdatePrompt::cleanNotes (c.given), c.expected) << c.given;
}

TEST_F (UpdatePromptTest, TextsAreTrimmed)
{
    EXPECT_EQ (prompt.getInstalledVersion(), "1.1.4");
    EXPECT_EQ (prompt.getLatestVersion(), "1.2.0");
    EXPECT_EQ (prompt.getDownloadUrl(), "https://greyfernhall.com/get");
}

TEST_F (UpdatePromptTest, TheRegionsAreLaterDownloadAndSkipAndTheReleaseAloneDecides)
{
    const auto regions = prompt.getClickRegions();
    ASSERT_EQ (regions.size(), 3u);
    EXPECT_EQ (regions[0].bounds, prompt.getLaterBounds());
    EXPECT_EQ (regions[1].bounds, prompt.getDownloadBounds());
    EXPECT_EQ (regions[2].bounds, prompt.getSkipBounds());

    struct Case
    {
        juce::Point<int> press, release;
        const char* expected;
    };
    const auto later = prompt.getLaterBounds().getCentre(), download = prompt.getDownloadBounds().getCentre(),
               skip = prompt.getSkipBounds().getCentre(), outside = juce::Point<int> (3, 3),
               inCard = prompt.getCardBounds().getTopLeft() + juce::Point<int> (4, 4);
    // The release point alone picks the callback: a press outside ending on download still
    // downloads, while a release in the card but off every region calls nothing.
    const Case cases[] {
        { later, later, "later" },
        { later, download, "download https://greyfernhall.com/get" },
        { download, skip, "skip" },
        { skip, later, "later" },
        { outside, outside, nullptr },
        { later, inCard, nullptr },
        { outside, download, "download https://greyfernhall.com/get" },
    };
    for (const auto& c : cases)
    {
        calls.clear();
        host.snapshot();
        host.press (c.press);
        host.dragTo (c.release);
        host.release (c.release);
        EXPECT_EQ (calls, c.expected == nullptr ? juce::StringArray() : juce::StringArray (c.expected));
    }
}

TEST_F (UpdatePromptTest, EscapeIsLaterAndEveryKeyIsConsumed)
{
    // Every key is reported as handled, but only Escape acts, calling the later callback.
    EXPECT_TRUE (prompt.keyPressed (juce::KeyPress ('x')));
    EXPECT_TRUE (calls.isEmpty());
    EXPECT_TRUE (prompt.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (calls, juce::StringArray ({ "later" }));
}

TEST_F (UpdatePromptTest, WithoutNotesThereIsNoNotesRow)
{
    const auto withoutNotes = prompt.getCardBounds();
    prompt.setNotes ("A better Boom.");
    host.snapshot();
    // The card grows by the notes row and one gap; notes of blanks alone clean to empty and give
    // back the earlier bounds exactly.
    EXPECT_EQ (prompt.getCardBounds().getHeight(),
               withoutNotes.getHeight() + prompt.getMetrics().notesHeight + prompt.getMetrics().gap);
    prompt.setNotes ("  \n\t ");
    EXPECT_EQ (prompt.getNotes(), "");
    EXPECT_EQ (prompt.getCardBounds(), withoutNotes);
}

/*
 * Tests CrashReportPrompt. metricsModel restates the card's sizing rules and is compared with
 * getMetrics across window sizes and states. Fixture tests mount the card in a SettingsTestHost
 * and record the onSend, onNotNow and onNeverAsk calls as strings, then drive clicks, drags and
 * keys. Each click follows a snapshot, since click regions come from a paint. The sending tests
 * feed showSendStatus and timerStep explicit millisecond times to check that SENDING... shows for
 * at least half a second and that a held outcome follows its rules.
 */
#include "overlays/CrashReportPrompt.h"
#include "overlays/tests/SettingsTestHost.h"
#include "tests/support/KeyPresses.h"
#include "tests/support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
using Lanternmoth::CrashReportPrompt;
using Lanternmoth::Testing::pressKeyOn;
using Lanternmoth::Testing::pumpUntil;
using Lanternmoth::Testing::SettingsTestHost;
using State = CrashReportPrompt::State;

// The card's sizes as described.
CrashReportPrompt::Metrics metricsModel (int W, int H, bool offer, bool preview)
{
    CrashReportPrompt::Metrics m;
    auto r = [] (double v) { return juce::roundToInt (v); };
    // The card is 56% of the width, but at least the smaller of 80% and 240. At 360: max(202,
    // min(288, 240)) = 240. At 1200: max(672, 240) = 672.
    m.cardWidth = std::max (r (W * 0.56), std::min (r (W * 0.8), 240));
    m.scale = (float) m.cardWidth / 300.0f;
    const double s = m.scale;
    // The header keeps the art's 137:1800 ratio: 240 wide gives 18.27, which rounds to 18.
    m.headerHeight = r (m.cardWidth * 137.0 / 1800.0);
    m.padX = std::max (r (18 * s), 12);
    m.padY = std::max (r (18 * s), 10);
    m.gap = std::max (r (10 * s), 5);
    m.titleHeight = std::max (r (24 * s), 18);
    m.bodyHeight = std::max (r (72 * s), 68);
    m.noteHeight = std::max (r (34 * s), 28);
    m.toggleHeight = std::max (r (20 * s), 16);
    m.buttonsHeight = m.noteHeight;
    m.neverAskHeight = std::max (r (16 * s), 14);
    // Only the offer adds the note row and its gap. At 360 x 480 the sum is 18 + 28 + 32 + 19 + 68
    // + 16 + 28 + 14 + 36 = 259.
    const int sum = m.headerHeight + 2 * m.padY + 4 * m.gap + m.titleHeight + m.bodyHeight + m.toggleHeight
                    + m.buttonsHeight + m.neverAskHeight + (offer ? m.gap + m.noteHeight : 0);
    const int maxH = r (H * 0.92);
    int extra = 0;
    if (preview)
    {
        // The preview gets 140 * s, at least 60, but no more than fits under the 92% cap after a
        // gap. Below 1 pixel it adds nothing. At 360 x 480: 112 fits in 442 - 8 - 259 = 175,
        // giving 379. At 360 x 300 only 9 fits, and the card is 276.
        const int p = std::min (std::max (r (140 * s), 60), maxH - m.gap - sum);
        m.previewHeight = std::max (p, 0);
        extra = p >= 1 ? m.gap + m.previewHeight : 0;
    }
    m.cardHeight = std::min (sum + extra, maxH);
    return m;
}

// The title each state shows on the crash offer.
juce::String titleOf (State state)
{
    switch (state)
    {
        case State::Offer: return "UNEXPECTED SHUTDOWN";
        case State::Sending: return "SENDING...";
        case State::Sent: return "THANKS!";
        case State::Failed: return "COULDN'T SEND";
    }
    // Reached only for a value outside the four states.
    return {};
}

class CrashReportPromptTest : public ::testing::Test
{
protected:
    CrashReportPromptTest()
    {
        host.addAndMakeVisible (prompt);
        host.resized();
        prompt.onSend = [this] (juce::String note) { calls.add ("send [" + note + "]"); };
        prompt.onNotNow = [this] { calls.add ("not now"); };
        prompt.onNeverAsk = [this] { calls.add ("never"); };
        // A fixed preview text, so the open-preview test can compare the editor's text exactly.
        prompt.setPreviewText ("Version: 1.1.4\nActivity log (0 characters):\n(empty)");
    }

    // What a click on the centre of each region does, from fresh paints.
    juce::StringArray clickEveryRegion()
    {
        host.snapshot();
        const auto regions = prompt.getClickRegions();
        juce::StringArray done;
        for (const auto& region : regions)
        {
            // A click that toggles the preview fires no callback, so it is detected from the
            // change of state. It is toggled back so the next region meets the same layout.
            const bool previewBefore = prompt.isPreviewShown();
            // A paint before each click, because a toggle moves the rows and so the regions.
            host.snapshot();
            calls.clear();
            host.click (region.bounds.getCentre());
            if (prompt.isPreviewShown() != previewBefore)
            {
                done.add ("toggle preview");
                host.snapshot();
                host.click (prompt.getPreviewToggleBounds().getCentre()); // back
            }
            else
            {
                done.add (calls.isEmpty() ? "nothing" : calls.joinIntoString (", "));
            }
        }
        return done;
    }

    SettingsTestHost host { 360, 480 };
    CrashReportPrompt prompt;
    juce::StringArray calls;
};
} // namespace

TEST (CrashReportPromptLayout, TheCardFollowsTheWindowTheStateAndThePreview)
{
    CrashReportPrompt prompt;
    prompt.setSize (360, 480);
    auto m = prompt.getMetrics();
    // At scale 0.8: padX 14.4 gives 14, title 19.2 gives 19, body 57.6 is raised to 68, note 27.2
    // to 28, and the never-ask row 12.8 to 14.
    EXPECT_EQ (m.cardWidth, 240);
    EXPECT_FLOAT_EQ (m.scale, 0.8f);
    EXPECT_EQ (m.headerHeight, 18);
    EXPECT_EQ (m.padX, 14);
    EXPECT_EQ (m.padY, 14);
    EXPECT_EQ (m.gap, 8);
    EXPECT_EQ (m.titleHeight, 19);
    EXPECT_EQ (m.bodyHeight, 68);
    EXPECT_EQ (m.noteHeight, 28);
    EXPECT_EQ (m.buttonsHeight, 28);
    EXPECT_EQ (m.toggleHeight, 16);
    EXPECT_EQ (m.neverAskHeight, 14);
    EXPECT_EQ (m.cardHeight, 259);

    // The 400 x 200 size checks the 92% cap: the offer's 259 becomes 184.
    for (const auto state : { State::Offer, State::Sending, State::Sent, State::Failed })
        for (const auto& size : { juce::Point<int> (360, 480), { 600, 800 }, { 1200, 1600 }, { 400, 200 } })
        {
            prompt.setState (state);
            prompt.setSize (size.x, size.y);
            const auto model = metricsModel (size.x, size.y, state == State::Offer, false);
            m = prompt.getMetrics();
            EXPECT_EQ (m.cardWidth, model.cardWidth);
            EXPECT_EQ (m.cardHeight, model.cardHeight) << size.x << " x " << size.y << " state " << (int) state;
            EXPECT_EQ (m.previewHeight, 0);
        }
}

TEST_F (CrashReportPromptTest, OpeningThePreviewAddsItsRowAndShowsTheExactText)
{
    EXPECT_EQ (prompt.getCardBounds().getHeight(), 259);
    EXPECT_FALSE (prompt.getPreviewEditor().isVisible());

    host.snapshot();
    host.click (prompt.getPreviewToggleBounds().getCentre());
    EXPECT_TRUE (prompt.isPreviewShown());
    // 140 * 0.8 = 112; the card grows by that plus one gap of 8.
    EXPECT_EQ (prompt.getMetrics().previewHeight, 112);
    EXPECT_EQ (prompt.getCardBounds().getHeight(), 259 + 8 + 112);
    EXPECT_TRUE (prompt.getPreviewEditor().isVisible());
    EXPECT_TRUE (prompt.getPreviewEditor().isReadOnly());
    EXPECT_EQ (prompt.getPreviewEditor().getText(), "Version: 1.1.4\nActivity log (0 characters):\n(empty)");

    for (const auto& size : { juce::Point<int> (600, 800), { 1200, 1600 }, { 360, 300 } })
    {
        host.setSize (size.x, size.y);
        EXPECT_EQ (prompt.getMetrics().cardHeight, metricsModel (size.x, size.y, true, true).cardHeight);
    }

    host.setSize (360, 480);
    host.snapshot();
    host.click (prompt.getPreviewToggleBounds().getCentre());
    EXPECT_FALSE (prompt.isPreviewShown());
    EXPECT_FALSE (prompt.getPreviewEditor().isVisible());
    EXPECT_EQ (prompt.getCardBounds().getHeight(), 259);
}

TEST_F (CrashReportPromptTest, EachStateOffersItsOwnControls)
{
    prompt.getNoteEditor().setText ("  it hissed  ");

    struct Case
    {
        State state;
        juce::StringArray expected;
    };
    // One entry per click region, in getClickRegions order. The note "  it hissed  " reaches
    // onSend trimmed. Sending and Sent have no send region, and in Failed the send region passes
    // the note, although the note editor is hidden.
    const Case cases[] {
        { State::Offer, { "not now", "toggle preview", "not now", "send [it hissed]", "never" } },
        { State::Sending, { "not now", "toggle preview", "not now" } },
        { State::Sent, { "not now", "toggle preview", "not now" } },
        { State::Failed, { "not now", "toggle preview", "send [it hissed]" } },
    };
    for (const auto& c : cases)
    {
        prompt.setState (c.state);
        EXPECT_EQ (clickEveryRegion(), c.expected) << (int) c.state;
        EXPECT_EQ (prompt.getNoteEditor().isVisible(), c.state == State::Offer);
        EXPECT_EQ (prompt.getSendBounds().isEmpty(), c.state != State::Offer);
        // The never-ask row stays reserved in every state.
        EXPECT_FALSE (prompt.getNeverAskBounds().isEmpty());
    }
}

TEST_F (CrashReportPromptTest, OnlyAPressAndReleaseOnTheSameControlOrBothOnTheBackdropAct)
{
    host.snapshot();
    const auto send = prompt.getSendBounds().getCentre(), notNow = prompt.getSecondaryBounds().getCentre();
    const auto card = prompt.getCardBounds();
    const juce::Point<int> backdrop (4, 4), otherBackdrop (355, 470), cardText (card.getX() + 20, card.getY() + 40);

    struct Case
    {
        juce::Point<int> press, release;
        const char* expected;
    };
    // Only a press and release on the same control, or both on the backdrop, act. A send with an
    // empty note gives "send []"; any mix of card text, backdrop and controls does nothing.
    const Case cases[] {
        { send, send, "send []" },       { send, notNow, nullptr },
        { send, backdrop, nullptr },     { backdrop, otherBackdrop, "not now" },
        { backdrop, cardText, nullptr }, { backdrop, send, nullptr },
        { cardText, backdrop, nullptr }, { cardText, cardText, nullptr },
    };
    for (const auto& c : cases)
    {
        calls.clear();
        host.snapshot();
        host.press (c.press);
        // The drag carries the mouse to the release point, so the release lands away from the
        // press.
        host.dragTo (c.release);
        host.release (c.release);
        EXPECT_EQ (calls, c.expected == nullptr ? juce::StringArray() : juce::StringArray (c.expected))
            << c.press.toString() << " -> " << c.release.toString();
    }
}

TEST_F (CrashReportPromptTest, TheTextsFollowTheStateAndTheUse)
{
    struct Case
    {
        State state;
        juce::String title, reference;
        const char* expectedTitle;
        juce::String expectedBody;
    };
    const juce::String thanks (
        "The report is on its way. It genuinely helps - this is how the crash gets tracked down.");
    // A reference is appended after two spaces only in Sent; Failed shows its own text whatever
    // the reference.
    const Case cases[] {
        { State::Offer,
          {},
          {},
          "UNEXPECTED SHUTDOWN",
          "Lanternmoth didn't shut down cleanly last time. You can send the activity log so it gets fixed. Nothing is "
          "sent unless you press SEND." },
        { State::Offer, "SEND DIAGNOSTICS", {}, "SEND DIAGNOSTICS", "custom body" },
        { State::Sending, "SEND DIAGNOSTICS", {}, "SENDING...", "Uploading the report. This takes a moment." },
        { State::Sent, {}, {}, "THANKS!", thanks },
        { State::Sent, {}, "LM-42", "THANKS!", thanks + "  Reference: LM-42" },
        { State::Failed,
          {},
          "LM-42",
          "COULDN'T SEND",
          "The report didn't upload - you're probably offline. Nothing was sent, and nothing is stored anywhere but on "
          "this machine." },
    };
    for (const auto& c : cases)
    {
        // An empty title goes with an empty body, so the state's default texts show. The custom
        // pair shows only in Offer, as the Sending case proves.
        prompt.setTitleAndBody (c.title, c.title.isEmpty() ? juce::String() : juce::String ("custom body"));
        prompt.setReference (c.reference);
        prompt.setState (c.state);
        EXPECT_EQ (prompt.getTitleText(), c.expectedTitle);
        EXPECT_EQ (prompt.getBodyText(), c.expectedBody);
    }
}

TEST_F (CrashReportPromptTest, TheNoteTakesAtMost500CharactersAndEscapeDismisses)
{
    auto& note = prompt.getNoteEditor();
    EXPECT_EQ (note.getTitle(), "Optional report note");
    EXPECT_FALSE (note.isMultiLine());
    note.setText ({});
    // 600 characters typed, 500 kept.
    note.insertTextAtCaret (juce::String::repeatedString ("n", 600));
    EXPECT_EQ (note.getText().length(), 500);

    // Every key is reported as handled; only Escape calls onNotNow.
    EXPECT_TRUE (prompt.keyPressed (juce::KeyPress ('q')));
    EXPECT_TRUE (calls.isEmpty());
    EXPECT_TRUE (prompt.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (calls, juce::StringArray ({ "not now" }));
}

// Keys typed into the note go to the note; Escape there dismisses the card,
// as it does anywhere else on it.
TEST_F (CrashReportPromptTest, EscapeWhileTypingTheNoteDismissesTheCard)
{
    auto& note = prompt.getNoteEditor();
    note.setText ({});
    host.snapshot();
    EXPECT_TRUE (pressKeyOn (note, juce::KeyPress ('h', {}, 'h')));
    EXPECT_TRUE (pressKeyOn (note, juce::KeyPress ('i', {}, 'i')));
    EXPECT_EQ (note.getText(), "hi");
    EXPECT_TRUE (calls.isEmpty());

    EXPECT_TRUE (note.hasKeyboardFocus (false));
    pressKeyOn (note, juce::KeyPress (juce::KeyPress::escapeKey));
    // The dismissal is awaited by pumping the message loop for up to 5000 ms.
    pumpUntil ([this] { return ! calls.isEmpty(); }, 5000);
    EXPECT_EQ (calls, juce::StringArray ({ "not now" }));
}

// The sending state's least time, against its rule: an outcome handed over
// a ms after sending began shows at max (a, 500) ms, with its reference;
// SENDING... shows until then. The editor's ticks come every millisecond here.
TEST (CrashReportPromptSending, AnOutcomeShowsOnceSendingHasShownHalfASecondAndNoLater)
{
    struct Case
    {
        int arrivesAfterMs;
        State outcome;
        const char* reference;
    };
    const Case cases[] {
        { 0, State::Failed, "" },    { 1, State::Sent, "R-1" },    { 16, State::Failed, "" },
        { 300, State::Sent, "R-2" }, { 499, State::Failed, "" },   { 500, State::Sent, "R-3" },
        { 501, State::Failed, "" },  { 2000, State::Sent, "R-4" },
    };
    // Starting away from zero checks that the half second is measured from the moment Sending
    // began.
    constexpr double start = 123456.0;

    for (const auto& c : cases)
    {
        CrashReportPrompt prompt;
        prompt.setSize (600, 800);
        prompt.showSendStatus (State::Sending, {}, start);

        int shownAfterMs = -1;
        // Ticks once per millisecond until the state leaves Sending or 3000 ms pass. While
        // SENDING... shows, no reference may show.
        for (int ms = 0; ms <= 3000 && shownAfterMs < 0; ++ms)
        {
            if (ms == c.arrivesAfterMs)
                prompt.showSendStatus (c.outcome, c.reference, start + ms);
            prompt.timerStep (start + ms);
            if (prompt.getState() != State::Sending)
                shownAfterMs = ms;
            else
                ASSERT_TRUE (prompt.getReference().isEmpty());
        }
        // An outcome at 16 ms shows at 500; one at 2000 ms shows at once.
        EXPECT_EQ (shownAfterMs, std::max (c.arrivesAfterMs, 500)) << "arriving after " << c.arrivesAfterMs << " ms";
        EXPECT_EQ (prompt.getTitleText(), titleOf (c.outcome));
        EXPECT_EQ (prompt.getReference(), c.reference);
    }
}

// What each status does to the card, from each state it can meet: what it
// shows at once, and what it shows once any wait is long over.
TEST (CrashReportPromptSending, EachStatusMovesTheCardAsTheSendingRuleSays)
{
    struct Case
    {
        const char* name;
        std::function<void (CrashReportPrompt&)> before;
        State status;
        double at;
        State now, later;
    };
    const auto sending = [] (CrashReportPrompt& p) { p.showSendStatus (State::Sending, {}, 0.0); };
    // The failure at 600 ms comes after the half second, so it shows at once.
    const auto failed = [] (CrashReportPrompt& p)
    {
        p.showSendStatus (State::Sending, {}, 0.0);
        p.showSendStatus (State::Failed, {}, 600.0);
    };
    // The failure at 10 ms is held until 500 ms.
    const auto failureHeld = [] (CrashReportPrompt& p)
    {
        p.showSendStatus (State::Sending, {}, 0.0);
        p.showSendStatus (State::Failed, {}, 10.0);
    };
    const auto triedAgain = [&failed] (CrashReportPrompt& p)
    {
        failed (p);
        p.showSendStatus (State::Sending, {}, 700.0);
    };
    const auto sendingTwice = [&sending] (CrashReportPrompt& p)
    {
        sending (p);
        p.showSendStatus (State::Sending, {}, 400.0);
    };
    // After the retry at 700 ms, a failure at 1199 ms comes 499 ms on and waits; one at 1200 ms
    // shows at once.
    const Case cases[] {
        // TRY AGAIN: sending shows at once over the failure, and its own failure waits its own half second.
        { "sending over a failure", failed, State::Sending, 700.0, State::Sending, State::Sending },
        { "that send failing 499 ms on", triedAgain, State::Failed, 1199.0, State::Sending, State::Failed },
        { "that send failing 500 ms on", triedAgain, State::Failed, 1200.0, State::Failed, State::Failed },
        // Sending reported again does not restart the wait.
        { "sending reported twice", sendingTwice, State::Sent, 500.0, State::Sent, State::Sent },
        // An outcome ends only a send the card shows.
        { "an outcome over the offer", {}, State::Sent, 900.0, State::Offer, State::Offer },
        { "an outcome over a failure", failed, State::Sent, 2000.0, State::Failed, State::Failed },
        // Idle (the sender cancelled) returns to the offer at once, and a held outcome goes with it.
        { "idle while an outcome waits", failureHeld, State::Offer, 20.0, State::Offer, State::Offer },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CrashReportPrompt prompt;
        prompt.setSize (600, 800);
        if (c.before)
            c.before (prompt);
        // A tick at the status time gives what shows at once; a tick 10 seconds on gives what
        // shows once any wait is over.
        prompt.showSendStatus (c.status, {}, c.at);
        prompt.timerStep (c.at);
        EXPECT_EQ (prompt.getTitleText(), titleOf (c.now));
        prompt.timerStep (c.at + 10000.0);
        EXPECT_EQ (prompt.getTitleText(), titleOf (c.later));
    }
}

// A state set directly (a fresh opening) drops an outcome still held.
TEST (CrashReportPromptSending, ASetStateDropsAHeldOutcome)
{
    CrashReportPrompt prompt;
    prompt.showSendStatus (State::Sending, {}, 0.0);
    prompt.showSendStatus (State::Sent, "R-1", 10.0);
    // setState drops the held Sent and its reference, so the tick at 5000 ms does not bring
    // THANKS! back.
    prompt.setState (State::Offer);
    prompt.timerStep (5000.0);
    EXPECT_EQ (prompt.getTitleText(), titleOf (State::Offer));
    EXPECT_TRUE (prompt.getReference().isEmpty());
}

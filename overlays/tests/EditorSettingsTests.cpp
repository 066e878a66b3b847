// The settings window and the prompts inside the real editor: opened by the
// preset bar's settings button and by the forced-open switch, given the
// editor's whole area, driven by the editor's timer.

#include "editor/EditorSwitches.h"
#include "editor/tests/EditorHarness.h"
#include "overlays/SettingsOverlays.h"
#include "overlays/tests/GlyphRecorder.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/NewLogLines.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

namespace
{
using namespace Lanternmoth;
using Lanternmoth::Testing::EditorHarness;

struct EditorSettingsTest : ::testing::Test
{
    void SetUp() override { EditorSwitches::reread(); }
    void TearDown() override { EditorSwitches::reread(); }
};
} // namespace

TEST_F (EditorSettingsTest, TheSettingsButtonOpensTheWindowOverTheWholeEditorAndEscapeClosesIt)
{
    EditorHarness harness (600);
    auto& settings = harness.editor->getSettingsOverlays();
    auto& window = settings.getSettingsWindow();
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (window.getParentComponent(), harness.editor.get());

    harness.click (harness.centreOf ("settingsButton"));
    Lanternmoth::Testing::deliverPostedMessages();
    ASSERT_TRUE (window.isVisible());
    EXPECT_EQ (window.getBounds(), harness.editor->getLocalBounds());
    EXPECT_EQ (window.getCurrentTab(), SettingsWindow::Tab::General);
    EXPECT_TRUE (window.hasBackgroundArt() && window.hasGeneralArt());
    EXPECT_EQ (window.getState().guiScalePercent, 100);
    EXPECT_EQ (window.getState().installedVersion, "1.1.4");
    EXPECT_EQ (window.getLinks().supportAddress, LANTERNMOTH_SUPPORT_ADDRESS);

    // The editor's resize reaches every overlay.
    harness.setWidth (900);
    EXPECT_EQ (window.getBounds(), harness.editor->getLocalBounds());
    EXPECT_EQ (settings.getUpdatePrompt().getBounds(), harness.editor->getLocalBounds());
    EXPECT_EQ (settings.getCrashPrompt().getBounds(), harness.editor->getLocalBounds());

    EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (window.isVisible());
}

TEST_F (EditorSettingsTest, AScaleChoiceResizesTheEditorAndTheSelectionFollowsWithinSixTicks)
{
    EditorHarness harness (600);
    auto& settings = harness.editor->getSettingsOverlays();
    auto& window = settings.getSettingsWindow();
    settings.showSettings();

    harness.snapshot();
    const auto scale150 = window.getClickRegions()[6].bounds.getCentre();
    harness.click (scale150.toFloat());
    EXPECT_EQ (harness.editor->getWidth(), 900);
    EXPECT_EQ (harness.editor->getHeight(), 1200);

    // The choice itself changes nothing shown; the timer's refresh does.
    EXPECT_EQ (window.getState().guiScalePercent, 100);
    for (int tick = 0; tick < 6; ++tick)
        harness.editor->runTimerStep();
    EXPECT_EQ (window.getState().guiScalePercent, 150);
}

TEST_F (EditorSettingsTest, TheForcedOpeningRunsAtTheFirstShowAndTwoReopensAfterARelease)
{
    const Lanternmoth::Testing::ScopedEnvironmentVariable force ("LANTERNMOTH_FORCE_SETTINGS", "2");
    EditorSwitches::reread();

    // The log reader comes after the harness's temporary HOME: made before
    // it, it reads the user's own log, which other runs may truncate.
    EditorHarness harness (600);
    Lanternmoth::Testing::NewLogLines log;
    auto& window = harness.editor->getSettingsOverlays().getSettingsWindow();
    EXPECT_FALSE (window.isVisible());
    harness.editor->runTimerStep();
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.hasBackgroundArt());
    int released = 0;
    for (const auto& line : log.take())
        released += line == "settings art released" ? 1 : 0;
    EXPECT_EQ (released, 1);

    // Once per editor.
    window.setVisible (false);
    harness.editor->runTimerStep();
    EXPECT_FALSE (window.isVisible());
}

TEST_F (EditorSettingsTest, WithoutABackendTheEditorsCheckEndsAsCouldNotCheckWithoutABadge)
{
    EditorHarness harness (600);
    auto& settings = harness.editor->getSettingsOverlays();
    EXPECT_EQ (settings.getUpdateState().status, "Checking...");
    harness.editor->runTimerStep();
    EXPECT_EQ (settings.getUpdateState().status, "Couldn't check");
    EXPECT_FALSE (settings.isUpdateAvailable());
    settings.showSettings();
    EXPECT_EQ (settings.getSettingsWindow().getState().updateStatus, "Couldn't check");
}

// Without a backend a send fails at once. Each press (SEND, then TRY AGAIN)
// still shows SENDING... on the card for half a second of the editor's clock
// before COULDN'T SEND comes back, so the user sees that the press did
// something.
TEST_F (EditorSettingsTest, EachSendThatFailsAtOnceShowsSendingForHalfASecondFirst)
{
    if (BackendEndpoint::fromBuildSettings().isUsable())
        GTEST_SKIP() << "this build names a backend";
    EditorHarness harness (600);
    double now = 50000.0;
    harness.editor->clock = [&now] { return now; };
    auto& prompt = harness.editor->getSettingsOverlays().getCrashPrompt();
    harness.editor->getSettingsOverlays().showDiagnosticsReport();

    const auto paintedTitle = [&prompt]
    {
        Testing::GlyphRecorder recorder (juce::Image (juce::Image::ARGB, prompt.getWidth(), prompt.getHeight(), true));
        {
            juce::Graphics g (recorder);
            prompt.paintEntireComponent (g, true);
        }
        for (const auto* title : { "SENDING...", "COULDN'T SEND", "SEND DIAGNOSTICS" })
            if (recorder.findRun (title).has_value())
                return juce::String (title);
        return juce::String ("(none)");
    };

    for (const auto* press : { "SEND REPORT", "TRY AGAIN", "TRY AGAIN" })
    {
        SCOPED_TRACE (press);
        harness.snapshot();
        const auto button = juce::String (press) == "SEND REPORT" ? prompt.getSendBounds()
                                                                  : prompt.getSecondaryBounds();
        const double pressedAt = now;
        harness.click (button.getCentre().toFloat());
        EXPECT_EQ (paintedTitle(), juce::String ("SENDING..."));

        for (const double after : { 0.0, 16.0, 250.0, 499.0 })
        {
            now = pressedAt + after;
            harness.editor->runTimerStep();
            EXPECT_EQ (prompt.getTitleText(), juce::String ("SENDING...")) << after << " ms after the press";
        }
        now = pressedAt + 500.0;
        harness.editor->runTimerStep();
        EXPECT_EQ (prompt.getTitleText(), juce::String ("COULDN'T SEND"));
        EXPECT_EQ (paintedTitle(), juce::String ("COULDN'T SEND"));
        now += 3000.0;
    }
}

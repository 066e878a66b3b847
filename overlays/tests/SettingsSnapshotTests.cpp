// Pictures of the settings window (both tabs, with and without art) and of
// both prompts in each state, at the editor's smallest, default and largest
// sizes, written to build/tests/overlay-snapshots for a person to look at.
// The checks here only make sure each picture shows what it should at all.

#include "overlays/SettingsOverlays.h"
#include "overlays/tests/SettingsTestHost.h"
#include "services/ActivityLog.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace Lanternmoth;
using Lanternmoth::Testing::SettingsTestHost;

// Renders the settings window and the update and crash prompts at three editor sizes, saves each
// picture as a PNG, and checks that pictures that should differ really do. Each test builds a
// fresh Scene per size, which wires a SettingsTestHost, an activity log in a temporary home and a
// stubbed DesktopBridge into SettingsOverlays. The test then changes tabs, state or hover position
// between shots. shareDiffering compares pairs of shots against small minimum fractions, so the
// checks only catch a change that has no visible effect at all.
const juce::Point<int> sizes[] { { 360, 480 }, { 600, 800 }, { 1200, 1600 } };

juce::String sizeName (juce::Point<int> size) { return juce::String (size.x) + "x" + juce::String (size.y); }

// Rounds width/1800 up to the next twentieth and clamps it to 0.35..1.0. For 360 that gives 4/20 =
// 0.2, clamped to 0.35. For 600, ceil(6.67) = 7 gives 0.35, and for 1200, ceil(13.33) = 14 gives
// 0.7. Subtracting 0.0001 keeps exact multiples from climbing a step, so 900 gives 0.5 rather than
// 0.55.
float tierFor (int width)
{
    return juce::jlimit (0.35f, 1.0f, std::ceil (20.0f * (float) width / 1800.0f - 0.0001f) / 20.0f);
}

struct Scene
{
    explicit Scene (juce::Point<int> size)
        : host (size.x, size.y)
        , log (home.getHome().getChildFile ("test.log"))
        , overlays (host, desktop, hooksFor (size.x), servicesFor (log))
    {
        host.resized();
        // Every launch request is answered true without looking at its arguments.
        desktop.launch = [] (const juce::StringArray&) { return true; };
    }

    static SettingsOverlays::EditorHooks hooksFor (int width)
    {
        SettingsOverlays::EditorHooks hooks;
        // Width is captured by value, so the art tier stays fixed for this scene's size.
        hooks.currentArtTier = [width] { return tierFor (width); };
        return hooks;
    }

    static SettingsOverlays::Services servicesFor (Diagnostics::ActivityLog& activityLog)
    {
        SettingsOverlays::Services services;
        services.log = &activityLog;
        return services;
    }

    // The share of pixels that differ from the host's own stripes.
    juce::Image shoot (const juce::String& name)
    {
        // Takes the picture, writes it under the given name and returns it so the caller can
        // compare it with others.
        const auto image = host.snapshot();
        SettingsTestHost::savePng (image, name);
        return image;
    }

    // Declaration order is construction order. The log needs home, and overlays needs host,
    // desktop and log, so these members must stay in this order.
    Testing::TempHome home;
    SettingsTestHost host;
    Diagnostics::ActivityLog log;
    DesktopBridge desktop;
    SettingsOverlays overlays;
};

// Samples every third pixel in each direction, using the size of a. The caller must pass a
// non-empty a and a b at least as large.
double shareDiffering (const juce::Image& a, const juce::Image& b)
{
    int differing = 0, total = 0;
    for (int y = 0; y < a.getHeight(); y += 3)
        for (int x = 0; x < a.getWidth(); x += 3)
        {
            ++total;
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        }
    return (double) differing / (double) total;
}
} // namespace

TEST (SettingsSnapshots, BothTabsWithAndWithoutArt)
{
    for (const auto size : sizes)
    {
        Scene scene (size);
        auto& window = scene.overlays.getSettingsWindow();

        // Drawn forms: the window shown without its art.
        window.setLinks (SettingsLinks::fromBuildSettings());
        window.setState (scene.overlays.makeSettingsState());
        window.setVisible (true);
        const auto drawnGeneral = scene.shoot ("settings-general-drawn-" + sizeName (size));
        window.setTab (SettingsWindow::Tab::About);
        const auto drawnAbout = scene.shoot ("settings-about-drawn-" + sizeName (size));

        scene.overlays.showSettings();
        ASSERT_TRUE (window.hasBackgroundArt() && window.hasGeneralArt());
        const auto artGeneral = scene.shoot ("settings-general-art-" + sizeName (size));

        // Sets an update, a known issue and crash reports off, then hovers the fourth click
        // region, so this shot shows that mixed state and a hover.
        auto state = window.getState();
        state.updateUrl = "https://greyfernhall.com/download";
        state.updateStatus = "1.2.0 available";
        state.knownIssue = true;
        state.crashReportsOn = false;
        window.setState (state);
        const auto scaleRect = window.getClickRegions()[3].bounds;
        scene.host.moveTo (scaleRect.getCentre());
        scene.shoot ("settings-general-art-update-hover-" + sizeName (size));

        window.setTab (SettingsWindow::Tab::About);
        const auto artAbout = scene.shoot ("settings-about-art-" + sizeName (size));

        // The drawn tabs must differ in over 2% of samples, adding art must change over 20%, and
        // the art tabs must differ by over 5%.
        EXPECT_GT (shareDiffering (drawnGeneral, drawnAbout), 0.02);
        EXPECT_GT (shareDiffering (artGeneral, drawnGeneral), 0.2);
        EXPECT_GT (shareDiffering (artAbout, artGeneral), 0.05);
    }
}

TEST (SettingsSnapshots, TheUpdatePromptWithAndWithoutNotes)
{
    for (const auto size : sizes)
    {
        Scene scene (size);
        auto& prompt = scene.overlays.getUpdatePrompt();
        prompt.setVersions ("1.1.4", "1.2.0");
        prompt.setDownloadUrl ("https://greyfernhall.com/download");
        prompt.setVisible (true);
        const auto plain = scene.shoot ("update-prompt-" + sizeName (size));

        prompt.setNotes ("Faster tape wear, a new Boom curve and fixes for hosts that reopen the editor quickly. "
                         "Presets from 1.1 load unchanged.");
        // Notes are added and the download control is hovered in the same shot, so the 0.5%
        // threshold covers both changes together.
        scene.host.moveTo (prompt.getDownloadBounds().getCentre());
        const auto withNotes = scene.shoot ("update-prompt-notes-hover-" + sizeName (size));
        EXPECT_GT (shareDiffering (plain, withNotes), 0.005);
    }
}

TEST (SettingsSnapshots, TheCrashPromptInEveryState)
{
    for (const auto size : sizes)
    {
        Scene scene (size);
        auto& prompt = scene.overlays.getCrashPrompt();
        prompt.setArt (
            [&]
            {
                Art::PopupArt art;
                // findSpriteSpec is dereferenced directly, so both sprite names must be known. The
                // art is scaled to the same tier the scene's hooks report.
                art.background = Art::makeSpriteAtScale (Art::makeArtSource ("settings_bg_png"),
                                                         *Art::findSpriteSpec ("settings_bg_png"), tierFor (size.x));
                art.close = Art::makeSpriteAtScale (Art::makeArtSource ("closebutton_png"),
                                                    *Art::findSpriteSpec ("closebutton_png"), tierFor (size.x));
                return art;
            }());
        prompt.setPreviewText ("Version: 1.1.4\nHost: Unknown\nSystem: Linux  AMD\nReason: sent manually by you\n\n"
                               "Activity log (120 characters):\n2024-05-01T10:00:00.000Z  SESSION OPEN  [pid 4242]\n"
                               "2024-05-01T10:00:01.000Z  editor opened  600x800");
        prompt.setVisible (true);
        const auto offer = scene.shoot ("crash-prompt-offer-" + sizeName (size));

        prompt.setTitleAndBody ("SEND DIAGNOSTICS", "This sends Lanternmoth's activity log so support can see what "
                                                    "happened on this machine. Nothing is sent unless you press SEND.");
        prompt.getNoteEditor().setText ("It crackled when I closed the project");
        // The preview is opened by a real click on its toggle, and the assertion stops the test if
        // that click missed.
        scene.host.click (prompt.getPreviewToggleBounds().getCentre());
        ASSERT_TRUE (prompt.isPreviewShown());
        const auto diagnostics = scene.shoot ("diagnostics-offer-preview-" + sizeName (size));

        // Each state change is followed by a shot, so the Sending, Sent and Failed pictures differ
        // only by state, reference and hover.
        prompt.setState (CrashReportPrompt::State::Sending);
        const auto sending = scene.shoot ("crash-prompt-sending-" + sizeName (size));
        prompt.setReference ("LM-2024-0042");
        prompt.setState (CrashReportPrompt::State::Sent);
        const auto sent = scene.shoot ("crash-prompt-sent-" + sizeName (size));
        prompt.setState (CrashReportPrompt::State::Failed);
        scene.host.moveTo (prompt.getSecondaryBounds().getCentre());
        const auto failed = scene.shoot ("crash-prompt-failed-hover-" + sizeName (size));

        // Adding the title, note and preview must change over 1% of samples. Each later state step
        // needs only 0.1%.
        EXPECT_GT (shareDiffering (offer, diagnostics), 0.01);
        EXPECT_GT (shareDiffering (sending, sent), 0.001);
        EXPECT_GT (shareDiffering (sent, failed), 0.001);
    }
}

/*
 * Checks the settings window's geometry, click regions, keyboard and accessibility behaviour, and
 * painting. cardModel and mapModel compute the layout on their own so it can be compared with the
 * window's results. The fixture builds a host window, an activity log in a temporary home and the
 * overlays that own the settings window. Callbacks that record each call as a string go in the
 * shared calls list. Tests act through the host's mouse events, key presses and accessible
 * actions, then compare calls, tabs, bounds, pixels or recorded glyphs. getClickRegions is read
 * only after a paint.
 */
#include "overlays/SettingsOverlays.h"
#include "overlays/SettingsWindow.h"
#include "overlays/tests/GlyphRecorder.h"
#include "overlays/tests/SettingsTestHost.h"
#include "services/ActivityLog.h"
#include "tests/support/KeyPresses.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace
{
using namespace Lanternmoth;
using Lanternmoth::Testing::deliverPostedMessages;
using Lanternmoth::Testing::pressKeyOn;
using Lanternmoth::Testing::SettingsTestHost;
using Tab = SettingsWindow::Tab;

// The card as described: 92 % of the window, 1800 : 1355, centred.
juce::Rectangle<int> cardModel (int W, int H)
{
    // 1800 / 1355 to float precision.
    const double aspect = (double) 1.3284132f;
    // Whichever limit is smaller wins. At 600 x 800 the choices are 977.7 and 552, so the width is
    // 552 and the height 415.5. At 1000 x 300 they are 366.6 and 920, so the height limits
    // instead.
    const double w = std::min ((double) H * 0.92 * aspect, (double) W * 0.92);
    const double h = w / aspect;
    auto nearest = [] (double v) { return juce::roundToInt (v); };
    // Each of x, y, w and h is rounded on its own. At 600 x 800 this gives (24, 192, 552, 416).
    return { nearest (W * 0.5 - w * 0.5), nearest (H * 0.5 - h * 0.5), nearest (w), nearest (h) };
}

juce::Rectangle<int> mapModel (juce::Rectangle<int> card, juce::Rectangle<int> r)
{
    // Design coordinates are on an 1800 x 1355 canvas. A 552 x 416 card scales them by about
    // 0.3067 across and 0.3070 down.
    const double sx = card.getWidth() / 1800.0, sy = card.getHeight() / 1355.0;
    // The offsets and sizes are rounded separately. For example, { 126, 188, 1548, 1086 } on the
    // 600 x 800 card maps to (63, 250, 475, 333).
    return { card.getX() + juce::roundToInt (r.getX() * sx), card.getY() + juce::roundToInt (r.getY() * sy),
             juce::roundToInt (r.getWidth() * sx), juce::roundToInt (r.getHeight() * sy) };
}

// A settings window over a stand-in editor, its art (when asked for) loaded
// by the editor side at a small tier, and callbacks that record their calls.
class SettingsWindowTest : public ::testing::Test
{
protected:
    SettingsWindowTest()
        : log (home.getHome().getChildFile ("test.log"))
        , overlays (host, desktop, makeHooks(), makeServices (log))
    {
        // The host's own setSize ran before the overlays existed, so without this call the
        // children would keep no size.
        host.resized();
        window.setCallbacks (recordingCallbacks());
        SettingsState state;
        // This version is what the version line on the General tab shows.
        state.installedVersion = "1.1.4";
        window.setState (state);
        window.setVisible (true);
    }

    static SettingsOverlays::EditorHooks makeHooks()
    {
        SettingsOverlays::EditorHooks hooks;
        hooks.currentArtTier = [] { return 0.35f; };
        return hooks;
    }

    static SettingsOverlays::Services makeServices (Diagnostics::ActivityLog& activityLog)
    {
        SettingsOverlays::Services services;
        services.log = &activityLog;
        services.links = { "help@example.com", "https://example.com/manual", "https://example.com", {} };
        return services;
    }

    void loadArt()
    {
        overlays.loadSettingsArt();
        // The recording callbacks are installed again after loading, so tests that load art still
        // record through them.
        window.setCallbacks (recordingCallbacks());
    }

    SettingsWindow::Callbacks recordingCallbacks()
    {
        SettingsWindow::Callbacks c;
        c.onGuiScaleChosen = [this] (int p) { calls.add ("scale " + juce::String (p)); };
        c.onOpenLink = [this] (juce::String link) { calls.add ("link " + link); };
        c.onCheckForUpdates = [this] { calls.add ("check"); };
        c.onCrashReportsToggled = [this] (bool on) { calls.add (on ? "reports on" : "reports off"); };
        c.onShowDiagnostics = [this] { calls.add ("diagnostics"); };
        c.onContactSupport = [this] { calls.add ("support"); };
        c.onCopyLog = [this] { calls.add ("copy log"); };
        c.onClose = [this] { calls.add ("close"); };
        return c;
    }

    // A snapshot makes a full paint, and that paint refreshes the click regions the tests read.
    void paint() { host.snapshot(); }

    // The window painted with every glyph it draws noted.
    std::unique_ptr<Testing::GlyphRecorder> paintNotingGlyphs()
    {
        // The image is the window's size and starts clear. The recorder notes each glyph run with
        // its text, font and colour.
        auto recorder = std::make_unique<Testing::GlyphRecorder> (
            juce::Image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true));
        juce::Graphics g (*recorder);
        window.paintEntireComponent (g, true);
        return recorder;
    }

    // The state is read, changed and written back, so fields the change does not touch keep their
    // values.
    void changeState (const std::function<void (SettingsState&)>& change)
    {
        auto state = window.getState();
        change (state);
        window.setState (state);
    }

    // Clicks the centre of every region the current paint made (each from a
    // fresh paint of the same tab) and names what each did. The current
    // tab's own region selects the tab already shown: "nothing".
    juce::StringArray clickEveryRegion()
    {
        const auto tab = window.getCurrentTab();
        paint();
        const auto regions = window.getClickRegions();
        juce::StringArray done;
        for (const auto& region : regions)
        {
            // A click on the other tab's region switches tabs, so each click starts again from the
            // tab shown on entry and from a paint of that tab.
            window.setTab (tab);
            paint();
            // Clearing calls before each click means an empty list shows the click called back
            // nothing.
            calls.clear();
            host.click (region.bounds.getCentre());
            if (calls.isEmpty())
                done.add (window.getCurrentTab() == tab
                              ? "nothing"
                              : (window.getCurrentTab() == Tab::General ? "tab General" : "tab About"));
            else
                done.add (calls.joinIntoString (", "));
        }
        // The window is left on the tab it started on.
        window.setTab (tab);
        return done;
    }

    // The members are built in this order: the log writes into home, and overlays takes host,
    // desktop and log, so these must exist before it.
    Testing::TempHome home;
    SettingsTestHost host { 600, 800 };
    Diagnostics::ActivityLog log;
    DesktopBridge desktop;
    SettingsOverlays overlays;
    SettingsWindow& window = overlays.getSettingsWindow();
    juce::StringArray calls;
};
} // namespace

TEST (SettingsWindowGeometry, TheCardKeepsItsAspectAtNinetyTwoPercentOfTheWindow)
{
    SettingsWindow window;
    // The sizes cover a height-limited tall window, a width-limited window, a wide short one and a
    // window with no size.
    for (const auto& size : { juce::Point<int> (360, 480), { 600, 800 }, { 1200, 1600 }, { 1000, 300 }, { 0, 0 } })
    {
        window.setSize (size.x, size.y);
        const auto card = cardModel (size.x, size.y);
        EXPECT_EQ (window.getCardBounds(), card) << size.x << " x " << size.y;
        const juce::Rectangle<int> design { 177, 212, 1458, 150 };
        EXPECT_EQ (window.getDiagnosticsBox(), mapModel (card, design));
        EXPECT_EQ (window.mapDesignRect ({ 227, 489, 286, 175 }), mapModel (card, { 227, 489, 286, 175 }));

        // Without art: the card inset by 7 % at the sides, 16 % at the top, 5 % at the bottom.
        const int top = juce::roundToInt ((float) card.getHeight() * 0.16f),
                  side = juce::roundToInt ((float) card.getWidth() * 0.07f),
                  bottom = juce::roundToInt ((float) card.getHeight() * 0.05f);
        EXPECT_EQ (window.getContentBounds(), juce::Rectangle<int> (card.getX() + side, card.getY() + top,
                                                                    std::max (0, card.getWidth() - 2 * side),
                                                                    std::max (0, card.getHeight() - top - bottom)));

        const auto box = window.getDiagnosticsBox();
        // On the 600 x 800 box, 46 pixels high, this gives offset 12, inset 6 and a bottom margin
        // of 5, leaving a row 29 pixels high.
        const int offset = juce::roundToInt ((float) box.getHeight() * 0.42f * 0.62f),
                  inset = juce::roundToInt ((float) box.getHeight() * 0.13f);
        EXPECT_EQ (window.getDiagnosticsButtonRow(),
                   juce::Rectangle<int> (
                       box.getX() + inset, box.getY() + offset, std::max (0, box.getWidth() - 2 * inset),
                       std::max (0, box.getHeight() - offset - juce::roundToInt ((float) box.getHeight() * 0.11f))));
    }
    // 1200 x 1600: the width limits the card.
    window.setSize (1200, 1600);
    // 1104 = 1200 x 0.92. 1104 / 1.3284 rounds to 831, and 800 - 415.5 rounds to 384.
    EXPECT_EQ (window.getCardBounds(), juce::Rectangle<int> (48, 384, 1104, 831));
}

TEST_F (SettingsWindowTest, WithArtTheContentStartsBelowTheTabArt)
{
    loadArt();
    // The tabs' art ends at 55 + 92 = 147 on the canvas: content from 188.
    EXPECT_EQ (window.getContentBounds(), mapModel (cardModel (600, 800), { 126, 188, 1548, 1233 - 147 }));
}

TEST_F (SettingsWindowTest, EveryRegionOfTheGeneralTabWithArtDoesWhatItShows)
{
    loadArt();
    // With art there are fifteen regions in paint order: two tabs, close, five scale buttons,
    // support, two links, the update check, the report toggle, copy log and diagnostics. The
    // toggle says off because reports start on.
    EXPECT_EQ (clickEveryRegion(),
               juce::StringArray ({ "nothing", "tab About", "close", "scale 75", "scale 100", "scale 125", "scale 150",
                                    "scale 200", "support", "link https://example.com/manual",
                                    "link https://example.com", "check", "reports off", "copy log", "diagnostics" }));

    auto state = window.getState();
    state.updateUrl = "https://greyfernhall.com/get";
    state.crashReportsOn = false;
    window.setState (state);
    // An update URL adds a sixteenth region after the check, and the toggle now turns reports on.
    EXPECT_EQ (
        clickEveryRegion(),
        juce::StringArray ({ "nothing", "tab About", "close", "scale 75", "scale 100", "scale 125", "scale 150",
                             "scale 200", "support", "link https://example.com/manual", "link https://example.com",
                             "check", "link https://greyfernhall.com/get", "reports on", "copy log", "diagnostics" }));
}

TEST_F (SettingsWindowTest, EveryRegionOfTheDrawnGeneralTabDoesWhatItShows)
{
    // No art at all: drawn tabs, no close button, no diagnostics box.
    window.setLinks ({ "help@example.com", {}, "https://example.com", {} });
    // With no manual link, the second support-row region also calls support. Without art there is
    // no close region and no diagnostics box, so eleven regions remain.
    EXPECT_EQ (clickEveryRegion(),
               juce::StringArray ({ "nothing", "tab About", "scale 75", "scale 100", "scale 125", "scale 150",
                                    "scale 200", "support", "support", "link https://example.com", "check" }));

    auto state = window.getState();
    state.updateUrl = "https://greyfernhall.com/get";
    window.setState (state);
    window.setCallbacks (
        [this]
        {
            auto c = recordingCallbacks();
            // A null callback is left in place so the window falls back to a mailto link built
            // from the address.
            c.onContactSupport = nullptr; // falls back to the address
            return c;
        }());
    EXPECT_EQ (clickEveryRegion(),
               juce::StringArray ({ "nothing", "tab About", "scale 75", "scale 100", "scale 125", "scale 150",
                                    "scale 200", "link mailto:help@example.com", "link mailto:help@example.com",
                                    "link https://example.com", "check", "link https://greyfernhall.com/get" }));

    // Neither a composer nor an address: Contact Support does nothing.
    window.setLinks ({});
    paint();
    // Without art, index 7 follows two tabs and five scale buttons: the support region.
    const auto support = window.getClickRegions()[7].bounds;
    calls.clear();
    host.click (support.getCentre());
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (SettingsWindowTest, TheAboutTabOffersOnlyTheBetaTestersLinkAndOnlyWhenOneIsSet)
{
    window.setTab (Tab::About);
    // Without art the About tab gives only the two tab regions. Art adds close, and a testers link
    // adds one more region.
    EXPECT_EQ (clickEveryRegion(), juce::StringArray ({ "tab General", "nothing" }));

    loadArt();
    window.setTab (Tab::About);
    EXPECT_EQ (clickEveryRegion(), juce::StringArray ({ "tab General", "nothing", "close" }));

    window.setLinks ({ {}, {}, {}, "https://example.com/testers" });
    EXPECT_EQ (clickEveryRegion(),
               juce::StringArray ({ "tab General", "nothing", "close", "link https://example.com/testers" }));

    // Only the words themselves: the 3 pixels of slack after them do nothing.
    paint();
    const auto link = window.getClickRegions().back().bounds;
    calls.clear();
    // One pixel past the right edge and four before the left edge both call nothing.
    host.click ({ link.getRight() + 1, link.getCentreY() });
    host.click ({ link.getX() - 4, link.getCentreY() });
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (SettingsWindowTest, AClickActsOnReleaseWhereverThePressWas)
{
    loadArt();
    paint();
    const auto regions = window.getClickRegions();
    // Indices 3 and 7 are the 75 % and 200 % scale buttons, as the fifteen-region order shows.
    const auto scale75 = regions[3].bounds, scale200 = regions[7].bounds;

    // The press alone calls nothing; the region under the release decides.
    host.press (scale75.getCentre());
    EXPECT_TRUE (calls.isEmpty());
    host.dragTo (scale200.getCentre());
    host.release (scale200.getCentre());
    EXPECT_EQ (calls, juce::StringArray ({ "scale 200" }));

    // Released off every region: nothing.
    calls.clear();
    host.press (scale75.getCentre());
    // Three pixels above the card's bottom edge, in the middle, no region lies.
    host.release (window.getCardBounds().getCentre().withY (window.getCardBounds().getBottom() - 3));
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (SettingsWindowTest, APressOutsideTheCardClosesOnThePressItself)
{
    const auto card = window.getCardBounds();
    host.press ({ card.getX() - 5, card.getY() - 5 });
    // The close arrives on the press; the release that follows adds no second close.
    EXPECT_EQ (calls, juce::StringArray ({ "close" }));
    host.release ({ card.getX() - 5, card.getY() - 5 });
    EXPECT_EQ (calls, juce::StringArray ({ "close" }));
}

TEST_F (SettingsWindowTest, ARegionWhoseActionHidesTheWindowStillCompletes)
{
    loadArt();
    auto callbacks = recordingCallbacks();
    callbacks.onClose = [this]
    {
        calls.add ("close");
        window.setVisible (false);
    };
    window.setCallbacks (callbacks);
    paint();
    // Region 2 is close when art is loaded.
    host.click (window.getClickRegions()[2].bounds.getCentre());
    EXPECT_EQ (calls, juce::StringArray ({ "close" }));
    EXPECT_FALSE (window.isVisible());
    // The press point is cleared even though the window hid itself during its own click.
    EXPECT_EQ (window.getPressPoint(), ClickRegion::nonePoint());
}

TEST_F (SettingsWindowTest, EscapeAloneClosesEvenFromATabActionAndOtherKeysPassOn)
{
    loadArt();
    // Messages posted while the art loaded are handled before any key goes in.
    deliverPostedMessages();

    const juce::KeyPress shiftEscape (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress ctrlEscape (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0);
    // Escape with Shift or Ctrl, and any other key, returns false so the key passes on to other
    // handlers.
    EXPECT_FALSE (window.keyPressed (shiftEscape));
    EXPECT_FALSE (window.keyPressed (ctrlEscape));
    EXPECT_FALSE (window.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (calls.isEmpty());

    // The key goes to the About tab's action, not the window, and still closes.
    pressKeyOn (window.getTabAction (Tab::About), juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (calls, juce::StringArray ({ "close" }));
}

TEST_F (SettingsWindowTest, TheAccessibleActionsFollowTheArtAndTheTab)
{
    auto& general = window.getTabAction (Tab::General);
    auto& about = window.getTabAction (Tab::About);
    auto& send = window.getSendToSupportAction();
    EXPECT_EQ (general.getTitle(), "General");
    EXPECT_EQ (about.getTitle(), "About");
    EXPECT_EQ (send.getTitle(), "Send to support - preview diagnostics");
    // Without art all three actions are hidden.
    EXPECT_FALSE (general.isVisible() || about.isVisible() || send.isVisible());

    loadArt();
    EXPECT_TRUE (general.isVisible() && about.isVisible() && send.isVisible());
    EXPECT_EQ (about.getBounds(), mapModel (cardModel (600, 800), { 869, 55, 415, 92 }));
    bool clicks = true, childClicks = true;
    about.getInterceptsMouseClicks (clicks, childClicks);
    // The action takes no mouse clicks, so clicks on the tab art reach the window's own regions.
    EXPECT_FALSE (clicks || childClicks);

    // The third diagnostics button lies under the send action.
    paint();
    const auto regions = window.getClickRegions();
    EXPECT_EQ (send.getBounds(), regions.back().bounds);

    // Keyboard activation.
    about.triggerClick();
    deliverPostedMessages();
    EXPECT_EQ (window.getCurrentTab(), Tab::About);
    // The send action belongs to the General tab only.
    EXPECT_FALSE (send.isVisible());
    general.triggerClick();
    deliverPostedMessages();
    EXPECT_EQ (window.getCurrentTab(), Tab::General);
    send.triggerClick();
    deliverPostedMessages();
    EXPECT_EQ (calls, juce::StringArray ({ "diagnostics" }));

    window.releaseArt();
    // Releasing the art hides the send action again.
    EXPECT_FALSE (send.isVisible());
}

TEST_F (SettingsWindowTest, HoveringTheInactiveTabLightsItAndTheCurrentTabStaysAsItIs)
{
    loadArt();
    paint();
    const auto regions = window.getClickRegions();
    // Indices 0 and 1 are the General and About tab regions.
    const auto generalTab = regions[0].bounds, aboutTab = regions[1].bounds;

    auto pixelsOf = [this] (juce::Rectangle<int> area)
    {
        const auto image = host.snapshot();
        juce::Array<juce::uint32> pixels;
        // Every second pixel in each direction is enough to see a change of look.
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                pixels.add (image.getPixelAt (x, y).getARGB());
        return pixels;
    };

    // Moving to (5, 5), off both tabs, gives each tab its look at rest first.
    host.moveTo ({ 5, 5 });
    const auto aboutAtRest = pixelsOf (aboutTab), generalAtRest = pixelsOf (generalTab);
    host.moveTo (aboutTab.getCentre());
    EXPECT_NE (pixelsOf (aboutTab), aboutAtRest);
    host.moveTo (generalTab.getCentre());
    // General is the current tab, so hovering leaves its pixels unchanged.
    EXPECT_EQ (pixelsOf (generalTab), generalAtRest);
}

TEST (SettingsWindowSizes, AWindowWithoutSizeHasNoCardAndAnyPressCloses)
{
    SettingsTestHost host (600, 800);
    SettingsWindow window;
    host.addAndMakeVisible (window);
    // A window with no size has an empty card and tabs drawn with empty bounds.
    window.setBounds (0, 0, 0, 0);
    int closes = 0;
    SettingsWindow::Callbacks callbacks;
    callbacks.onClose = [&closes] { ++closes; };
    window.setCallbacks (callbacks);

    EXPECT_TRUE (window.getCardBounds().isEmpty());
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    window.paint (g);
    EXPECT_TRUE (window.getClickRegions().empty() == false); // the drawn tabs, all empty
    for (const auto& region : window.getClickRegions())
        EXPECT_TRUE (region.bounds.isEmpty());

    // The event goes straight to mouseDown at (0, 0). With an empty card every point lies outside
    // it, so the press closes.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 0.0f, 0.0f }, {}, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &window, &window, juce::Time(), { 0.0f, 0.0f }, juce::Time(), 1,
                                  false);
    window.mouseDown (press);
    EXPECT_EQ (closes, 1);
}

TEST_F (SettingsWindowTest, AHoveredScaleButtonGrowsWithATintAndLeavesTheSelectedOneWhole)
{
    loadArt();
    auto state = window.getState();
    state.guiScalePercent = 125;
    window.setState (state);
    paint();
    const auto regions = window.getClickRegions();
    // Indices 3 and 5 are the 75 % and 125 % buttons; 125 % is selected.
    const auto button75 = regions[3].bounds, button125 = regions[5].bounds;

    auto pixelsOf = [this] (juce::Rectangle<int> area)
    {
        const auto image = host.snapshot();
        juce::Array<juce::uint32> pixels;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                pixels.add (image.getPixelAt (x, y).getARGB());
        return pixels;
    };

    host.moveTo ({ 2, 2 });
    // The 75 % area is grown by four pixels because the hovered button draws beyond its region.
    const auto rest75 = pixelsOf (button75.expanded (4)), rest125 = pixelsOf (button125);
    host.moveTo (button75.getCentre());
    const auto hovered75 = pixelsOf (button75.expanded (4));
    EXPECT_NE (hovered75, rest75);
    // The selected button is drawn whole, not at the tint's opacity.
    EXPECT_EQ (pixelsOf (button125), rest125);

    host.press (button75.getCentre());
    const auto pressed75 = pixelsOf (button75.expanded (4));
    // A pressed button looks different from both its hovered and its resting state.
    EXPECT_NE (pressed75, hovered75);
    EXPECT_NE (pressed75, rest75);
    EXPECT_EQ (pixelsOf (button125), rest125);
    host.release (button75.getCentre());
}

TEST_F (SettingsWindowTest, TheComposedLayersLookExactlyLikeTheLayersDrawnOneByOne)
{
    loadArt();
    auto state = window.getState();
    state.updateUrl = "https://greyfernhall.com/get";
    window.setState (state);

    auto shoot = [this] (bool cached, float scale)
    {
        window.setLayerCacheEnabled (cached);
        return host.createComponentSnapshot (host.getLocalBounds(), true, scale);
    };
    // Compositing in two steps rounds differently from one: a channel may
    // differ by a step or two, never more.
    auto sameImages = [] (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        int worst = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                    std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
            }
        if (worst > 2)
            ADD_FAILURE() << "a channel differs by " << worst;
        return worst <= 2;
    };

    paint();
    const auto aboutTab = window.getClickRegions()[1].bounds;
    // Two tabs, two hover points and two scales make eight combinations, each compared with and
    // without cached layers.
    for (const auto tab : { Tab::General, Tab::About })
        for (const auto hover : { juce::Point<int> (3, 3), aboutTab.getCentre() })
            for (const auto scale : { 1.0f, 2.0f })
            {
                window.setTab (tab);
                host.moveTo (hover);
                const auto direct = shoot (false, scale);
                // With the cache on, the first snapshot builds the layers.
                window.setLayerCacheEnabled (true);
                const auto building = host.createComponentSnapshot (host.getLocalBounds(), true, scale);
                // The second paint draws from the kept layers.
                const auto kept = host.createComponentSnapshot (host.getLocalBounds(), true, scale);
                EXPECT_TRUE (sameImages (building, direct)) << (int) tab << " " << hover.toString() << " x" << scale;
                EXPECT_TRUE (sameImages (kept, direct)) << (int) tab << " " << hover.toString() << " x" << scale;
            }
}

// The version line beside the update button: " - known issue" only when the
// update check found a known issue and offers an update, red whenever it
// found a known issue.
TEST_F (SettingsWindowTest, TheVersionLineNamesAKnownIssueOnlyBesideAnUpdateAndIsRedForIt)
{
    loadArt();
    const struct
    {
        bool knownIssue;
        const char* updateUrl;
        const char* text;
        juce::uint32 colour;
    } cases[] { { true, "https://example.com/get", "Version 1.1.4 - known issue", 0xffaa2818 },
                { true, "", "Version 1.1.4", 0xffaa2818 },
                { false, "https://example.com/get", "Version 1.1.4", 0xeb3d2614 },
                { false, "", "Version 1.1.4", 0xeb3d2614 } };

    for (const auto& c : cases)
    {
        // The trace names the case, since the four cases share one set of assertions.
        SCOPED_TRACE (juce::String (c.knownIssue ? "known issue" : "no issue") + (*c.updateUrl != 0 ? ", update" : ""));
        changeState (
            [&c] (SettingsState& state)
            {
                state.knownIssue = c.knownIssue;
                state.updateUrl = c.updateUrl;
                // The status text is the same in every case, so only knownIssue and updateUrl
                // vary.
                state.updateStatus = "Known issue - update needed";
            });
        const auto recorder = paintNotingGlyphs();
        const auto run = recorder->findRun (c.text);
        ASSERT_TRUE (run.has_value()) << "no line reads \"" << c.text << "\"";
        EXPECT_EQ (run->colour.getARGB(), c.colour);
    }
}

// The credit and thanks lines of the About tab share one size: the smaller
// of their fitted sizes (a long credit name shrinks both), never below 8.
TEST_F (SettingsWindowTest, TheAboutLinesShareTheSmallerFittedSizeNeverBelowEight)
{
    window.setTab (Tab::About);
    const juce::Font base (24.0f);
    // A line's width at height 100 gives each credit's width at a common size. Width grows with
    // height, so height times this width is the row's width.
    const auto widthAt100 = [&base] (const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (base.withHeight (100.0f), text, 0.0f, 0.0f);
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    };
    const auto credit = [] (const juce::String& name) { return "Design, sound, and development by " + name + "."; };

    // The common height and the credit's width at height 100, per name.
    const auto lines = [&] (const juce::String& name) -> std::optional<std::pair<float, float>>
    {
        changeState ([&name] (SettingsState& state) { state.creditName = name; });
        const auto recorder = paintNotingGlyphs();
        // A credit too long even at the smallest size is cut at the row's end.
        auto creditRun = recorder->findRun (credit (name));
        // Only the 600-character name goes over 100, and its cut run is found by its first 60
        // characters.
        if (! creditRun && name.length() > 100)
            creditRun = recorder->findRunStartingWith (credit (name).substring (0, 60));
        const auto thanksRun = recorder->findRun ("Special thanks to our beta testers.");
        if (! creditRun || ! thanksRun)
            return std::nullopt;
        // Both lines must share one height whatever the name's length.
        EXPECT_EQ (creditRun->font.getHeight(), thanksRun->font.getHeight()) << name;
        return std::make_pair (creditRun->font.getHeight(), widthAt100 (credit (name)));
    };

    const auto shortName = lines ("Oakhollow");
    const auto longName = lines (juce::String::repeatedString ("Oakhollow ", 2) + "Sound");
    const auto longerName = lines (juce::String::repeatedString ("Oakhollow ", 4) + "Sound");
    ASSERT_TRUE (shortName && longName && longerName);

    // A long credit sets the size: the same row width at either length.
    EXPECT_LT (longName->first, shortName->first);
    EXPECT_LT (longerName->first, longName->first);
    // Once the credit sets the size, height times width is the same row width for both long names,
    // within 1 %.
    EXPECT_NEAR (longerName->first * longerName->second, longName->first * longName->second,
                 0.01f * longName->first * longName->second);

    const auto endless = lines (juce::String::repeatedString ("Oakhollow ", 60));
    ASSERT_TRUE (endless.has_value());
    // A name this long would fit only below 8, so the size stops at 8.
    EXPECT_EQ (endless->first, 8.0f);
}

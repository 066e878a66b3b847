/*
 * Puts the settings window and two prompts, the update offer and the crash report, onto the editor
 * and wires their callbacks to the update checker, crash reporter, log and desktop. Called
 * repeatedly, runPromptSteps offers a crash report once, polls the send status and shows the
 * update prompt when it can. runSettingsTimerSteps refreshes the settings state and frees the art
 * once the window has stayed hidden. Two process-wide atomics let only the first editor in the
 * process offer the crash report or the update prompt.
 */
#include "overlays/SettingsOverlays.h"

#include "editor/ArtCatalogue.h"
#include "editor/GuiPrefs.h"
#include "overlays/SupportEmail.h"
#include "services/ActivityLog.h"
#include "services/CrashReportConsent.h"
#include "services/UpdateLinks.h"
#include "services/UpdateSkipFile.h"
#include "services/Versions.h"

#include <new>
#include <thread>

namespace Lanternmoth
{
namespace
{
// Threads that decode the settings art side by side, this one among them:
// a few, and one core fewer than the machine has, so the host's audio keeps
// a core while the window opens.
int decodeThreads()
{
    // hardware_concurrency may report 0, which gives -1 and is lifted to 1; 8 cores give 4 and 3
    // cores give 2. Static, so it is computed once per process.
    static const int threads = juce::jlimit (1, 4, (int) std::thread::hardware_concurrency() - 1);
    return threads;
}

const char* const diagnosticsTitle = "SEND DIAGNOSTICS";
const char* const diagnosticsBody = "This sends Lanternmoth's activity log so support can see what happened on this "
                                    "machine. Nothing is sent unless you press SEND.";
} // namespace

// Shared by every SettingsOverlays in the process; forgetProcessWideFlags clears both.
std::atomic<bool> SettingsOverlays::updatePromptShownInProcess { false };
std::atomic<bool> SettingsOverlays::crashOfferCheckedInProcess { false };

// Default services: the log falls back to the global activity log.
SettingsOverlays::SettingsOverlays (juce::Component& editorToCover, DesktopBridge& bridge, EditorHooks editorHooks)
    : SettingsOverlays (editorToCover, bridge, std::move (editorHooks), Services())
{
}

SettingsOverlays::SettingsOverlays (juce::Component& editorToCover, DesktopBridge& bridge, EditorHooks editorHooks,
                                    Services services)
    : editor (editorToCover)
    , desktop (bridge)
    , hooks (std::move (editorHooks))
    , log (services.log != nullptr ? *services.log : Diagnostics::ActivityLog::getInstance())
    , links (std::move (services.links))
    , artLookup (std::move (services.artLookup))
    , displayTypeface (Art::makeDisplayTypeface())
    , updateChecker (services.endpoint, log)
    , crashReporter (services.endpoint, log)
{
    // Callbacks are set first, then each window gets the editor's bounds and is added hidden, so
    // nothing shows until showOverlay.
    fillCallbacks();
    updatePrompt.setTypeface (displayTypeface);
    crashPrompt.setTypeface (displayTypeface);

    for (auto* window : getWindows())
    {
        window->setBounds (editor.getLocalBounds());
        editor.addChildComponent (window);
    }
}

SettingsOverlays::~SettingsOverlays() { cancelBackgroundWork(); }

void SettingsOverlays::cancelBackgroundWork()
{
    updateChecker.cancel();
    crashReporter.cancel();
}

void SettingsOverlays::forgetProcessWideFlags()
{
    updatePromptShownInProcess.store (false);
    crashOfferCheckedInProcess.store (false);
}

void SettingsOverlays::fillCallbacks()
{
    SettingsWindow::Callbacks callbacks;
    callbacks.onGuiScaleChosen = [this] (int percent)
    {
        if (hooks.setEditorWidth)
            hooks.setEditorWidth (GuiPrefs::widthForPercent (percent));
    };
    callbacks.onOpenLink = [this] (juce::String link) { desktop.openLink (link); };
    callbacks.onCheckForUpdates = [this] { startUpdateCheck (true); };
    callbacks.onCrashReportsToggled = [this] (bool enabled)
    {
        // Turning reports on resets consent to not-chosen rather than to a grant, and turning them
        // off sets never; the window then re-reads the state.
        Diagnostics::setCrashReportConsent (enabled ? Diagnostics::consentNotChosen : Diagnostics::consentNever);
        refreshSettingsState();
    };
    callbacks.onShowDiagnostics = [this] { showDiagnosticsReport(); };
    callbacks.onContactSupport = [this] { composeSupportEmail(); };
    callbacks.onCopyLog = [this] { copyLogToClipboard(); };
    callbacks.onClose = [this] { settingsWindow.setVisible (false); };
    settingsWindow.setCallbacks (std::move (callbacks));

    updatePrompt.onLater = [this] { updatePrompt.setVisible (false); };
    updatePrompt.onSkip = [this]
    {
        // The version goes both to the skip file and into memory, so maybeShowUpdatePrompt skips
        // it without reading the file again.
        const auto version = getUpdateState().latestVersion;
        writeSkippedUpdateVersion (version);
        skippedVersion = version;
        updatePrompt.setVisible (false);
        log.writeLine ("update skipped  " + version);
    };
    updatePrompt.onDownload = [this] (juce::String link)
    {
        // Only a link that isTrustedUpdateLink accepts is opened; the prompt closes either way.
        if (isTrustedUpdateLink (link))
            desktop.openLink (link);
        updatePrompt.setVisible (false);
    };

    crashPrompt.onSend = [this] (juce::String note)
    {
        // A copy: the note goes only into this send, and crashReportContent itself is left
        // unchanged.
        auto content = crashReportContent;
        content.userNote = note;
        // Refused only while an earlier send runs, and the card shows that
        // one, without SEND, until its outcome is in.
        if (! crashReporter.send (content))
            return;
        crashPrompt.setPreviewText (Diagnostics::formatCrashReportPreview (content));
        // The press shows at once, also when the send has already failed.
        crashPrompt.showSendStatus (CrashReportPrompt::State::Sending, {}, now());
        // Polls straight away, so an outcome that is already in shows at once.
        pollCrashReportStatus();
    };
    crashPrompt.onNotNow = [this]
    {
        // Declining is recorded only for the automatic offer; dismissing the card opened from
        // settings records nothing.
        if (! crashPromptFromSettings)
            Diagnostics::setCrashReportConsent (Diagnostics::consentDeclined);
        crashPrompt.setVisible (false);
    };
    crashPrompt.onNeverAsk = [this]
    {
        Diagnostics::setCrashReportConsent (Diagnostics::consentNever);
        crashPrompt.setVisible (false);
    };
}

// Where a window lies is the editor's to say: it keeps every overlay on its
// picture, at every size. Only a window the user opened takes the keyboard
// from the host; one that opens by itself waits for a click into it.
void SettingsOverlays::showOverlay (ClickRegionOverlay& overlay, bool openedByUser)
{
    overlay.setVisible (true);
    // Only a user-opened overlay takes focus as it comes to the front.
    overlay.toFront (openedByUser);
    if (openedByUser)
        overlay.takeKeyboard();
}

// The editor's clock when one is given, else the high-resolution millisecond counter.
double SettingsOverlays::now() const { return hooks.clock ? hooks.clock() : juce::Time::getMillisecondCounterHiRes(); }

float SettingsOverlays::currentArtTier() const
{
    // Full size unless the editor says which tier its window needs.
    return hooks.currentArtTier ? hooks.currentArtTier() : 1.0f;
}

std::array<Art::Sprite, SettingsOverlays::numSettingsArt> SettingsOverlays::decodeSettingsArt (float tier) const
{
    static constexpr const char* windowArt[] { "settings_bg_png",      "settings_container_bg_png",
                                               "lanternmoth_logo_png", "general_active_png",
                                               "general_inactive_png", "about_active_png",
                                               "about_inactive_png",   "closebutton_png" };
    // The window art must fill exactly the indices before SettingsArt::generalTab; the general
    // tab's art follows at generalTab + i.
    static_assert (std::size (windowArt) == (size_t) SettingsArt::generalTab);

    std::array<const char*, numSettingsArt> names {};
    std::array<Art::ArtSource, numSettingsArt> sources;
    for (size_t i = 0; i < numSettingsArt; ++i)
    {
        names[i] = i < std::size (windowArt) ? windowArt[i] : Art::GeneralTabArt::names[i - std::size (windowArt)];
        sources[i] = artLookup (names[i]);
    }

    // Decoding is most of the cost of opening the window: the images are
    // decoded side by side on a few threads.
    std::array<juce::Image, numSettingsArt> images;
    // Any image left undecoded counts as out of memory, so loadSettingsArt falls back to the plain
    // window.
    if (Art::loadArtImagesScaled (sources.data(), images.data(), (int) numSettingsArt, tier, decodeThreads())
        < (int) numSettingsArt)
        throw std::bad_alloc();

    std::array<Art::Sprite, numSettingsArt> sprites;
    for (size_t i = 0; i < numSettingsArt; ++i)
        if (const auto* spec = Art::findSpriteSpec (names[i]))
            sprites[i] = Art::makeSpriteWithImage (std::move (images[i]), *spec);
    return sprites;
}

Art::Sprite SettingsOverlays::makeSettingsSprite (const char* name, float tier) const
{
    const auto* spec = Art::findSpriteSpec (name);
    if (spec == nullptr)
        return {};
    return Art::makeSpriteAtScale (artLookup (name), *spec, tier);
}

//==============================================================================
// Update check and prompt

void SettingsOverlays::startUpdateCheck (bool userInitiated)
{
    // While a check runs, a new request is ignored, user-initiated or not, and updatePromptHandled
    // is left as it was.
    if (updateChecker.isRunning())
        return;

    if (userInitiated)
        updatePromptHandled = true;

    updateChecker.start();
    refreshSettingsState();
    if (hooks.updateStateChanged)
        hooks.updateStateChanged();
}

bool SettingsOverlays::pollUpdateCheck()
{
    if (! updateChecker.poll())
        return false;

    refreshSettingsState();
    if (hooks.updateStateChanged)
        hooks.updateStateChanged();
    return true;
}

void SettingsOverlays::maybeShowUpdatePrompt()
{
    const auto& update = getUpdateState();
    // No prompt for a handled check, no update, an empty version or a URL that is not https.
    if (updatePromptHandled || ! update.updateAvailable || update.latestVersion.isEmpty()
        || ! update.url.startsWithIgnoreCase ("https://"))
        return;

    // Not over another window: the next tick tries again.
    if (crashPrompt.isVisible() || settingsWindow.isVisible())
        return;

    // The skip file is read once per editor, the first time the prompt could show.
    if (! skipFileRead)
    {
        skipFileRead = true;
        skippedVersion = readSkippedUpdateVersion();
    }

    // A latest version at or below the skipped one settles the prompt for this editor without
    // showing it; a newer one is offered.
    if (skippedVersion.isNotEmpty() && compareVersions (update.latestVersion, skippedVersion) <= 0)
    {
        updatePromptHandled = true;
        return;
    }

    bool expected = false;
    // Only the first editor in the process to get here flips the flag and shows; every later one
    // marks itself handled and stays quiet.
    const bool thisEditorShows = updatePromptShownInProcess.compare_exchange_strong (expected, true);
    updatePromptHandled = true;
    if (! thisEditorShows)
        return;

    updatePrompt.setVersions (getPluginVersion(), update.latestVersion);
    updatePrompt.setDownloadUrl (update.url);
    updatePrompt.setNotes (update.notes);
    // Opened by itself, so it does not take the keyboard from the host.
    showOverlay (updatePrompt, false);
    log.writeLine ("update prompt shown  " + update.latestVersion);
}

//==============================================================================
// Crash report

void SettingsOverlays::runPromptSteps()
{
    // The crash offer goes first, so it is already visible when maybeShowUpdatePrompt looks, and
    // the update prompt waits.
    offerCrashReport();
    pollCrashReportStatus();
    maybeShowUpdatePrompt();
}

Diagnostics::CrashReportContent SettingsOverlays::makeCrashReportContent (bool afterCrash) const
{
    return Diagnostics::buildCrashReportContent (getPluginVersion(), afterCrash, log);
}

Art::PopupArt SettingsOverlays::makePopupArt()
{
    if (hooks.makePopupArt)
        return hooks.makePopupArt();

    try
    {
        Art::PopupArt popupArt;
        popupArt.background = makeSettingsSprite ("settings_bg_png", currentArtTier());
        popupArt.close = makeSettingsSprite ("closebutton_png", currentArtTier());
        return popupArt;
    }
    catch (const std::bad_alloc&)
    {
        // Without memory for the art the card draws its plain frame.
        log.pushBreadcrumb ("popup art load failed", 0.0, 0.0, 0.0, 0.0);
        return {};
    }
}

void SettingsOverlays::offerCrashReport()
{
    if (crashOfferChecked)
        return;
    crashOfferChecked = true;

    // Taken before the verdict is looked at: only the first editor of the
    // process ever asks.
    bool expected = false;
    if (! crashOfferCheckedInProcess.compare_exchange_strong (expected, true))
        return;

    // Asks shouldOfferCrashReport only when the previous session ended uncleanly and was not idle.
    if (! Diagnostics::shouldOfferCrashReport (log.previousSessionUnclean && ! log.previousSessionIdle))
        return;

    openCrashPrompt (false, {}, {});
    log.writeLine ("crash report offered");
}

void SettingsOverlays::openCrashPrompt (bool fromSettings, const juce::String& title, const juce::String& body)
{
    crashPromptFromSettings = fromSettings;
    // The art is rebuilt at every opening, also when a sending card is kept.
    crashPrompt.setArt (makePopupArt());

    // A send still showing (until its outcome does) keeps the card: its
    // texts, its preview with the note that went, and no SEND.
    if (crashPrompt.getState() != CrashReportPrompt::State::Sending)
    {
        crashPrompt.setTitleAndBody (title, body);
        // Opened from settings, the report is built as not after a crash; offered at start, it is
        // built as after one.
        crashReportContent = makeCrashReportContent (! fromSettings);
        crashPrompt.setPreviewText (Diagnostics::formatCrashReportPreview (crashReportContent));
        crashPrompt.setState (CrashReportPrompt::State::Offer);
    }
    showOverlay (crashPrompt, fromSettings);
}

void SettingsOverlays::pollCrashReportStatus()
{
    const auto time = now();
    // Each status change is taken once; timerStep runs on every poll, whether or not one came.
    if (const auto change = crashReporter.takeStatusChange())
        crashPrompt.showSendStatus ((CrashReportPrompt::State) change->status, change->reference, time);
    crashPrompt.timerStep (time);
}

void SettingsOverlays::showDiagnosticsReport()
{
    // The card first: the keyboard the settings had goes to it, instead of
    // back to the host, which would take it once the card had asked.
    openCrashPrompt (true, diagnosticsTitle, diagnosticsBody);
    settingsWindow.setVisible (false);
    log.writeLine ("diagnostics report opened from settings");
}

//==============================================================================
// Settings window

SettingsState SettingsOverlays::makeSettingsState() const
{
    SettingsState state;
    const auto& update = getUpdateState();
    state.updateStatus = update.status;
    state.updateUrl = update.url;
    state.knownIssue = update.knownIssue;
    state.crashReportsOn = Diagnostics::getCrashReportConsent() != Diagnostics::consentNever;
    state.installedVersion = getPluginVersion();
    // The window covers the editor's picture: the scale is the picture's.
    state.guiScalePercent = GuiPrefs::nearestScalePercent (settingsWindow.getWidth());
    return state;
}

void SettingsOverlays::refreshSettingsState() { settingsWindow.setState (makeSettingsState()); }

void SettingsOverlays::showSettings()
{
    // The art loads first, then the window opens on the General tab with fresh state.
    loadSettingsArt();
    settingsWindow.setTab (SettingsWindow::Tab::General);
    settingsWindow.setState (makeSettingsState());
    showOverlay (settingsWindow, true);
}

void SettingsOverlays::loadSettingsArt()
{
    // Set before decoding; a throw clears it again through abandonSettingsArt, so a failed load is
    // tried again at the next show.
    if (settingsArtLoaded)
        return;
    settingsArtLoaded = true;

    settingsWindow.setTypeface (displayTypeface);
    settingsWindow.setLinks (links);

    try
    {
        auto sprites = decodeSettingsArt (currentArtTier());
        // Moves out of the array, so each index must be taken only once.
        auto take = [&sprites] (SettingsArt index) { return std::move (sprites[(size_t) index]); };

        using Tab = SettingsWindow::Tab;
        settingsWindow.setBackgroundSprite (take (SettingsArt::background));
        settingsWindow.setContainerSprite (take (SettingsArt::container));
        settingsWindow.setLogoSprite (take (SettingsArt::logo));
        settingsWindow.setTabSprites (Tab::General, take (SettingsArt::generalActive),
                                      take (SettingsArt::generalInactive));
        settingsWindow.setTabSprites (Tab::About, take (SettingsArt::aboutActive), take (SettingsArt::aboutInactive));
        settingsWindow.setCloseSprite (take (SettingsArt::close));

        Art::GeneralTabArt generalArt;
        for (size_t i = 0; i < Art::GeneralTabArt::count; ++i)
            generalArt[i] = std::move (sprites[(size_t) SettingsArt::generalTab + i]);
        settingsWindow.setGeneralTabArt (std::move (generalArt));
    }
    catch (const std::bad_alloc&)
    {
        abandonSettingsArt();
    }
    // Runs whether the art loaded or not, so the plain form is laid out too.
    settingsWindow.updateLayout();
}

void SettingsOverlays::abandonSettingsArt()
{
    // Out of memory while opening: the window draws its plain form, and the
    // next opening tries the art again.
    settingsWindow.releaseArt();
    settingsArtLoaded = false;
    log.pushBreadcrumb ("settings art load failed", 0.0, 0.0, 0.0, 0.0);
}

void SettingsOverlays::releaseSettingsArt()
{
    if (! settingsArtLoaded)
        return;

    settingsArtLoaded = false;
    // Reset so that a later load starts a fresh hidden count.
    settingsHiddenTicks = 0;
    settingsWindow.releaseArt();
    // Also drops cached images that nothing else still holds.
    juce::ImageCache::releaseUnusedImages();
    log.writeLine ("settings art released");
}

void SettingsOverlays::runSettingsTimerSteps()
{
    const bool visible = settingsWindow.isVisible();
    // Refreshes once every settingsRefreshTicks calls while visible; the count pauses while the
    // window is hidden.
    if (visible && ++settingsRefreshCount >= settingsRefreshTicks)
    {
        settingsRefreshCount = 0;
        refreshSettingsState();
    }

    if (settingsArtLoaded)
    {
        // The art stays while the window is visible and is released after artReleaseTicks hidden
        // calls in a row.
        if (visible)
            settingsHiddenTicks = 0;
        else if (++settingsHiddenTicks >= artReleaseTicks)
            releaseSettingsArt();
    }
}

void SettingsOverlays::openAtFirstShow (int forceSettings)
{
    // 0 opens nothing, 1 opens the settings, and 2 or more opens them, releases the art and opens
    // them again, so both the first load and a reload run.
    if (forceSettings == 0)
        return;

    showSettings();
    if (forceSettings >= 2)
    {
        releaseSettingsArt();
        showSettings();
    }
}

//==============================================================================
// Support

void SettingsOverlays::composeSupportEmail()
{
    // No address configured: the feature is off.
    if (links.supportAddress.isEmpty())
        return;

    desktop.openLink (
        SupportEmail::makeLink (links.supportAddress, SupportEmail::describeRunningPlugin (hooks.wrapperType)));
}

void SettingsOverlays::copyLogToClipboard()
{
    // Copies the same preview text the crash prompt shows, built as not after a crash.
    juce::SystemClipboard::copyTextToClipboard (Diagnostics::formatCrashReportPreview (makeCrashReportContent (false)));
}
} // namespace Lanternmoth

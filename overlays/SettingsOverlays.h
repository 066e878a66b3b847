#pragma once

// The editor's side of the settings window and the two prompts: it owns the
// three overlay windows (hidden children of the editor, which keeps them on
// its picture), the update check and the crash-report sender, fills the
// windows' callbacks, decides when a prompt appears, loads and releases the
// settings art and composes the support e-mail. The editor calls it from its
// constructor, its timer and its destructor; all on the message thread.

#include "editor/ArtSource.h"
#include "editor/PopupArt.h"
#include "editor/DesktopBridge.h"
#include "overlays/CrashReportPrompt.h"
#include "overlays/SettingsWindow.h"
#include "overlays/UpdatePrompt.h"
#include "services/BackendEndpoint.h"
#include "services/CrashReportContent.h"
#include "services/CrashReporter.h"
#include "services/UpdateChecker.h"

#include <array>
#include <atomic>
#include <functional>

namespace Lanternmoth
{
namespace Diagnostics
{
class ActivityLog;
}

class SettingsOverlays
{
public:
    // What the editor supplies.
    struct EditorHooks
    {
        std::function<void (int width)> setEditorWidth; // a GUI-scale choice
        std::function<float()> currentArtTier;          // for art loaded outside painting (none: full size)
        std::function<void()> updateStateChanged;       // a check started or its result arrived
        std::function<Art::PopupArt()> makePopupArt;    // the prompt's card art (none: made here)
        std::function<double()> clock;                  // the editor's milliseconds (none: the framework's counter)
        int wrapperType = 0;                            // juce::AudioProcessor::WrapperType
    };

    // Where the services live; the product's by default, tests name their own.
    struct Services
    {
        BackendEndpoint endpoint = BackendEndpoint::fromBuildSettings();
        Diagnostics::ActivityLog* log = nullptr; // null: the process's log
        SettingsLinks links = SettingsLinks::fromBuildSettings();
        std::function<Art::ArtSource (const char* name)> artLookup = Art::makeArtSource;
    };

    // The windows start on the editor's whole area; the editor places them.
    SettingsOverlays (juce::Component& editor, DesktopBridge& desktop, EditorHooks hooks);
    SettingsOverlays (juce::Component& editor, DesktopBridge& desktop, EditorHooks hooks, Services services);

    // Cancels the update check and the crash-report upload (stop or detach).
    ~SettingsOverlays();
    void cancelBackgroundWork();

    // The three windows, for the editor's list of overlays.
    std::array<juce::Component*, 3> getWindows() noexcept { return { &settingsWindow, &updatePrompt, &crashPrompt }; }
    SettingsWindow& getSettingsWindow() noexcept { return settingsWindow; }
    UpdatePrompt& getUpdatePrompt() noexcept { return updatePrompt; }
    CrashReportPrompt& getCrashPrompt() noexcept { return crashPrompt; }

    // ---- Update check ---------------------------------------------------------
    // A user-started check never brings up the prompt. Ignored while one runs.
    void startUpdateCheck (bool userInitiated);

    // Timer, every tick: takes a finished check's result; true when it did.
    bool pollUpdateCheck();

    const UpdateCheckResult& getUpdateState() const noexcept { return updateChecker.getState(); }
    bool isUpdateAvailable() const noexcept { return getUpdateState().updateAvailable; }

    // ---- Prompts ----------------------------------------------------------------
    // Timer, every tick while the editor shows: the crash offer, the upload's
    // status, then the update prompt.
    void runPromptSteps();

    void offerCrashReport();
    void pollCrashReportStatus();
    void maybeShowUpdatePrompt();
    void showDiagnosticsReport();
    Diagnostics::CrashReportContent makeCrashReportContent (bool afterCrash) const;

    // ---- Settings window -------------------------------------------------------
    void showSettings();
    SettingsState makeSettingsState() const;
    void refreshSettingsState();
    void loadSettingsArt();
    void releaseSettingsArt();
    bool isSettingsArtLoaded() const noexcept { return settingsArtLoaded; }

    // Timer, every tick while the editor shows: the state refresh every
    // sixth tick while the window is visible, and the release of its art
    // after 1200 ticks hidden.
    void runSettingsTimerSteps();

    // The editor's first show: LANTERNMOTH_FORCE_SETTINGS non-zero opens the
    // window; 2 or more releases its art and opens it again.
    void openAtFirstShow (int forceSettings);

    void composeSupportEmail();
    void copyLogToClipboard();

    static constexpr int settingsRefreshTicks = 6;
    static constexpr int artReleaseTicks = 1200;

    // The once-per-process flags of the update prompt and the crash offer
    // (tests start each case afresh).
    static void forgetProcessWideFlags();

private:
    // The settings art in the order it is handed to the window; the General
    // tab's ten sprites follow the window's own.
    enum class SettingsArt
    {
        background,
        container,
        logo,
        generalActive,
        generalInactive,
        aboutActive,
        aboutInactive,
        close,
        generalTab
    };
    static constexpr size_t numSettingsArt = (size_t) SettingsArt::generalTab + Art::GeneralTabArt::count;

    std::array<Art::Sprite, numSettingsArt> decodeSettingsArt (float tier) const;
    Art::Sprite makeSettingsSprite (const char* name, float tier) const;
    void abandonSettingsArt();
    Art::PopupArt makePopupArt();
    float currentArtTier() const;
    double now() const;
    void showOverlay (ClickRegionOverlay& overlay, bool openedByUser);
    // The crash-report card over the editor: afresh on the offer with these
    // texts, unless a send still shows.
    void openCrashPrompt (bool fromSettings, const juce::String& title, const juce::String& body);
    void fillCallbacks();

    juce::Component& editor;
    DesktopBridge& desktop;
    const EditorHooks hooks;
    Diagnostics::ActivityLog& log;
    const SettingsLinks links;
    const std::function<Art::ArtSource (const char*)> artLookup;
    const juce::Typeface::Ptr displayTypeface;

    SettingsWindow settingsWindow;
    UpdatePrompt updatePrompt;
    CrashReportPrompt crashPrompt;

    UpdateChecker updateChecker;
    Diagnostics::CrashReporter crashReporter;

    // Update prompt
    bool updatePromptHandled = false;
    bool skipFileRead = false;
    juce::String skippedVersion;

    // Crash-report prompt
    bool crashOfferChecked = false;
    bool crashPromptFromSettings = false;
    Diagnostics::CrashReportContent crashReportContent;

    // Settings window
    bool settingsArtLoaded = false;
    int settingsHiddenTicks = 0;
    int settingsRefreshCount = 0;

    static std::atomic<bool> updatePromptShownInProcess; // compare-and-swap, message threads of all editors
    static std::atomic<bool> crashOfferCheckedInProcess; // compare-and-swap, message threads of all editors

    JUCE_DECLARE_NON_COPYABLE (SettingsOverlays)
};
} // namespace Lanternmoth

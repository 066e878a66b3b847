#pragma once

#include "editor/CanvasMapping.h"
#include "editor/DesktopBridge.h"
#include "editor/DialLookAndFeel.h"
#include "editor/EditorArt.h"
#include "editor/EditorControls.h"
#include "editor/HostSizeNegotiation.h"
#include "editor/LayoutPixels.h"
#include "editor/LayoutStore.h"
#include "editor/ModuleAutoEnable.h"
#include "editor/ParameterValueCache.h"
#include "editor/PrescaledLayer.h"
#include "editor/StaticLayerCache.h"
#include "editor/live/CompressorGauge.h"
#include "editor/live/HoverBar.h"
#include "editor/live/TapeReels.h"
#include "editor/live/ValueReadout.h"
#include "editor/live/VuMeter.h"
#include "engine/LanternmothAudioProcessor.h"
#include "overlays/OverlayKeyboard.h"
#include "overlays/PresetOverlays.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace Lanternmoth
{
class SettingsOverlays;
} // namespace Lanternmoth

// The plug-in's window: an 1800 x 2400 design canvas painted from the embedded
// art, with invisible controls laid over it and bound to the parameters. It
// is resizable at 3:4 between 360 x 480 and 1200 x 1600.
//
// It owns the controls (EditorControls), module auto-enable, the live
// elements it steps and paints (editor/live), the art and the layer cache,
// and the overlay windows; paint() is the ordered list of what is drawn and
// timerCallback() the ordered list of what each 16 ms tick does.
class LanternmothAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public Lanternmoth::PresetManager::Listener,
                                        public juce::Slider::Listener,
                                        private juce::Timer,
                                        public Lanternmoth::DialActivitySource
{
public:
    explicit LanternmothAudioProcessorEditor (LanternmothAudioProcessor& processor);
    ~LanternmothAudioProcessorEditor() override;

    // Clamps the width to 360..1200, keeps 3:4 and stores the width.
    void setEditorWidth (int width);

    // The right-click menu: "GUI Scale" and its sizes, the current one ticked.
    juce::PopupMenu makeGuiScaleMenu() const;

    // juce::Component
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }

    // PresetManager::Listener
    void presetListChanged() override;
    void currentPresetChanged() override;

    // Slider::Listener
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    // DialActivitySource: how lit a knob of this parameter is drawn.
    float dialActivity (const juce::String& parameterId) const override;

    // ---- Geometry -----------------------------------------------------------

    // A design rectangle in this editor's pixels, each value rounded on its own.
    juce::Rectangle<int> toEditorPixels (juce::Rectangle<float> designRect) const noexcept;

    // The pixel rectangle of a named entry of the main layout.
    juce::Rectangle<int> layoutPixels (const juce::String& name) const;

    // Where the design canvas lies in the editor (the whole editor at 3:4).
    const Lanternmoth::CanvasMapping& getCanvas() const noexcept { return canvas; }

    // ---- What tests and tools look at ---------------------------------------
    const Lanternmoth::LayoutStore& getMainLayout() const noexcept { return mainLayout; }
    const Lanternmoth::StaticLayerCache& getPaintCache() const noexcept { return paintCache; }
    Lanternmoth::EditorArt& getArt() noexcept { return art; }
    Lanternmoth::DesktopBridge& getDesktop() noexcept { return desktop; }
    Lanternmoth::SettingsOverlays& getSettingsOverlays() noexcept { return *settingsOverlays; }

    const Lanternmoth::VuMeter& getVuMeter() const noexcept { return vuMeter; }
    const Lanternmoth::CompressorGauge& getCompressorGauge() const noexcept { return compressorGauge; }
    const Lanternmoth::TapeReels& getTapeReels() const noexcept { return tapeReels; }
    const Lanternmoth::ValueReadout& getValueReadout() const noexcept { return valueReadout; }
    const Lanternmoth::HoverBar& getHoverBar() const noexcept { return hoverBar; }

    // The main layout in pixels for the canvas as it is now.
    Lanternmoth::LayoutPixels getLayoutPixels() const noexcept { return { mainLayout, canvas }; }

    // The control registered under a layout name (a knob's parameter ID, a
    // button's name, "eqRangeSlider", "magnitude", a module's "<name>_title",
    // a preset-bar button's name); null for none.
    juce::Component* findControl (const juce::String& name) const;

    // The value read-out text of a parameter's plain value: its formatter,
    // else the parameter's own text, else the number with two decimals.
    juce::String formatParameterValue (const juce::String& parameterId, float value) const;

    // Hooks of the preset bar, filled by the preset-bar code.
    std::function<void()> onPreviousPreset, onNextPreset, onPresetName, onSavePreset, onSettings;

    // Filled by the preset browser: a finished import's group, and the
    // preset manager's notifications.
    std::function<void (const juce::String& groupName)> onImportFinished;
    std::function<void()> onPresetListChanged, onCurrentPresetChanged;

    // The millisecond clock the timer animates with (the framework's
    // high-resolution counter); tests drive their own.
    std::function<double()> clock;

    // One timer step, as the timer runs it every 16 ms.
    void runTimerStep() { timerCallback(); }

    // Sees every area a timer step asks to repaint (the whole editor as its
    // bounds).
    std::function<void (juce::Rectangle<int>)> onTimerRepaint;

    static constexpr int timerIntervalMs = 16;
    static constexpr int artReleaseTicks = 1200;
    // Hidden ticks before an editor never painted lets go of its prefetched
    // art: a host shows the window some time after making the editor, and
    // the editor's timer may tick before that.
    static constexpr int prefetchReleaseTicks = 60;

private:
    // What a tick asks to repaint: everything, or the meters' own areas.
    struct Repaints
    {
        bool all = false, vu = false, gauge = false, reels = false;
    };

    // Construction
    void createSettingsOverlays();
    Lanternmoth::EditorControls::Actions makeControlActions();

    // Click actions
    void toggleBoolParameter (const juce::String& parameterId);
    void setParameterToValue (const juce::String& parameterId, float plainValue);
    void selectDriveMode (int index);
    void handleEqRangeChange();
    void handleEqThumbDrag (bool isMax, bool isDown);
    juce::RangedAudioParameter* grabbedEqCutoff() const;
    void showGuiScaleMenu();
    void askHostForSize (juce::Point<int> wanted);
    bool isSizeHeldByView() const;

    // Painting (in the picture's own coordinates)
    using Key = Lanternmoth::ParameterValueCache::Key;
    bool isBypassOn() const noexcept { return values.isOn (Key::bypass); }
    juce::uint32 getModuleEnableMask() const noexcept;
    Lanternmoth::PaintKey makePaintKey (const juce::Graphics& g) const;
    void drawStaticStack (juce::Graphics& g, bool bypassed, float magnitude) const;
    void drawModulePanel (juce::Graphics& g, Key enableKey, bool bypassed, float magnitude) const;
    void drawGlowMapped (juce::Graphics& g, const Lanternmoth::Art::Sprite& sprite, juce::Rectangle<float> reference,
                         const juce::String& targetKey) const;
    void drawRateButtonGlow (juce::Graphics& g, const Lanternmoth::EditorControls::RateButton* entry) const;
    void drawHoverGlows (juce::Graphics& g, bool bypassed) const;
    void drawUpdateBadge (juce::Graphics& g) const;
    void drawEqRange (juce::Graphics& g, bool bypassed) const;
    void drawMagnitudeHandle (juce::Graphics& g, float magnitude) const;
    void drawBoomSoloLed (juce::Graphics& g, bool bypassed) const;
    void drawDriveModeLight (juce::Graphics& g, bool bypassed, float magnitude) const;
    void drawRateGlows (juce::Graphics& g, bool bypassed) const;
    void drawPresetName (juce::Graphics& g) const;

    // The art tier for art loaded outside painting: the last paint's, else
    // the window's size on its display.
    float getCurrentArtTier() const;

    // Timer steps, in the order the timer runs them
    void timerCallback() override;
    void pollWorkers();
    void deliverPresetChange();
    void refreshKnobsWhenLedsChange();
    bool isEditorShowing();
    void releaseWhileHidden();
    void stepMeters (Repaints& repaints);
    void syncEqRange (Repaints& repaints);
    void trackHoverGlows (Repaints& repaints);
    void releaseIdleStackArt();
    void runFirstShowSwitches();
    void repaintWhatChanged (const Repaints& repaints);
    void fadeValueReadout();
    void timerRepaint (juce::Rectangle<int> area);

    // Writes "editor members destroyed" once everything declared after it
    // is gone, when the editor is closing.
    struct ClosingLine
    {
        const bool* closing = nullptr;
        ~ClosingLine();
    };

    LanternmothAudioProcessor& pluginProcessor;
    bool closing = false;
    ClosingLine closingLine { &closing };
    std::shared_ptr<Lanternmoth::DialLookAndFeel> dialLookAndFeel;
    const Lanternmoth::ParameterValueCache values { pluginProcessor.parameters };
    Lanternmoth::LayoutStore mainLayout;
    Lanternmoth::LayoutStore popupLayout;
    Lanternmoth::LayoutStore presetWindowLayout;
    Lanternmoth::EditorArt art;
    Lanternmoth::StaticLayerCache paintCache;
    Lanternmoth::DesktopBridge desktop;
    const bool artReleaseEnabled;
    Lanternmoth::CanvasMapping canvas;
    // The asks for an allowed size and the width shown, stored at close.
    Lanternmoth::HostSizeNegotiation hostSize;

    // The save popup, the preset browser and what the preset bar does.
    Lanternmoth::PresetOverlays presetOverlays { pluginProcessor.presetManager,
                                                 desktop,
                                                 *this,
                                                 art,
                                                 [this] { return getCurrentArtTier(); },
                                                 popupLayout,
                                                 presetWindowLayout };

    // The keyboard while the GUI Scale menu is open.
    Lanternmoth::OverlayKeyboard menuKeyboard { *this, Lanternmoth::OverlayKeyboard::Taking::whenAsked };
    bool firstShowDone = false;

    // What the timer last drew
    bool ledSnapshotBypassed = false;
    float ledSnapshotMagnitude = -1.0f;
    juce::uint32 ledSnapshotMask = 0;
    Lanternmoth::VuMeter vuMeter;
    Lanternmoth::CompressorGauge compressorGauge;

    // Overlay windows: hidden children, each kept on the picture.
    std::vector<juce::Component*> overlays;

    // The settings window, the update and crash-report prompts, the update
    // check and the crash-report sender.
    std::unique_ptr<Lanternmoth::SettingsOverlays> settingsOverlays;

    // Update badge
    bool updateAvailable = false;

    // Hover glows of the preset bar's buttons and the power button, in the
    // order EditorControls::getGlowingButtons gives them.
    std::array<bool, 6> glowing {};

    // Live art kept at the device's pixel size, so a repaint copies it.
    mutable Lanternmoth::PrescaledLayer eqFillLayer, boomSoloLayer;

    // Whether the window is minimised, as last asked (see isEditorShowing).
    static constexpr int minimisedCheckInterval = 8;
    int minimisedCheckTicks = 0;
    bool windowMinimised = false;
    int hiddenTicks = 0; // timer ticks this editor has found itself hidden, up to prefetchReleaseTicks

    Lanternmoth::TapeReels tapeReels;

    // Switches modules on when their parameters move (made with the controls).
    std::unique_ptr<Lanternmoth::ModuleAutoEnable> autoEnable;

    std::unique_ptr<Lanternmoth::EditorControls> controls;

    std::unordered_map<juce::String, std::function<juce::String (float)>> valueFormatters;
    Lanternmoth::HoverBar hoverBar;
    Lanternmoth::ValueReadout valueReadout { [this] (const juce::String& id, float value)
                                             { return formatParameterValue (id, value); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanternmothAudioProcessorEditor)
};

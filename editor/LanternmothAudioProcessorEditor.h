#pragma once

#include "editor/CanvasMapping.h"
#include "editor/DesktopBridge.h"
#include "editor/DialLookAndFeel.h"
#include "editor/EditorArt.h"
#include "editor/LayoutStore.h"
#include "editor/PrescaledLayer.h"
#include "editor/ReelFrameCache.h"
#include "editor/StaticLayerCache.h"
#include "engine/LanternmothAudioProcessor.h"
#include "overlays/PresetOverlays.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Lanternmoth
{
class EqRangeSlider;
class LedHitbox;
class ModeHit;
class InvisibleHit;
class InvisibleHitButton;
class SettingsOverlays;
} // namespace Lanternmoth

// The plug-in's window: an 1800 x 2400 design canvas painted from the embedded
// art, with invisible controls laid over it and bound to the parameters. It
// is resizable at 3:4 between 360 x 480 and 1200 x 1600.
class LanternmothAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public Lanternmoth::PresetManager::Listener,
                                        public juce::AudioProcessorValueTreeState::Listener,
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
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }

    // PresetManager::Listener
    void presetListChanged() override;
    void currentPresetChanged() override;

    // AudioProcessorValueTreeState::Listener (any thread)
    void parameterChanged (const juce::String& parameterId, float newValue) override;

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

    // What the timer animates (tests read them).
    float getVuLevel() const noexcept { return vuLevel; }
    float getGaugeDb() const noexcept { return gaugeDb; }
    int getReelFrame() const noexcept { return reelFrame; }
    const juce::String& getHoverText() const noexcept { return hoverText; }
    const juce::String& getReadoutText() const noexcept { return readoutText; }
    float getReadoutAlpha() const noexcept { return readoutAlpha; }
    bool isReadoutVisible() const noexcept { return readoutVisible; }
    juce::Rectangle<int> getVuRepaintArea() const;
    juce::Rectangle<int> getCompGaugeRepaintArea() const;
    juce::Rectangle<int> getReelsRepaintArea() const;

    static constexpr int timerIntervalMs = 16;
    static constexpr double reelStepMs = 33.0;
    static constexpr int artReleaseTicks = 1200;

private:
    struct ControlEntry
    {
        std::unique_ptr<juce::Component> component;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachment;
        std::unique_ptr<juce::SliderParameterAttachment> parameterAttachment;
        juce::String name;
    };

    struct ModeHitEntry
    {
        std::unique_ptr<Lanternmoth::ModeHit> component;
        juce::String name;
        int mode = 0;
    };

    struct RateButtonEntry
    {
        std::unique_ptr<Lanternmoth::InvisibleHitButton> component;
        juce::String name;
        juce::String parameterId;
        float value = 0.0f;
        juce::Rectangle<int> glowSource;
    };

    struct ModuleEntry
    {
        const char* enableId; // an ID constant: rawValue keys on its address
        juce::String hoverName;
        const Lanternmoth::Art::Sprite* onSprite = nullptr;
        const Lanternmoth::Art::Sprite* offSprite = nullptr;
        std::vector<juce::String> parameterIds;
        std::unique_ptr<Lanternmoth::InvisibleHit> component;
    };

    // Construction steps
    void addKnob (const juce::String& parameterId, juce::Rectangle<float> rect, const juce::String& tooltip);
    void addAndLayout (juce::Component& component, juce::Rectangle<float> rect);
    void addModuleHit (const char* enableId, const juce::String& name, juce::Rectangle<float> rect,
                       const Lanternmoth::Art::Sprite* onSprite, const Lanternmoth::Art::Sprite* offSprite,
                       std::vector<juce::String> parameterIds);
    void addRateButton (const juce::String& name, const juce::String& parameterId, float value,
                        juce::Rectangle<float> rect, juce::Rectangle<int> glowSource);
    void createControls();
    void createPresetBar();
    void registerMouseListeners();
    void registerParameterListeners();
    void applyGlowLayout();
    void createSettingsOverlays();

    // Click actions
    void toggleBoolParameter (const juce::String& parameterId);
    void setParameterToValue (const juce::String& parameterId, float plainValue);
    void selectDriveMode (int index);
    void handleEqRangeChange();
    void handleEqThumbDrag (bool isMax, bool isDown);
    void showGuiScaleMenu();
    void askHostForAllowedSize();
    void applyAutoEnable();
    void pollImport();

    // Hover and read-out
    juce::String hoverKeyOf (const juce::Component* component) const;
    juce::Rectangle<int> getHoverBarArea() const;
    juce::Rectangle<int> getReadoutBubble() const;

    // Painting (in the picture's own coordinates)
    juce::Rectangle<int> picturePixels (const juce::String& name) const;
    float rawValue (const char* parameterId) const noexcept;
    // Each ID constant's value, found once: the framework's lookup builds a
    // string and searches a map, which the timer and the paints would
    // otherwise do dozens of times a frame. Keyed by the constant's address,
    // so rawValue takes the ID constants only. Message thread only.
    mutable std::unordered_map<const char*, std::atomic<float>*> rawValueSlots;
    bool isOn (const char* parameterId) const noexcept;
    bool isBypassOn() const noexcept;
    juce::uint32 getModuleEnableMask() const noexcept;
    Lanternmoth::PaintKey makePaintKey (const juce::Graphics& g) const;
    void drawStaticStack (juce::Graphics& g, bool bypassed, float magnitude) const;
    void drawModulePanel (juce::Graphics& g, const char* enableId, bool bypassed, float magnitude) const;
    void drawGlowMapped (juce::Graphics& g, const Lanternmoth::Art::Sprite& sprite, juce::Rectangle<float> reference,
                         const juce::String& targetKey) const;
    void drawRateButtonGlow (juce::Graphics& g, const RateButtonEntry* entry) const;
    void drawHoverGlows (juce::Graphics& g, bool bypassed) const;
    void drawUpdateBadge (juce::Graphics& g) const;
    void drawEqRange (juce::Graphics& g, bool bypassed) const;
    void drawMagnitudeHandle (juce::Graphics& g, float magnitude) const;
    void drawBoomSoloLed (juce::Graphics& g, bool bypassed) const;
    void drawTapeReels (juce::Graphics& g, bool bypassed);
    void drawDriveModeLight (juce::Graphics& g, bool bypassed, float magnitude) const;
    void drawVuNeedle (juce::Graphics& g) const;
    void drawVuPeakLight (juce::Graphics& g) const;
    void drawRateGlows (juce::Graphics& g, bool bypassed) const;
    void drawCompGauge (juce::Graphics& g, bool bypassed) const;
    void drawPresetName (juce::Graphics& g) const;
    void drawHoverBar (juce::Graphics& g) const;

    struct VuGeometry
    {
        juce::Point<float> pivot, rest, peak;
        float restAngle = 0.0f, peakAngle = 0.0f, length = 0.0f;
    };
    VuGeometry getVuGeometry() const;

    // The art tier for art loaded outside painting: the last paint's, else
    // the window's size on its display.
    float getCurrentArtTier() const;

    // Timer
    void timerCallback() override;
    bool isEditorShowing();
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
    Lanternmoth::LayoutStore mainLayout;
    Lanternmoth::LayoutStore popupLayout;
    Lanternmoth::LayoutStore presetWindowLayout;
    Lanternmoth::EditorArt art;
    Lanternmoth::StaticLayerCache paintCache;
    Lanternmoth::DesktopBridge desktop;
    const bool artReleaseEnabled;
    Lanternmoth::CanvasMapping canvas;
    // The last size a host gave that was not allowed, and for which the
    // allowed size was asked.
    juce::Point<int> sizeAskedFrom;

    // The save popup, the preset browser and what the preset bar does.
    Lanternmoth::PresetOverlays presetOverlays { pluginProcessor.presetManager,
                                                 desktop,
                                                 *this,
                                                 art,
                                                 [this] { return getCurrentArtTier(); },
                                                 popupLayout,
                                                 presetWindowLayout };
    bool firstShowDone = false;

    // What the timer last drew
    bool ledSnapshotBypassed = false;
    float ledSnapshotMagnitude = -1.0f;
    juce::uint32 ledSnapshotMask = 0;
    float vuLevel = 0.0f;
    float gaugeDb = 0.0f;

    std::vector<std::unique_ptr<juce::Component>> anchors;

    // Overlay windows (hidden children covering the editor when shown).
    std::vector<juce::Component*> overlays;

    // The settings window, the update and crash-report prompts, the update
    // check and the crash-report sender.
    std::unique_ptr<Lanternmoth::SettingsOverlays> settingsOverlays;

    // Update badge
    bool updateAvailable = false;

    // Hover glows
    bool settingsHover = false, prevHover = false, nextHover = false, saveHover = false, presetNameHover = false,
         powerHover = false;

    Lanternmoth::LedHitbox* powerButton = nullptr;

    // Live art kept at the device's pixel size, so a repaint copies it.
    mutable Lanternmoth::PrescaledLayer eqFillLayer, boomSoloLayer, reelsLayer;

    // Whether the window is minimised, as last asked (see isEditorShowing).
    static constexpr int minimisedCheckInterval = 8;
    int minimisedCheckTicks = 0;
    bool windowMinimised = false;

    // Tape reels
    Lanternmoth::ReelFrameCache reelFrames { Lanternmoth::Art::reelFrameCount };
    juce::Image reelCurrentImage, reelNextImage;
    int reelFrame = 0;
    double reelLastMs = 0.0;

    std::vector<RateButtonEntry> rateButtons;
    std::vector<ModuleEntry> modules;

    std::vector<juce::String> watchedParameterIds;
    std::atomic<bool> editorIsChanging { false };
    std::atomic<juce::uint32> touchedModules { 0 };
    std::atomic<bool> clearBypassPending { false };
    std::atomic<bool> autoEnablePending { false };
    std::atomic<bool> ready { false };

    std::vector<ControlEntry> knobs;
    std::vector<ControlEntry> buttons;
    std::vector<ControlEntry> eqSliders;
    std::vector<ModeHitEntry> modeHits;
    Lanternmoth::EqRangeSlider* eqRangeSlider = nullptr;
    juce::Slider* magnitudeSlider = nullptr;

    juce::TextButton settingsButton, prevPresetButton, presetNameButton, nextPresetButton, savePresetButton;

    std::unordered_map<juce::String, juce::String> hoverDescriptions;
    std::unordered_map<juce::String, std::function<juce::String (float)>> valueFormatters;
    std::unordered_map<const juce::Component*, juce::String> hoverNames;
    juce::String hoverText { "Hover any control to see what it does" };
    juce::String hoverKey;

    // Value read-out
    juce::Slider* readoutSlider = nullptr;
    juce::String readoutParamId, readoutText;
    float readoutAlpha = 0.0f;
    bool readoutDragging = false, readoutVisible = false, readoutIsEqThumb = false;
    double readoutClockMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanternmothAudioProcessorEditor)
};

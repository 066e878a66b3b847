#pragma once

// The main window's controls: each one made, bound to its parameter,
// registered in the main layout under its name (MainLayout.h says where each
// sits, and the art is drawn from the same table), placed at the canvas's
// pixels, found by name, and listened to by the editor. Adding a control
// touches only the layout table and this class.

#include "editor/EditorArt.h"
#include "editor/LayoutPixels.h"
#include "editor/LayoutStore.h"
#include "editor/ParameterValueCache.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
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

class EditorControls
{
public:
    // What the controls ask of the editor.
    struct Actions
    {
        std::function<void (const char* enableId)> toggleModule;
        std::function<void (const juce::String& parameterId, float plainValue)> setParameter;
        std::function<void (int mode)> selectDriveMode;
        std::function<void()> eqRangeChanged;
        std::function<void (bool isMax, bool isDown)> eqThumbDrag;
        std::function<void()> magnitudeChanged;
        std::function<bool()> isBypassed; // the EQ switches draw unlit
        // The preset bar's hooks, in the bar's order (settings, previous,
        // name, next, save): a copy of each runs, so a hook may replace itself.
        std::array<std::function<void()>*, 5> presetBarHooks {};
    };

    struct RateButton
    {
        std::unique_ptr<InvisibleHitButton> component;
        juce::String name, parameterId;
        float value = 0.0f;
        juce::Rectangle<int> glowSource; // in buttons_glow_png's pixels
    };

    struct Module
    {
        ParameterValueCache::Key enableKey;
        const char* enableId;
        juce::String hoverName;
        const Art::Sprite* onSprite = nullptr;
        const Art::Sprite* offSprite = nullptr;
        std::unique_ptr<InvisibleHit> component;
    };

    EditorControls (juce::Component& editor, juce::AudioProcessorValueTreeState& parameters, LayoutStore& mainLayout,
                    const EditorArt& art, Actions actions);
    ~EditorControls();

    // The editor hears every control's mouse events (hover), and the knobs'
    // and the EQ's drags (read-out).
    void addListeners (juce::MouseListener& mouse, juce::Slider::Listener& sliders);

    // Where each rate key's glow comes from, as "glow_layout.json" says.
    void applyGlowOverrides (const std::map<juce::String, juce::Rectangle<int>>& overrides);

    // At the canvas's pixels (resized).
    void place (const LayoutPixels& pixels);

    // The control registered under a layout name; null for none.
    juce::Component* find (const juce::String& name) const;

    // The hover key of a control: its name, else the name it was registered
    // under.
    juce::String hoverKeyOf (const juce::Component* component) const;

    void repaintKnobs();
    void setPresetName (const juce::String& name);

    EqRangeSlider* getEqRange() const noexcept { return eqRange; }
    juce::Slider* getMagnitude() const noexcept { return magnitude; }
    // The preset bar's buttons and the power button: their glows follow the
    // pointer.
    std::array<const juce::Button*, 6> getGlowingButtons() const noexcept;

    const std::vector<RateButton>& getRateButtons() const noexcept { return rateButtons; }
    const std::vector<Module>& getModules() const noexcept { return modules; }

private:
    struct Control
    {
        std::unique_ptr<juce::Component> component;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachment;
        std::unique_ptr<juce::SliderParameterAttachment> parameterAttachment;
        juce::String name;
    };

    struct ModeHitEntry
    {
        std::unique_ptr<ModeHit> component;
        juce::String name;
    };

    void addKnob (const char* parameterId, juce::Rectangle<float> rect, const juce::String& tooltip);
    void addAndLayout (juce::Component& component, juce::Rectangle<float> rect);
    void addToggles();
    void addEqRange();
    void addMagnitude();
    void addModules();
    void addPresetBar();

    // Every control with the layout name it is placed and hovered by, in the
    // layout table's order (the EQ range slider, placed on its own, aside).
    template <typename Visit>
    void forEachNamedControl (Visit&& visit);

    juce::Component& editor;
    juce::AudioProcessorValueTreeState& parameters;
    LayoutStore& layout;
    const EditorArt& art;
    Actions actions;

    std::vector<std::unique_ptr<juce::Component>> anchors;
    std::vector<RateButton> rateButtons;
    std::vector<Module> modules;
    std::vector<Control> knobs, buttons, eqSliders;
    std::vector<ModeHitEntry> modeHits;
    EqRangeSlider* eqRange = nullptr;
    juce::Slider* magnitude = nullptr;
    LedHitbox* power = nullptr;
    std::array<juce::TextButton, 5> presetBar; // settings, previous, name, next, save
    std::unordered_map<const juce::Component*, juce::String> hoverNames;
};
} // namespace Lanternmoth

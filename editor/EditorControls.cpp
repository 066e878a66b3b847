/*
 * Builds the editor's controls, adds each to the editor and registers it in the layout store under
 * a name with its design rectangle; anchors are registered in the store but not added to the
 * editor here. The constructor builds every group in a fixed order and routes clicks and value
 * changes to the supplied Actions. addListeners is called afterwards to hook a mouse listener and
 * a slider listener onto the controls, and place sets their bounds from LayoutPixels by looking
 * each one up by name. forEachNamedControl is the one walk over the named groups that focus,
 * listeners and placement share.
 */
#include "editor/EditorControls.h"

#include "editor/ArtCatalogue.h"
#include "editor/DialLookAndFeel.h"
#include "editor/MainLayout.h"
#include "editor/widgets/EqRangeSlider.h"
#include "editor/widgets/InvisibleHit.h"
#include "editor/widgets/InvisibleHitButton.h"
#include "editor/widgets/InvisibleSlider.h"
#include "editor/widgets/LedHitbox.h"
#include "editor/widgets/ModeHit.h"
#include "editor/widgets/SwitchButton.h"
#include "engine/ParameterIDs.h"

namespace Lanternmoth
{
namespace
{
namespace ID = ParameterIDs;
namespace Layout = MainLayout;

juce::Rectangle<float> toRect (const Layout::DesignRect& r) { return { r.x, r.y, r.w, r.h }; }
} // namespace

// Each group's components are owned by the vectors and arrays filled here, so the layout store and
// the editor only hold raw pointers to them.
EditorControls::EditorControls (juce::Component& editorToUse, juce::AudioProcessorValueTreeState& parametersToUse,
                                LayoutStore& mainLayout, const EditorArt& artToUse, Actions actionsToUse)
    : editor (editorToUse)
    , parameters (parametersToUse)
    , layout (mainLayout)
    , art (artToUse)
    , actions (std::move (actionsToUse))
{
    for (const auto& knob : Layout::knobs)
        addKnob (knob.id, toRect (knob.rect), knob.tooltip);

    for (const auto& mode : Layout::driveModes)
    {
        ModeHitEntry entry;
        entry.component = std::make_unique<ModeHit> (mode.name, mode.mode);
        entry.name = mode.name;
        const int index = mode.mode;
        // The mode number is captured by value, so the click still works after the entry is moved
        // into modeHits.
        entry.component->onClick = [this, index] { actions.selectDriveMode (index); };
        addAndLayout (*entry.component, toRect (mode.rect));
        modeHits.push_back (std::move (entry));
    }

    // Invisible anchors: where the editor draws lights, meters and pills.
    auto addAnchor = [this] (const char* name, const Layout::DesignRect& rect)
    {
        // Anchors are never visited by forEachNamedControl, so place does not set their bounds;
        // they exist only as named rectangles in the layout store.
        auto anchor = std::make_unique<juce::Component> (name);
        layout.add (name, anchor.get(), toRect (rect));
        anchors.push_back (std::move (anchor));
    };
    for (const auto& mode : Layout::driveModes)
        addAnchor (mode.lightName, mode.light);
    for (const auto* anchor : Layout::anchors)
        addAnchor (anchor->name, anchor->rect);

    addToggles();
    addEqRange();
    addMagnitude();

    for (const auto& rate : Layout::rateButtons)
    {
        RateButton entry;
        entry.component = std::make_unique<InvisibleHitButton> (rate.name);
        entry.name = rate.name;
        entry.parameterId = rate.parameterId;
        entry.value = rate.value;
        entry.glowSource = { rate.glowX, rate.glowY, rate.glowW, rate.glowH };
        // The parameter ID and value are captured by value because entry is moved into rateButtons
        // right after.
        entry.component->onClick = [this, id = entry.parameterId, value = rate.value]
        { actions.setParameter (id, value); };
        editor.addAndMakeVisible (*entry.component);
        layout.add (rate.name, entry.component.get(), toRect (rate.rect));
        rateButtons.push_back (std::move (entry));
    }

    addModules();
    addPresetBar();

    // The controls use no keys: a click on one leaves the keyboard with the
    // host.
    forEachNamedControl ([] (juce::Component* component, const juce::String&)
                         { component->setWantsKeyboardFocus (false); });
}

EditorControls::~EditorControls() = default;

void EditorControls::addKnob (const char* parameterId, juce::Rectangle<float> rect, const juce::String& tooltip)
{
    // If getLiveInstance returns null, the knob uses the default look-and-feel.
    auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider->setTooltip (tooltip);
    slider->setName (parameterId);
    slider->setLookAndFeel (DialLookAndFeel::getLiveInstance());
    slider->setBufferedToImage (true);

    Control entry;
    // The attachment is stored in the same entry as the slider, so both live and die together with
    // the knob.
    entry.sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        parameters, parameterId, *slider);
    editor.addAndMakeVisible (*slider);
    layout.add (parameterId, slider.get(), rect);
    entry.name = parameterId;
    entry.component = std::move (slider);
    knobs.push_back (std::move (entry));
}

void EditorControls::addAndLayout (juce::Component& component, juce::Rectangle<float> rect)
{
    editor.addAndMakeVisible (component);
    auto name = component.getName();
    // An unnamed component gets a key made from its address in hex, such as "hit_7f3a10", which is
    // unique while it lives, so the layout store never sees two entries with an empty name.
    if (name.isEmpty())
        name = "hit_" + juce::String::toHexString ((juce::pointer_sized_int) &component);
    layout.add (name, &component, rect);
}

void EditorControls::addToggles()
{
    // Returns the raw button so a caller can keep a typed pointer after ownership has moved into
    // buttons.
    auto addToggle = [this] (std::unique_ptr<juce::Button> button, const Layout::Toggle& toggle)
    {
        button->setTooltip (toggle.tooltip);
        Control entry;
        entry.buttonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            parameters, toggle.parameterId, *button);
        editor.addAndMakeVisible (*button);
        layout.add (toggle.name, button.get(), toRect (toggle.rect));
        entry.name = toggle.name;
        auto* raw = button.get();
        entry.component = std::move (button);
        buttons.push_back (std::move (entry));
        return raw;
    };

    // The switches call this themselves whenever they need to know, so they follow the bypass
    // state without being told.
    const auto disabled = [this] { return actions.isBypassed(); };
    addToggle (std::make_unique<SwitchButton> (art.switchImage, art.switchOffImage, disabled), Layout::eqLowMode);
    addToggle (std::make_unique<SwitchButton> (art.switchImage, art.switchOffImage, disabled), Layout::eqHighMode);
    addToggle (std::make_unique<LedHitbox>(), Layout::boomSolo);
    power = static_cast<LedHitbox*> (addToggle (std::make_unique<LedHitbox>(), Layout::power));
}

void EditorControls::addEqRange()
{
    auto slider = std::make_unique<EqRangeSlider>();
    // The parameter's own range, so the pointer and the painted thumbs agree
    // on where a frequency lies.
    const auto range = parameters.getParameterRange (ID::eqHpfFreq);
    // The range has no step (interval 0) and copies the parameter's skew.
    slider->setNormalisableRange ({ (double) range.start, (double) range.end, 0.0, (double) range.skew });
    const auto raw = [this] (const char* id)
    {
        const auto* value = parameters.getRawParameterValue (id);
        // A parameter the state does not know starts at 0.
        return value != nullptr ? value->load() : 0.0f;
    };
    slider->showCutoffs (raw (ID::eqHpfFreq), raw (ID::eqLpfFreq), 0.0);
    slider->onValueChange = [this] { actions.eqRangeChanged(); };
    slider->onThumbDrag = [this] (bool isMax, bool isDown) { actions.eqThumbDrag (isMax, isDown); };
    editor.addAndMakeVisible (*slider);
    layout.add (Layout::eqRange.name, slider.get(), toRect (Layout::eqRange.rect));
    eqRange = slider.get();
    Control entry;
    entry.name = Layout::eqRange.name;
    entry.component = std::move (slider);
    eqSliders.push_back (std::move (entry));
}

void EditorControls::addMagnitude()
{
    auto slider = std::make_unique<InvisibleSlider>();
    slider->onValueChange = [this] { actions.magnitudeChanged(); };
    Control entry;
    // When the parameter is missing, the slider is still shown and reports changes, but nothing
    // ties it to the state.
    if (auto* parameter = parameters.getParameter (ID::magnitude))
        entry.parameterAttachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, *slider, nullptr);
    editor.addAndMakeVisible (*slider);
    layout.add (Layout::magnitude.name, slider.get(), toRect (Layout::magnitude.rect));
    // Magnitude is kept with the knobs so repaintKnobs and the shared walk include it;
    // addListeners leaves it out of the slider listener.
    magnitude = slider.get();
    entry.name = Layout::magnitude.name;
    entry.component = std::move (slider);
    knobs.push_back (std::move (entry));
}

void EditorControls::addModules()
{
    const Art::Sprite* onSprites[] { &art.driveOnSprite, &art.tapeOnSprite, &art.boomOnSprite, &art.resamplerOnSprite,
                                     &art.compressorOnSprite };
    const Art::Sprite* offSprites[] { &art.driveOffSprite, &art.tapeOffSprite, &art.boomOffSprite,
                                      &art.resamplerOffSprite, &art.compressorOffSprite };
    // Only the on list is checked against the module count; the off list has to be kept the same
    // length by hand.
    static_assert (std::size (onSprites) == Layout::numModules);

    for (size_t i = 0; i < Layout::numModules; ++i)
    {
        const auto& module = Layout::modules[i];
        const auto enableId = module.enableId;
        // keyOf is dereferenced without a check, so every module's enable ID must have a cache
        // key.
        Module entry { *ParameterValueCache::keyOf (enableId),
                       enableId,
                       juce::String (module.name) + "_title",
                       onSprites[i],
                       offSprites[i],
                       nullptr };
        entry.component = std::make_unique<InvisibleHit> (entry.hoverName);
        entry.component->onClick = [this, enableId] { actions.toggleModule (enableId); };
        editor.addAndMakeVisible (*entry.component);
        layout.add (entry.hoverName, entry.component.get(), toRect (module.rect));
        modules.push_back (std::move (entry));
    }
}

void EditorControls::addPresetBar()
{
    // Layout::presetBar is indexed with this array's size, so it must hold at least as many specs.
    for (size_t i = 0; i < presetBar.size(); ++i)
    {
        auto& button = presetBar[i];
        const auto& spec = *Layout::presetBar[i];
        // Button text starts empty; only the name slot (index 2) later gets text through
        // setPresetName.
        button.setButtonText ({});
        LedHitbox::makeTransparent (button);
        button.setName (spec.name);
        if (spec.tooltip != nullptr)
            button.setTooltip (spec.tooltip);
        auto* hook = actions.presetBarHooks[i];
        // A copy runs, so the hook may replace itself.
        button.onClick = [hook]
        {
            // A null hook or an empty function makes the click do nothing.
            if (hook != nullptr)
                if (auto action = *hook)
                    action();
        };
        addAndLayout (button, toRect (spec.rect));
    }
}

// Modules are visited under their hover name and preset bar buttons under their component name;
// the other groups use the name stored in their entry.
template <typename Visit>
void EditorControls::forEachNamedControl (Visit&& visit)
{
    for (auto& entry : knobs)
        visit (entry.component.get(), entry.name);
    for (auto& entry : buttons)
        visit (entry.component.get(), entry.name);
    for (auto& entry : eqSliders)
        visit (entry.component.get(), entry.name);
    for (auto& entry : rateButtons)
        visit (entry.component.get(), entry.name);
    for (auto& entry : modeHits)
        visit (entry.component.get(), entry.name);
    for (auto& entry : modules)
        visit (entry.component.get(), entry.hoverName);
    for (auto& button : presetBar)
        visit (&button, button.getName());
}

void EditorControls::addListeners (juce::MouseListener& mouse, juce::Slider::Listener& sliders)
{
    // eqRange is always set by the constructor, so it is not null here.
    eqRange->addListener (&sliders);

    forEachNamedControl (
        [this, &mouse] (juce::Component* component, const juce::String& name)
        {
            component->addMouseListener (&mouse, false);
            // Only non-empty names go into hoverNames, which hoverKeyOf consults when a component
            // has no name of its own.
            if (name.isNotEmpty())
                hoverNames[component] = name;
        });

    // The cast holds because every knob other than magnitude is made as a juce::Slider in addKnob.
    for (auto& entry : knobs)
        if (entry.component.get() != magnitude)
            static_cast<juce::Slider*> (entry.component.get())->addListener (&sliders);
}

void EditorControls::applyGlowOverrides (const std::map<juce::String, juce::Rectangle<int>>& overrides)
{
    // Only rate buttons take overrides; a name with no override keeps the glow rectangle from the
    // layout.
    for (auto& entry : rateButtons)
        if (const auto found = overrides.find (entry.name); found != overrides.end())
            entry.glowSource = found->second;
}

void EditorControls::place (const LayoutPixels& pixels)
{
    forEachNamedControl (
        [&pixels] (juce::Component* component, const juce::String& name)
        {
            // Anchors are not included in this walk, so they keep whatever bounds they already
            // had.
            if (component != nullptr)
                component->setBounds (pixels.inEditor (name));
        });

    // The EQ's thumbs travel over exactly its rectangle; its grab area reaches
    // half a handle further on each side.
    if (eqRange != nullptr)
    {
        const auto r = pixels.inEditor (Layout::eqRange.name);
        const float sx = pixels.canvas.getScaleX();
        const int lowPx = juce::roundToInt (pixels.designRect (Layout::eqLowOffset.name).getWidth() * sx);
        const int highPx = juce::roundToInt (pixels.designRect (Layout::eqHighOffset.name).getWidth() * sx);
        // Half of each offset anchor's width becomes an inset: a low anchor 30 pixels wide gives
        // left 15, and a high one 24 wide gives right 12, so a range at (100, 50, 400, 20) is
        // given bounds (85, 50, 427, 20).
        const int left = juce::jmax (0, lowPx / 2);
        const int right = juce::jmax (0, highPx / 2);
        eqRange->setInsets (left, right);
        eqRange->setBounds (r.getX() - left, r.getY(), r.getWidth() + left + right, r.getHeight());
        // What takes hold of a thumb is its handle's cap, as the editor draws
        // the handle's image across the offset anchor's width.
        const auto* handleImage = Art::findResourceInfo ("eqhandle_png");
        // The share of the handle image taken by the cap and its outline; the handle resource is
        // dereferenced without a check, so it must be in the catalogue.
        const float capShare = (Art::eqHandleCapWidth + Art::eqHandleOutline) / (float) handleImage->width;
        // The grab widths are measured in picture pixels, from each anchor's width scaled by that
        // share.
        eqRange->setHandleWidths ((float) pixels.inPicture (Layout::eqLowOffset.name).getWidth() * capShare,
                                  (float) pixels.inPicture (Layout::eqHighOffset.name).getWidth() * capShare);
    }
}

juce::Component* EditorControls::find (const juce::String& name) const
{
    // A linear search of the layout entries that returns the first name match, anchors included,
    // or null when nothing has that name.
    for (const auto& entry : layout.getEntries())
        if (entry.name == name)
            return entry.component;
    return nullptr;
}

juce::String EditorControls::hoverKeyOf (const juce::Component* component) const
{
    if (component == nullptr)
        return {};
    // A component's own name takes precedence over the name recorded in addListeners.
    if (component->getName().isNotEmpty())
        return component->getName();
    if (const auto found = hoverNames.find (component); found != hoverNames.end())
        return found->second;
    return {};
}

void EditorControls::repaintKnobs()
{
    // Magnitude is included, since it is stored with the knobs.
    for (auto& entry : knobs)
        entry.component->repaint();
}

void EditorControls::setPresetName (const juce::String& name) { presetBar[2].setButtonText (name); }

std::array<const juce::Button*, 6> EditorControls::getGlowingButtons() const noexcept
{
    // The five preset bar buttons in order, then the power toggle, which addToggles always sets.
    return { &presetBar[0], &presetBar[1], &presetBar[2], &presetBar[3], &presetBar[4], power };
}
} // namespace Lanternmoth

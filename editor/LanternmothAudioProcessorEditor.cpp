#include "editor/LanternmothAudioProcessorEditor.h"

#include "editor/CanvasMapping.h"
#include "editor/EditorSwitches.h"
#include "editor/GlowLayout.h"
#include "editor/GuiPrefs.h"
#include "editor/HoverText.h"
#include "editor/MainLayout.h"
#include "editor/Palette.h"
#include "editor/widgets/EqRangeSlider.h"
#include "editor/widgets/InvisibleHit.h"
#include "editor/widgets/InvisibleHitButton.h"
#include "editor/widgets/InvisibleSlider.h"
#include "editor/widgets/LedHitbox.h"
#include "editor/widgets/ModeHit.h"
#include "editor/widgets/SwitchButton.h"
#include "engine/ParameterIDs.h"
#include "overlays/SettingsOverlays.h"
#include "services/ActivityLog.h"

#include <cmath>
#include <cstring>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;
namespace Layout = Lanternmoth::MainLayout;
using Lanternmoth::Diagnostics::ActivityLog;

constexpr float designWidth = Layout::canvasWidth;
constexpr float designHeight = Layout::canvasHeight;
static_assert (designWidth == Lanternmoth::CanvasMapping::canvasWidth
               && designHeight == Lanternmoth::CanvasMapping::canvasHeight);

juce::Rectangle<float> toRect (const Layout::DesignRect& r) { return { r.x, r.y, r.w, r.h }; }

// The watched globals of module auto-enable, built once per process.
const std::vector<juce::String>& getGlobalParameterIds()
{
    static const std::vector<juce::String> ids { ID::inputGain, ID::outputGain, ID::masterDryWet, ID::magnitude,
                                                 ID::eqHpfFreq, ID::eqLpfFreq,  ID::eqLowMode,    ID::eqHighMode };
    return ids;
}

juce::Font boldDefaultFont (float height) { return juce::Font (height, juce::Font::bold); }

// Physical pixels per logical pixel on the main display, where a host most
// likely shows a new window.
float primaryDisplayScale()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr && display->scale > 0.0 ? (float) display->scale : 1.0f;
}

// Whether an element drawn inside this area (with a pixel for smoothing)
// touches what is being repainted: the meters' small repaints then skip the
// rest of the live elements instead of clipping each one away.
bool touchesRepaint (const juce::Graphics& g, juce::Rectangle<float> area)
{
    return g.clipRegionIntersects (area.getSmallestIntegerContainer().expanded (1));
}

juce::Colour withAlphaByte (juce::uint32 argb, float alpha)
{
    const auto byte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);
    return juce::Colour (argb).withAlpha ((juce::uint8) byte);
}
} // namespace

//==============================================================================
LanternmothAudioProcessorEditor::LanternmothAudioProcessorEditor (LanternmothAudioProcessor& p)
    : juce::AudioProcessorEditor (&p)
    , clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
    , pluginProcessor (p)
    , mainLayout ("layout.json", designWidth, designHeight)
    , popupLayout ("save-popup-layout.json", 300.0f, 162.0f)
    , presetWindowLayout ("preset-window-layout.json", 1800.0f, 1355.0f)
    , paintCache (! Lanternmoth::EditorSwitches::noPaintCache(), Lanternmoth::EditorSwitches::paintCacheBudgetBytes())
    , artReleaseEnabled (! Lanternmoth::EditorSwitches::noArtRelease())
{
    dialLookAndFeel = Lanternmoth::DialLookAndFeel::getShared (art.dialImage, art.offKnobImage);
    setLookAndFeel (dialLookAndFeel.get());

    pluginProcessor.presetManager.addListener (this);

    createControls();
    registerParameterListeners();
    createPresetBar();
    presetOverlays.addOverlaysTo (overlays);
    onPreviousPreset = [this] { presetOverlays.previousPreset(); };
    onNextPreset = [this] { presetOverlays.nextPreset(); };
    onPresetName = [this] { presetOverlays.openPresetWindow(); };
    onSavePreset = [this] { presetOverlays.saveCurrentPreset(); };
    onImportFinished = [this] (const juce::String& group) { presetOverlays.importFinished (group); };
    onPresetListChanged = [this] { presetOverlays.presetListChanged(); };
    onCurrentPresetChanged = [this] { presetOverlays.currentPresetChanged(); };

    mainLayout.load();
    applyGlowLayout();

    popupLayout.add ("popup_nameField", nullptr, Lanternmoth::PresetSavePopup::defaultNameField);
    popupLayout.add ("popup_saveBtn", nullptr, Lanternmoth::PresetSavePopup::defaultSaveButton);
    popupLayout.add ("popup_cancelBtn", nullptr, Lanternmoth::PresetSavePopup::defaultCancelButton);
    popupLayout.load();
    presetWindowLayout.load();

    createSettingsOverlays();

    hoverDescriptions = Lanternmoth::HoverText::makeDescriptions();
    valueFormatters = Lanternmoth::HoverText::makeValueFormatters();

    registerMouseListeners();

    // Every pixel is painted (the background, or black without it), so
    // nothing behind the editor needs painting first.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setResizable (true, true);
    setResizeLimits (Lanternmoth::GuiPrefs::minWidth, Lanternmoth::GuiPrefs::minHeight, Lanternmoth::GuiPrefs::maxWidth,
                     Lanternmoth::GuiPrefs::maxHeight);
    if (auto* sizeRule = getConstrainer())
        sizeRule->setFixedAspectRatio (0.75);

    const auto size = Lanternmoth::GuiPrefs::computeInitialSize (Lanternmoth::GuiPrefs::findPrimaryWorkArea(),
                                                                 Lanternmoth::GuiPrefs::loadWidth());
    setSize (size.x, size.y);
    // The art the first paint needs, decoded while the host makes and shows
    // the window.
    art.prefetch (Lanternmoth::EditorArt::computeArtTier (size.x, primaryDisplayScale()));

    startTimer (timerIntervalMs);
    settingsOverlays->startUpdateCheck (false);

    ActivityLog::getInstance().writeLine ("editor opened  " + juce::String (getWidth()) + "x"
                                          + juce::String (getHeight()));
    ready.store (true);
}

LanternmothAudioProcessorEditor::~LanternmothAudioProcessorEditor()
{
    ready.store (false);
    closing = true;

    auto& log = ActivityLog::getInstance();
    log.drainBreadcrumbs();
    log.writeLine ("editor closing");

    pluginProcessor.presetManager.cancelImport();
    Lanternmoth::GuiPrefs::saveWidth (Lanternmoth::GuiPrefs::nearestAllowedSize (getWidth(), getHeight()).x);
    stopTimer();

    // The update check and a crash-report upload stop, or go to the keeper.
    settingsOverlays->cancelBackgroundWork();
    stopTimer();
    setLookAndFeel (nullptr);

    pluginProcessor.presetManager.removeListener (this);
    for (const auto& id : watchedParameterIds)
        pluginProcessor.parameters.removeParameterListener (id, this);
}

LanternmothAudioProcessorEditor::ClosingLine::~ClosingLine()
{
    if (closing != nullptr && *closing)
        ActivityLog::getInstance().writeLine ("editor members destroyed");
}

//==============================================================================
// Construction

void LanternmothAudioProcessorEditor::createControls()
{
    for (const auto& knob : Layout::knobs)
        addKnob (knob.id, toRect (knob.rect), knob.tooltip);

    for (const auto& mode : Layout::driveModes)
    {
        ModeHitEntry entry;
        entry.component = std::make_unique<Lanternmoth::ModeHit> (mode.name, mode.mode);
        entry.name = mode.name;
        entry.mode = mode.mode;
        const int index = mode.mode;
        entry.component->onClick = [this, index] { selectDriveMode (index); };
        addAndLayout (*entry.component, toRect (mode.rect));
        modeHits.push_back (std::move (entry));
    }

    auto addAnchor = [this] (const char* name, const Layout::DesignRect& rect)
    {
        auto anchor = std::make_unique<juce::Component> (name);
        mainLayout.add (name, anchor.get(), toRect (rect));
        anchors.push_back (std::move (anchor));
    };
    for (const auto& mode : Layout::driveModes)
        addAnchor (mode.lightName, mode.light);
    for (const auto* anchor : Layout::anchors)
        addAnchor (anchor->name, anchor->rect);

    auto addToggle = [this] (std::unique_ptr<juce::Button> button, const Layout::Toggle& toggle)
    {
        button->setTooltip (toggle.tooltip);
        ControlEntry entry;
        entry.buttonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            pluginProcessor.parameters, toggle.parameterId, *button);
        addAndMakeVisible (*button);
        mainLayout.add (toggle.name, button.get(), toRect (toggle.rect));
        entry.name = toggle.name;
        auto* raw = button.get();
        entry.component = std::move (button);
        buttons.push_back (std::move (entry));
        return raw;
    };

    const auto disabled = [this] { return isBypassOn(); };
    addToggle (std::make_unique<Lanternmoth::SwitchButton> (art.switchImage, art.switchOffImage, disabled),
               Layout::eqLowMode);
    addToggle (std::make_unique<Lanternmoth::SwitchButton> (art.switchImage, art.switchOffImage, disabled),
               Layout::eqHighMode);
    addToggle (std::make_unique<Lanternmoth::LedHitbox>(), Layout::boomSolo);
    powerButton = static_cast<Lanternmoth::LedHitbox*> (
        addToggle (std::make_unique<Lanternmoth::LedHitbox>(), Layout::power));

    {
        auto slider = std::make_unique<Lanternmoth::EqRangeSlider>();
        // The parameter's own range, so the pointer and the painted thumbs
        // agree on where a frequency lies.
        const auto range = pluginProcessor.parameters.getParameterRange (ID::eqHpfFreq);
        slider->setNormalisableRange ({ (double) range.start, (double) range.end, 0.0, (double) range.skew });
        slider->setMinAndMaxValues (rawValue (ID::eqHpfFreq), rawValue (ID::eqLpfFreq), juce::dontSendNotification);
        slider->onValueChange = [this] { handleEqRangeChange(); };
        slider->onThumbDrag = [this] (bool isMax, bool isDown) { handleEqThumbDrag (isMax, isDown); };
        slider->addListener (this);
        addAndMakeVisible (*slider);
        mainLayout.add (Layout::eqRange.name, slider.get(), toRect (Layout::eqRange.rect));
        eqRangeSlider = slider.get();
        ControlEntry entry;
        entry.name = Layout::eqRange.name;
        entry.component = std::move (slider);
        eqSliders.push_back (std::move (entry));
    }

    {
        auto slider = std::make_unique<Lanternmoth::InvisibleSlider>();
        slider->onValueChange = [this] { repaint(); };
        ControlEntry entry;
        if (auto* parameter = pluginProcessor.parameters.getParameter (ID::magnitude))
            entry.parameterAttachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, *slider,
                                                                                           nullptr);
        addAndMakeVisible (*slider);
        mainLayout.add (Layout::magnitude.name, slider.get(), toRect (Layout::magnitude.rect));
        magnitudeSlider = slider.get();
        entry.name = Layout::magnitude.name;
        entry.component = std::move (slider);
        knobs.push_back (std::move (entry));
    }

    for (const auto& rate : Layout::rateButtons)
        addRateButton (rate.name, rate.parameterId, rate.value, toRect (rate.rect),
                       { rate.glowX, rate.glowY, rate.glowW, rate.glowH });

    const Lanternmoth::Art::Sprite* onSprites[] { &art.driveOnSprite, &art.tapeOnSprite, &art.boomOnSprite,
                                                  &art.resamplerOnSprite, &art.compressorOnSprite };
    const Lanternmoth::Art::Sprite* offSprites[] { &art.driveOffSprite, &art.tapeOffSprite, &art.boomOffSprite,
                                                   &art.resamplerOffSprite, &art.compressorOffSprite };
    for (size_t i = 0; i < Layout::numModules; ++i)
    {
        const auto& module = Layout::modules[i];
        std::vector<juce::String> ids (module.parameterIds, module.parameterIds + module.numParameters);
        addModuleHit (module.enableId, module.name, toRect (module.rect), onSprites[i], offSprites[i], std::move (ids));
    }
}

void LanternmothAudioProcessorEditor::addKnob (const juce::String& parameterId, juce::Rectangle<float> rect,
                                               const juce::String& tooltip)
{
    auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider->setTooltip (tooltip);
    slider->setName (parameterId);
    slider->setLookAndFeel (Lanternmoth::DialLookAndFeel::getLiveInstance());
    slider->setBufferedToImage (true);

    ControlEntry entry;
    entry.sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        pluginProcessor.parameters, parameterId, *slider);
    addAndMakeVisible (*slider);
    mainLayout.add (parameterId, slider.get(), rect);
    entry.name = parameterId;
    entry.component = std::move (slider);
    knobs.push_back (std::move (entry));
}

void LanternmothAudioProcessorEditor::addAndLayout (juce::Component& component, juce::Rectangle<float> rect)
{
    addAndMakeVisible (component);
    auto name = component.getName();
    if (name.isEmpty())
        name = "hit_" + juce::String::toHexString ((juce::pointer_sized_int) &component);
    mainLayout.add (name, &component, rect);
}

void LanternmothAudioProcessorEditor::addModuleHit (const char* enableId, const juce::String& name,
                                                    juce::Rectangle<float> rect,
                                                    const Lanternmoth::Art::Sprite* onSprite,
                                                    const Lanternmoth::Art::Sprite* offSprite,
                                                    std::vector<juce::String> parameterIds)
{
    ModuleEntry entry;
    entry.enableId = enableId;
    entry.hoverName = name + "_title";
    entry.onSprite = onSprite;
    entry.offSprite = offSprite;
    entry.parameterIds = std::move (parameterIds);
    entry.component = std::make_unique<Lanternmoth::InvisibleHit> (entry.hoverName);
    entry.component->onClick = [this, enableId] { toggleBoolParameter (enableId); };
    addAndMakeVisible (*entry.component);
    mainLayout.add (entry.hoverName, entry.component.get(), rect);
    modules.push_back (std::move (entry));
}

void LanternmothAudioProcessorEditor::addRateButton (const juce::String& name, const juce::String& parameterId,
                                                     float value, juce::Rectangle<float> rect,
                                                     juce::Rectangle<int> glowSource)
{
    RateButtonEntry entry;
    entry.component = std::make_unique<Lanternmoth::InvisibleHitButton> (name);
    entry.name = name;
    entry.parameterId = parameterId;
    entry.value = value;
    entry.glowSource = glowSource;
    entry.component->onClick = [this, parameterId, value] { setParameterToValue (parameterId, value); };
    addAndMakeVisible (*entry.component);
    mainLayout.add (name, entry.component.get(), rect);
    rateButtons.push_back (std::move (entry));
}

void LanternmothAudioProcessorEditor::createPresetBar()
{
    juce::TextButton* presetBarButtons[] { &settingsButton, &prevPresetButton, &presetNameButton, &nextPresetButton,
                                           &savePresetButton };
    std::function<void()>* hooks[] { &onSettings, &onPreviousPreset, &onPresetName, &onNextPreset, &onSavePreset };

    for (size_t i = 0; i < std::size (presetBarButtons); ++i)
    {
        auto& button = *presetBarButtons[i];
        const auto& spec = *Layout::presetBar[i];
        button.setButtonText ({});
        Lanternmoth::LedHitbox::makeTransparent (button);
        button.setName (spec.name);
        if (spec.tooltip != nullptr)
            button.setTooltip (spec.tooltip);
        auto* hook = hooks[i];
        // A copy runs, so the hook may replace itself.
        button.onClick = [hook]
        {
            if (auto action = *hook)
                action();
        };
        addAndLayout (button, toRect (spec.rect));
    }
    presetNameButton.setButtonText (pluginProcessor.presetManager.getCurrentPresetName());
}

void LanternmothAudioProcessorEditor::registerMouseListeners()
{
    auto registerControl = [this] (juce::Component* component, const juce::String& name)
    {
        component->addMouseListener (this, false);
        if (name.isNotEmpty())
            hoverNames[component] = name;
    };

    for (auto& entry : knobs)
        registerControl (entry.component.get(), entry.name);
    for (auto& entry : buttons)
        registerControl (entry.component.get(), entry.name);
    for (auto& entry : eqSliders)
        registerControl (entry.component.get(), entry.name);
    for (auto& entry : rateButtons)
        registerControl (entry.component.get(), entry.name);
    for (auto& entry : modeHits)
        registerControl (entry.component.get(), entry.name);
    for (auto& entry : modules)
        registerControl (entry.component.get(), entry.hoverName);
    for (auto* button : { &settingsButton, &prevPresetButton, &presetNameButton, &nextPresetButton, &savePresetButton })
        registerControl (button, {});

    for (auto& entry : knobs)
        if (entry.component.get() != magnitudeSlider)
            static_cast<juce::Slider*> (entry.component.get())->addListener (this);
}

void LanternmothAudioProcessorEditor::registerParameterListeners()
{
    auto watch = [this] (const juce::String& id)
    {
        if (std::find (watchedParameterIds.begin(), watchedParameterIds.end(), id) != watchedParameterIds.end())
            return;
        watchedParameterIds.push_back (id);
        pluginProcessor.parameters.addParameterListener (id, this);
    };

    for (const auto& module : modules)
    {
        for (const auto& id : module.parameterIds)
            watch (id);
        watch (module.enableId);
    }
    for (const auto& id : getGlobalParameterIds())
        watch (id);
    for (const auto* id : { ID::resSampleRate, ID::resBitDepth, ID::distMode, ID::compBoomSolo, ID::bypass })
        watch (id);
}

void LanternmothAudioProcessorEditor::createSettingsOverlays()
{
    Lanternmoth::SettingsOverlays::EditorHooks hooks;
    hooks.setEditorWidth = [this] (int width) { setEditorWidth (width); };
    hooks.currentArtTier = [this] { return getCurrentArtTier(); };
    hooks.updateStateChanged = [this]
    {
        updateAvailable = settingsOverlays->isUpdateAvailable();
        repaint();
    };
    hooks.makePopupArt = [this] { return art.makePopupArt (getCurrentArtTier()); };
    hooks.wrapperType = (int) pluginProcessor.wrapperType;

    settingsOverlays = std::make_unique<Lanternmoth::SettingsOverlays> (*this, desktop, std::move (hooks));
    for (auto* window : settingsOverlays->getWindows())
        overlays.push_back (window);
    onSettings = [this] { settingsOverlays->showSettings(); };
}

void LanternmothAudioProcessorEditor::applyGlowLayout()
{
    const auto overrides = Lanternmoth::GlowLayout::load();
    for (auto& entry : rateButtons)
        if (const auto found = overrides.find (entry.name); found != overrides.end())
            entry.glowSource = found->second;
}

//==============================================================================
// Size

void LanternmothAudioProcessorEditor::setEditorWidth (int width)
{
    const auto clamped = juce::jlimit (Lanternmoth::GuiPrefs::minWidth, Lanternmoth::GuiPrefs::maxWidth, width);
    setBounds (getX(), getY(), clamped, Lanternmoth::GuiPrefs::heightForWidth (clamped));
    Lanternmoth::GuiPrefs::saveWidth (clamped);
}

void LanternmothAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showGuiScaleMenu();
}

juce::PopupMenu LanternmothAudioProcessorEditor::makeGuiScaleMenu() const
{
    juce::PopupMenu menu;
    // A menu's window takes the menu's own look, never its target's.
    menu.setLookAndFeel (dialLookAndFeel.get());
    menu.addSectionHeader ("GUI Scale");
    int id = 1;
    for (const auto percent : Lanternmoth::GuiPrefs::scalePercents)
    {
        const bool ticked = std::abs (canvas.getWidth() - percent * 6) < 9;
        menu.addItem (id++, juce::String (percent) + "%", true, ticked);
    }
    return menu;
}

void LanternmothAudioProcessorEditor::showGuiScaleMenu()
{
    juce::Component::SafePointer<LanternmothAudioProcessorEditor> safe (this);
    makeGuiScaleMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                      [safe] (int result)
                                      {
                                          if (safe == nullptr || result < 1
                                              || result > (int) std::size (Lanternmoth::GuiPrefs::scalePercents))
                                              return;
                                          safe->setEditorWidth (Lanternmoth::GuiPrefs::scalePercents[result - 1] * 6);
                                      });
}

//==============================================================================
// Layout

juce::Rectangle<int> LanternmothAudioProcessorEditor::toEditorPixels (juce::Rectangle<float> r) const noexcept
{
    return canvas.toEditor (r);
}

juce::Rectangle<int> LanternmothAudioProcessorEditor::layoutPixels (const juce::String& name) const
{
    return canvas.toEditor (mainLayout.getRect (name));
}

juce::Rectangle<int> LanternmothAudioProcessorEditor::picturePixels (const juce::String& name) const
{
    return canvas.toPicture (mainLayout.getRect (name));
}

juce::Component* LanternmothAudioProcessorEditor::findControl (const juce::String& name) const
{
    for (const auto& entry : mainLayout.getEntries())
        if (entry.name == name)
            return entry.component;
    return nullptr;
}

void LanternmothAudioProcessorEditor::resized()
{
    canvas = Lanternmoth::CanvasMapping (getLocalBounds());
    paintCache.drop();
    // Frames held at the old size would be reported as held and then dropped
    // by the next paint, leaving the reels blank until the next step.
    reelFrames.clear();
    askHostForAllowedSize();

    const auto place = [this] (juce::Component* component, const juce::String& name)
    {
        if (component != nullptr)
            component->setBounds (layoutPixels (name));
    };

    for (auto& entry : knobs)
        place (entry.component.get(), entry.name);
    for (auto& entry : buttons)
        place (entry.component.get(), entry.name);
    for (auto& entry : eqSliders)
        place (entry.component.get(), entry.name);

    if (eqRangeSlider != nullptr)
    {
        const auto r = layoutPixels (Layout::eqRange.name);
        const float sx = canvas.getScaleX();
        const int lowPx = juce::roundToInt (mainLayout.getRect (Layout::eqLowOffset.name).getWidth() * sx);
        const int highPx = juce::roundToInt (mainLayout.getRect (Layout::eqHighOffset.name).getWidth() * sx);
        const int left = juce::jmax (0, lowPx / 2);
        const int right = juce::jmax (0, highPx / 2);
        eqRangeSlider->setInsets (left, right);
        eqRangeSlider->setBounds (r.getX() - left, r.getY(), r.getWidth() + left + right, r.getHeight());
    }

    for (auto& entry : rateButtons)
        place (entry.component.get(), entry.name);
    for (auto& entry : modeHits)
        place (entry.component.get(), entry.name);
    for (auto& entry : modules)
        place (entry.component.get(), entry.hoverName);
    for (auto* button : { &settingsButton, &prevPresetButton, &presetNameButton, &nextPresetButton, &savePresetButton })
        place (button, button->getName());

    for (auto* overlay : overlays)
        if (overlay != nullptr)
            overlay->setBounds (canvas.getPicture());
}

void LanternmothAudioProcessorEditor::askHostForAllowedSize()
{
    const auto wanted = Lanternmoth::GuiPrefs::nearestAllowedSize (getWidth(), getHeight());
    const juce::Point<int> given (getWidth(), getHeight());
    if (wanted == given || given == sizeAskedFrom || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Asked once per size given: a host that keeps its own size is not asked
    // again and again, and the picture stays centred in what it gave.
    sizeAskedFrom = given;
    // After this resize has returned: a host's wrapper ignores size changes
    // made while it is resizing the view itself.
    juce::Component::SafePointer<LanternmothAudioProcessorEditor> safe (this);
    juce::MessageManager::callAsync (
        [safe, wanted, given]
        {
            if (safe != nullptr && safe->getWidth() == given.x && safe->getHeight() == given.y)
                safe->setSize (wanted.x, wanted.y);
        });
}

//==============================================================================
// Parameters

float LanternmothAudioProcessorEditor::rawValue (const char* parameterId) const noexcept
{
    auto found = rawValueSlots.find (parameterId);
    if (found == rawValueSlots.end())
        found =
            rawValueSlots.emplace (parameterId, pluginProcessor.parameters.getRawParameterValue (parameterId)).first;
    return found->second != nullptr ? found->second->load() : 0.0f;
}

bool LanternmothAudioProcessorEditor::isOn (const char* parameterId) const noexcept
{
    return rawValue (parameterId) >= 0.5f;
}

bool LanternmothAudioProcessorEditor::isBypassOn() const noexcept { return isOn (ID::bypass); }

juce::uint32 LanternmothAudioProcessorEditor::getModuleEnableMask() const noexcept
{
    juce::uint32 mask = 0;
    for (size_t i = 0; i < modules.size() && i < 32; ++i)
        if (rawValue (modules[i].enableId) >= 0.5f)
            mask |= (juce::uint32) 1 << i;
    return mask;
}

float LanternmothAudioProcessorEditor::dialActivity (const juce::String& parameterId) const
{
    if (isBypassOn())
        return 0.0f;

    static const std::pair<const char*, const char*> moduleOf[] {
        { ID::distDrive, ID::distEnabled },      { ID::distCrunch, ID::distEnabled },
        { ID::distDamp, ID::distEnabled },       { ID::tapeSat, ID::tapeEnabled },
        { ID::tapeWow, ID::tapeEnabled },        { ID::tapeFlutter, ID::tapeEnabled },
        { ID::tapeWear, ID::tapeEnabled },       { ID::tapeFlux, ID::tapeEnabled },
        { ID::compBoomAmount, ID::boomEnabled }, { ID::compBoomFreq, ID::boomEnabled },
        { ID::compBoomDecay, ID::boomEnabled },  { ID::compAmount, ID::compEnabled },
        { ID::compTransients, ID::compEnabled }, { ID::compAttack, ID::compEnabled },
        { ID::compRelease, ID::compEnabled },    { ID::resMix, ID::resEnabled },
    };

    for (const auto& [id, enable] : moduleOf)
    {
        if (parameterId == id)
        {
            if (! isOn (enable))
                return 0.0f;
            return juce::jlimit (0.0f, 1.0f, rawValue (ID::magnitude) * 0.01f);
        }
    }
    return 1.0f;
}

void LanternmothAudioProcessorEditor::toggleBoolParameter (const juce::String& parameterId)
{
    auto* parameter = pluginProcessor.parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const auto value = parameter->getValue();
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value > 0.5f ? 0.0f : 1.0f);
    parameter->endChangeGesture();
    repaint();
}

void LanternmothAudioProcessorEditor::setParameterToValue (const juce::String& parameterId, float plainValue)
{
    auto* parameter = pluginProcessor.parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
    repaint();
}

void LanternmothAudioProcessorEditor::selectDriveMode (int index)
{
    auto* parameter = pluginProcessor.parameters.getParameter (ID::distMode);
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
    parameter->endChangeGesture();
    repaint();
}

// Only the grabbed thumb's cutoff is written: with crossed cutoffs the control
// shows the sorted pair, and writing both would move the one not touched.
void LanternmothAudioProcessorEditor::handleEqRangeChange()
{
    if (eqRangeSlider == nullptr)
        return;

    const bool isMax = eqRangeSlider->isDraggingMax();
    if (auto* cutoff = pluginProcessor.parameters.getParameter (isMax ? ID::eqLpfFreq : ID::eqHpfFreq))
        cutoff->setValueNotifyingHost (
            cutoff->convertTo0to1 ((float) (isMax ? eqRangeSlider->getMaxValue() : eqRangeSlider->getMinValue())));
    repaint();
}

void LanternmothAudioProcessorEditor::handleEqThumbDrag (bool isMax, bool isDown)
{
    auto* cutoff = pluginProcessor.parameters.getParameter (isMax ? ID::eqLpfFreq : ID::eqHpfFreq);

    if (isDown)
    {
        if (cutoff != nullptr)
            cutoff->beginChangeGesture();

        readoutSlider = nullptr;
        readoutIsEqThumb = true;
        readoutParamId = isMax ? ID::eqLpfFreq : ID::eqHpfFreq;
        readoutDragging = readoutVisible = true;
        readoutClockMs = clock();
        const double value = eqRangeSlider != nullptr
                                 ? (isMax ? eqRangeSlider->getMaxValue() : eqRangeSlider->getMinValue())
                                 : 0.0;
        readoutText = formatParameterValue (readoutParamId, (float) value);
        repaint();
    }
    else
    {
        if (cutoff != nullptr)
            cutoff->endChangeGesture();
        readoutDragging = false;
    }
}

//==============================================================================
// Preset manager

void LanternmothAudioProcessorEditor::pollImport()
{
    juce::String groupName;
    bool success = false;
    if (! pluginProcessor.presetManager.pollImport (groupName, success))
        return;

    if (success)
    {
        if (onImportFinished)
            onImportFinished (groupName);
    }
    else
    {
        desktop.showWarning (this, "Import failed",
                             "The pack is invalid, exceeds the import limits, or could not be saved. "
                             "Your current preset is unchanged.");
    }
}

void LanternmothAudioProcessorEditor::presetListChanged()
{
    if (onPresetListChanged)
        onPresetListChanged();
    repaint();
}

void LanternmothAudioProcessorEditor::currentPresetChanged()
{
    presetNameButton.setButtonText (pluginProcessor.presetManager.getCurrentPresetName());
    if (onCurrentPresetChanged)
        onCurrentPresetChanged();
    repaint();
}

//==============================================================================
// Module auto-enable

void LanternmothAudioProcessorEditor::parameterChanged (const juce::String& parameterId, float)
{
    if (! ready.load())
        return;

    if (! editorIsChanging.load() && ! pluginProcessor.presetManager.isLoading())
    {
        for (size_t i = 0; i < modules.size() && i < 32; ++i)
        {
            const auto& ids = modules[i].parameterIds;
            if (std::find (ids.begin(), ids.end(), parameterId) != ids.end())
            {
                touchedModules.fetch_or ((juce::uint32) 1 << i);
                break;
            }
        }
        if (parameterId != ID::bypass)
            clearBypassPending.store (true);
    }
    autoEnablePending.store (true);
}

void LanternmothAudioProcessorEditor::applyAutoEnable()
{
    const auto touched = touchedModules.exchange (0);
    const bool clear = clearBypassPending.exchange (false);

    if (touched != 0 || clear)
    {
        editorIsChanging.store (true);
        for (size_t i = 0; i < modules.size() && i < 32; ++i)
        {
            if ((touched & ((juce::uint32) 1 << i)) == 0)
                continue;
            auto* enable = pluginProcessor.parameters.getParameter (modules[i].enableId);
            if (enable != nullptr && rawValue (modules[i].enableId) < 0.5f)
            {
                enable->beginChangeGesture();
                enable->setValueNotifyingHost (1.0f);
                enable->endChangeGesture();
            }
        }
        if (clear && isBypassOn())
        {
            if (auto* bypass = pluginProcessor.parameters.getParameter (ID::bypass))
            {
                bypass->beginChangeGesture();
                bypass->setValueNotifyingHost (0.0f);
                bypass->endChangeGesture();
            }
        }
        editorIsChanging.store (false);
    }
    repaint();
}

//==============================================================================
// Hover and read-out

juce::String LanternmothAudioProcessorEditor::hoverKeyOf (const juce::Component* component) const
{
    if (component == nullptr)
        return {};
    if (component->getName().isNotEmpty())
        return component->getName();
    if (const auto found = hoverNames.find (component); found != hoverNames.end())
        return found->second;
    return {};
}

juce::Rectangle<int> LanternmothAudioProcessorEditor::getHoverBarArea() const
{
    return layoutPixels (Layout::hoverBar.name).expanded (2);
}

void LanternmothAudioProcessorEditor::mouseEnter (const juce::MouseEvent& event)
{
    const auto key = hoverKeyOf (event.eventComponent);
    if (key == hoverKey)
        return;
    if (const auto found = hoverDescriptions.find (key); found != hoverDescriptions.end())
    {
        hoverKey = key;
        hoverText = found->second;
        repaint (getHoverBarArea());
    }
}

void LanternmothAudioProcessorEditor::mouseExit (const juce::MouseEvent& event)
{
    const auto key = hoverKeyOf (event.eventComponent);
    if (key.isNotEmpty() && key == hoverKey)
    {
        hoverKey.clear();
        hoverText.clear();
        repaint (getHoverBarArea());
    }
}

juce::String LanternmothAudioProcessorEditor::formatParameterValue (const juce::String& parameterId, float value) const
{
    if (const auto found = valueFormatters.find (parameterId); found != valueFormatters.end())
        return found->second (value);

    if (auto* parameter = pluginProcessor.parameters.getParameter (parameterId))
    {
        const auto& range = parameter->getNormalisableRange();
        return parameter->getText (range.convertTo0to1 (range.snapToLegalValue (value)), 64);
    }
    return juce::String (value, 2);
}

void LanternmothAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    readoutSlider = slider;
    readoutParamId = slider->getName();
    readoutDragging = true;
    readoutVisible = true;
    readoutIsEqThumb = false;
    readoutClockMs = clock();
    readoutText = formatParameterValue (readoutParamId, (float) slider->getValue());
    repaint();
}

void LanternmothAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (! readoutVisible)
        return;

    if (slider == readoutSlider)
        readoutText = formatParameterValue (readoutParamId, (float) slider->getValue());
    else if (readoutIsEqThumb && slider == eqRangeSlider)
        readoutText = formatParameterValue (
            readoutParamId, (float) (readoutParamId == ID::eqLpfFreq ? slider->getMaxValue() : slider->getMinValue()));
}

void LanternmothAudioProcessorEditor::sliderDragEnded (juce::Slider*) { readoutDragging = false; }

juce::Rectangle<int> LanternmothAudioProcessorEditor::getReadoutBubble() const
{
    if (readoutIsEqThumb)
        return layoutPixels (Layout::eqPill.name);
    if (readoutSlider == nullptr)
        return {};

    const auto s = readoutSlider->getBounds();
    const float sx = canvas.getScaleX();
    const float sy = canvas.getScaleY();
    const int w = juce::roundToInt (220.0f * sx);
    const int h = juce::roundToInt (70.0f * sy);
    return { s.getX() + s.getWidth() / 2 - w / 2, s.getY() + s.getHeight() + 4, w, h };
}

//==============================================================================
// Painting

Lanternmoth::PaintKey LanternmothAudioProcessorEditor::makePaintKey (const juce::Graphics& g) const
{
    return Lanternmoth::PaintKey::make (canvas.getWidth(), canvas.getHeight(),
                                        g.getInternalContext().getPhysicalPixelScaleFactor(), rawValue (ID::bypass),
                                        rawValue (ID::magnitude), getModuleEnableMask());
}

void LanternmothAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (! canvas.fillsEditor())
    {
        // Until the host follows the size asked for: the picture centred on
        // black, everything below drawn in the picture's own coordinates.
        juce::RectangleList<int> margins (getLocalBounds());
        margins.subtract (canvas.getPicture());
        g.setColour (juce::Colour (Lanternmoth::Palette::fallbackBackground));
        g.fillRectList (margins);
        g.setOrigin (canvas.getPicture().getPosition());
        g.reduceClipRegion (canvas.getLocalPicture());
    }

    const auto key = makePaintKey (g);
    const float magnitude = key.magnitude;
    const bool bypassed = key.bypassed;

    art.loadDynamicArt();

    paintCache.paint (
        g, key,
        [this, &key] (bool rebuild)
        { art.applyStackArtRule (Lanternmoth::EditorArt::computeArtTier (key.width, key.scale), rebuild); },
        [this, &key] (juce::Graphics& target) { drawStaticStack (target, key.bypassed, key.magnitude); });

    drawHoverGlows (g, bypassed);
    drawUpdateBadge (g);
    drawEqRange (g, bypassed);
    drawMagnitudeHandle (g, magnitude);
    drawBoomSoloLed (g, bypassed);
    drawTapeReels (g, bypassed);
    drawDriveModeLight (g, bypassed, magnitude);
    drawVuNeedle (g);
    drawVuPeakLight (g);
    drawRateGlows (g, bypassed);
    drawCompGauge (g, bypassed);
    drawPresetName (g);
    drawHoverBar (g);
}

void LanternmothAudioProcessorEditor::drawStaticStack (juce::Graphics& g, bool bypassed, float magnitude) const
{
    const auto full = canvas.getLocalPicture().toFloat();
    if (art.editorBackgroundSprite.isLoaded())
        Lanternmoth::Art::drawSprite (g, art.editorBackgroundSprite, full);
    else
        g.fillAll (juce::Colour (Lanternmoth::Palette::fallbackBackground));

    Lanternmoth::Art::drawSprite (g, bypassed && art.ioOffSprite.isLoaded() ? art.ioOffSprite : art.ioSprite, full);

    drawModulePanel (g, ID::resEnabled, bypassed, magnitude);
    drawModulePanel (g, ID::compEnabled, bypassed, magnitude);
    drawModulePanel (g, ID::distEnabled, bypassed, magnitude);
    Lanternmoth::Art::drawSprite (g, art.vuSprite, full);
    drawModulePanel (g, ID::tapeEnabled, bypassed, magnitude);
    drawModulePanel (g, ID::boomEnabled, bypassed, magnitude);
    Lanternmoth::Art::drawSprite (g, art.topBarSprite, full);
}

void LanternmothAudioProcessorEditor::drawModulePanel (juce::Graphics& g, const char* enableId, bool bypassed,
                                                       float magnitude) const
{
    const auto found = std::find_if (modules.begin(), modules.end(),
                                     [enableId] (const ModuleEntry& m)
                                     { return std::strcmp (m.enableId, enableId) == 0; });
    if (found == modules.end())
        return;

    const auto full = canvas.getLocalPicture().toFloat();
    if (found->offSprite != nullptr)
        Lanternmoth::Art::drawSprite (g, *found->offSprite, full);

    if (! bypassed && isOn (enableId) && found->onSprite != nullptr && magnitude > 0.0f)
    {
        g.setOpacity (magnitude);
        Lanternmoth::Art::drawSprite (g, *found->onSprite, full);
        g.setOpacity (1.0f);
    }
}

void LanternmothAudioProcessorEditor::drawGlowMapped (juce::Graphics& g, const Lanternmoth::Art::Sprite& sprite,
                                                      juce::Rectangle<float> f, const juce::String& targetKey) const
{
    if (! sprite.isLoaded() || f.getWidth() <= 0.0f || f.getHeight() <= 0.0f)
        return;

    const auto t = mainLayout.getRect (targetKey);
    const float w = (float) canvas.getWidth(), h = (float) canvas.getHeight();
    const float sx = canvas.getScaleX(), sy = canvas.getScaleY();
    const float dw = w * t.getWidth() / f.getWidth();
    const float dh = h * t.getHeight() / f.getHeight();
    const juce::Rectangle<float> dest (sx * t.getX() - f.getX() / designWidth * dw,
                                       sy * t.getY() - f.getY() / designHeight * dh, dw, dh);
    Lanternmoth::Art::drawSprite (g, sprite, dest);
}

void LanternmothAudioProcessorEditor::drawHoverGlows (juce::Graphics& g, bool bypassed) const
{
    const auto full = canvas.getLocalPicture().toFloat();
    if (settingsHover)
        Lanternmoth::Art::drawSprite (g, art.settingsHoverSprite, full);
    if (prevHover)
        Lanternmoth::Art::drawSprite (g, art.prevHoverSprite, full);
    if (presetNameHover)
        drawGlowMapped (g, art.presetBarHoverSprite, toRect (Layout::presetNameGlowRef), Layout::presetNameButton.name);
    if (nextHover)
        drawGlowMapped (g, art.nextHoverSprite, toRect (Layout::nextGlowRef), Layout::nextPresetButton.name);
    if (saveHover)
        drawGlowMapped (g, art.saveHoverSprite, toRect (Layout::saveGlowRef), Layout::savePresetButton.name);
    if (bypassed != powerHover)
        drawGlowMapped (g, art.globalOffSprite, toRect (Layout::powerGlowRef), Layout::power.name);
}

void LanternmothAudioProcessorEditor::drawUpdateBadge (juce::Graphics& g) const
{
    if (! updateAvailable)
        return;

    const auto r = toRect (Layout::settingsButton.rect);
    const float sx = canvas.getScaleX(), sy = canvas.getScaleY();
    const float bx = (float) juce::roundToInt (r.getX() * sx);
    const float by = (float) juce::roundToInt (r.getY() * sy);
    const float bw = (float) juce::roundToInt (r.getWidth() * sx);
    const float d = juce::jmax (0.32f * bw, 6.0f);
    const float top = by - 0.1f * d;
    const float left = bx + bw - 0.9f * d;
    g.setColour (juce::Colour (Lanternmoth::Palette::badgeRing));
    g.fillEllipse (left - 0.2f * d, top - 0.2f * d, 1.4f * d, 1.4f * d);
    g.setColour (juce::Colour (Lanternmoth::Palette::badgeDot));
    g.fillEllipse (left, top, d, d);
}

void LanternmothAudioProcessorEditor::drawEqRange (juce::Graphics& g, bool bypassed) const
{
    const auto& fill = bypassed && art.eqFillOffSprite.isLoaded() ? art.eqFillOffSprite : art.eqFillSprite;
    const auto& handle = bypassed && art.eqHandleOffImage.isValid() ? art.eqHandleOffImage : art.eqHandleImage;
    if (! fill.isLoaded() || eqRangeSlider == nullptr)
        return;

    const auto r = picturePixels (Layout::eqRange.name).toFloat();
    const auto range = pluginProcessor.parameters.getParameterRange (ID::eqHpfFreq);
    const float lo = range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) eqRangeSlider->getMinValue()));
    const float hi = range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) eqRangeSlider->getMaxValue()));
    const float xLo = r.getX() + r.getWidth() * lo;
    const float xHi = r.getX() + r.getWidth() * hi;

    const auto full = canvas.getLocalPicture().toFloat();
    const auto sx = full.getWidth() / fill.canvas.getWidth(), sy = full.getHeight() / fill.canvas.getHeight();
    const juce::Rectangle<float> spriteArea (fill.bounds.getX() * sx, fill.bounds.getY() * sy,
                                             fill.bounds.getWidth() * sx, fill.bounds.getHeight() * sy);
    const auto low = picturePixels (Layout::eqLowOffset.name).toFloat();
    const auto high = picturePixels (Layout::eqHighOffset.name).toFloat();
    const auto handleTrack = [&r] (juce::Rectangle<float> row)
    { return row.withX (r.getX() - row.getWidth() / 2.0f).withWidth (r.getWidth() + row.getWidth()); };
    if (! touchesRepaint (g, spriteArea.getUnion (handleTrack (low)).getUnion (handleTrack (high))))
        return;

    if (xHi > xLo)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (juce::roundToInt (xLo), 0, juce::roundToInt (xHi - xLo), canvas.getHeight());
        eqFillLayer.draw (g, spriteArea, fill.image.getPixelData(),
                          [&fill, full] (juce::Graphics& target)
                          { Lanternmoth::Art::drawSprite (target, fill, full); });
    }

    if (handle.isValid())
    {
        g.drawImage (handle, { xLo - low.getWidth() / 2.0f, low.getY(), low.getWidth(), low.getHeight() },
                     juce::RectanglePlacement::stretchToFit);
        g.drawImage (handle, { xHi - high.getWidth() / 2.0f, high.getY(), high.getWidth(), high.getHeight() },
                     juce::RectanglePlacement::stretchToFit);
    }
}

void LanternmothAudioProcessorEditor::drawMagnitudeHandle (juce::Graphics& g, float magnitude) const
{
    const auto& image = art.magnitudeHandleImage;
    if (! image.isValid())
        return;

    const auto m = picturePixels (Layout::magnitude.name).toFloat();
    const float sx = canvas.getScaleX(), sy = canvas.getScaleY();
    const float hw = (float) image.getWidth() * sx * 0.22f;
    const float hh = (float) image.getHeight() * sy * 0.22f;
    const juce::Rectangle<float> handle (m.getX() + magnitude * m.getWidth() - hw / 2.0f,
                                         m.getY() + m.getHeight() / 2.0f - hh / 2.0f, hw, hh);
    if (touchesRepaint (g, handle))
        g.drawImage (image, handle, juce::RectanglePlacement::stretchToFit);
}

void LanternmothAudioProcessorEditor::drawBoomSoloLed (juce::Graphics& g, bool bypassed) const
{
    const auto& image = bypassed || ! isOn (ID::boomEnabled) ? art.boomSoloModuleOffImage
                        : isOn (ID::compBoomSolo)            ? art.boomSoloOnImage
                                                             : art.boomSoloOffImage;
    const auto area = picturePixels (Layout::boomSolo.name).toFloat();
    if (image.isValid() && touchesRepaint (g, area))
        boomSoloLayer.draw (g, area, image.getPixelData(),
                            [&image, area] (juce::Graphics& target)
                            { target.drawImage (image, area, juce::RectanglePlacement::stretchToFit); });
}

void LanternmothAudioProcessorEditor::drawTapeReels (juce::Graphics& g, bool bypassed)
{
    const auto area = picturePixels (Layout::tapeReels.name).toFloat();
    if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;
    if (! bypassed && isOn (ID::tapeEnabled))
    {
        // A frame shown before is copied; any other is decoded now when the
        // timer has not brought it already.
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (! reelFrames.has (reelFrame, area, scale) && ! reelCurrentImage.isValid())
            reelCurrentImage = Lanternmoth::Art::loadReelFrame (reelFrame);
        reelFrames.draw (g, area, reelFrame, reelCurrentImage);
        return;
    }

    const auto& image = art.reelOffImage;
    if (image.isValid())
        reelsLayer.draw (g, area, image.getPixelData(),
                         [&image, area] (juce::Graphics& target)
                         { target.drawImage (image, area, juce::RectanglePlacement::stretchToFit); });
}

void LanternmothAudioProcessorEditor::drawDriveModeLight (juce::Graphics& g, bool bypassed, float magnitude) const
{
    if (! art.modeLightImage.isValid() || bypassed || ! isOn (ID::distEnabled) || ! (magnitude > 0.0f))
        return;

    const int mode = (int) rawValue (ID::distMode);
    if (mode < 0 || mode > 3)
        return;

    const auto rect = picturePixels (Layout::driveModes[mode].lightName).toFloat();
    if (! touchesRepaint (g, rect))
        return;
    if (magnitude < 1.0f)
        g.setOpacity (magnitude);
    g.drawImage (art.modeLightImage, rect, juce::RectanglePlacement::stretchToFit);
    if (magnitude < 1.0f)
        g.setOpacity (1.0f);
}

LanternmothAudioProcessorEditor::VuGeometry LanternmothAudioProcessorEditor::getVuGeometry() const
{
    VuGeometry vu;
    vu.pivot = picturePixels (Layout::vuPivot.name).toFloat().getCentre();
    vu.rest = picturePixels (Layout::vuRest.name).toFloat().getCentre();
    vu.peak = picturePixels (Layout::vuPeak.name).toFloat().getCentre();
    vu.restAngle = std::atan2 (vu.rest.x - vu.pivot.x, vu.pivot.y - vu.rest.y);
    vu.peakAngle = std::atan2 (vu.peak.x - vu.pivot.x, vu.pivot.y - vu.peak.y);
    vu.length = (vu.pivot.getDistanceFrom (vu.peak) + vu.pivot.getDistanceFrom (vu.rest)) / 2.0f;
    return vu;
}

void LanternmothAudioProcessorEditor::drawVuNeedle (juce::Graphics& g) const
{
    if (! paintCache.hasImage() && ! art.vuSprite.isLoaded())
        return;

    const auto vu = getVuGeometry();
    const auto sweep = juce::Rectangle<float> (vu.pivot.x - vu.length, vu.pivot.y - vu.length, 2.0f * vu.length,
                                               vu.length)
                           .expanded (juce::jmax (3.5f * canvas.getScaleX(), 2.0f));
    if (! touchesRepaint (g, sweep))
        return;
    const float level = juce::jmax (vuLevel, 0.000001f);
    const float db = juce::jmax (20.0f * std::log10 (level), -100.0f);
    const float t = juce::jlimit (0.0f, 1.0f, (db + 20.0f) / 23.0f);
    const float angle = vu.restAngle + (vu.peakAngle - vu.restAngle) * t;
    const juce::Point<float> tip (vu.pivot.x + std::sin (angle) * vu.length, vu.pivot.y - std::cos (angle) * vu.length);

    const float sx = canvas.getScaleX();
    const float baseHalf = juce::jmax (3.5f * sx, 2.0f);
    const float tipHalf = juce::jmax (sx, 0.6f);
    const auto along = tip - vu.pivot;
    const float distance = along.getDistanceFromOrigin();
    const juce::Point<float> normal = distance > 0.0f ? juce::Point<float> (-along.y, along.x) / distance
                                                      : juce::Point<float> (1.0f, 0.0f);

    juce::Path needle;
    needle.startNewSubPath (vu.pivot + normal * baseHalf);
    needle.lineTo (tip + normal * tipHalf);
    needle.lineTo (tip - normal * tipHalf);
    needle.lineTo (vu.pivot - normal * baseHalf);
    needle.closeSubPath();

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (0, 0, canvas.getWidth(), juce::roundToInt (vu.pivot.y - 4.0f * sx));
    g.setColour (juce::Colour (Lanternmoth::Palette::vuNeedle));
    g.fillPath (needle);
}

void LanternmothAudioProcessorEditor::drawVuPeakLight (juce::Graphics& g) const
{
    if (! art.modeLightImage.isValid() || ! (vuLevel > 0.9f))
        return;

    const auto light = picturePixels (Layout::vuPeakLight.name).toFloat();
    if (! touchesRepaint (g, light))
        return;
    const float alpha = juce::jlimit (0.0f, 1.0f, (vuLevel - 0.9f) / 0.2f);
    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (alpha);
    g.drawImage (art.modeLightImage, light, juce::RectanglePlacement::stretchToFit);
}

void LanternmothAudioProcessorEditor::drawRateButtonGlow (juce::Graphics& g, const RateButtonEntry* entry) const
{
    if (entry == nullptr)
        return;

    const auto r = mainLayout.getRect (entry->name);
    const float sx = canvas.getScaleX(), sy = canvas.getScaleY();
    const juce::Rectangle<int> target (juce::roundToInt ((r.getX() + 3.0f) * sx),
                                       juce::roundToInt ((r.getY() + 3.0f) * sy),
                                       juce::roundToInt (juce::jmax (0.0f, r.getWidth() - 6.0f) * sx),
                                       juce::roundToInt (juce::jmax (0.0f, r.getHeight() - 6.0f) * sy));
    const auto g0 = entry->glowSource;
    const juce::Rectangle<int> source (g0.getX() + 3, g0.getY() + 3, juce::jmax (0, g0.getWidth() - 6),
                                       juce::jmax (0, g0.getHeight() - 6));

    juce::Graphics::ScopedSaveState state (g);
    juce::Path clip;
    clip.addRoundedRectangle (target.toFloat(), 6.0f * sx);
    g.reduceClipRegion (clip);
    if (art.buttonsGlowImage.isValid() && g.clipRegionIntersects (target) && ! source.isEmpty())
        g.drawImage (art.buttonsGlowImage, target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                     source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

void LanternmothAudioProcessorEditor::drawRateGlows (juce::Graphics& g, bool bypassed) const
{
    if (! art.buttonsGlowImage.isValid() || bypassed || ! isOn (ID::resEnabled))
        return;

    auto nearest = [this] (const char* parameterId) -> const RateButtonEntry*
    {
        const float current = rawValue (parameterId);
        const RateButtonEntry* best = nullptr;
        float bestDistance = 0.0f;
        for (const auto& entry : rateButtons)
        {
            if (entry.parameterId != parameterId)
                continue;
            const float distance = std::abs (entry.value - current);
            if (best == nullptr || distance < bestDistance)
            {
                best = &entry;
                bestDistance = distance;
            }
        }
        return best;
    };

    drawRateButtonGlow (g, nearest (ID::resSampleRate));
    drawRateButtonGlow (g, nearest (ID::resBitDepth));
}

void LanternmothAudioProcessorEditor::drawCompGauge (juce::Graphics& g, bool bypassed) const
{
    if (bypassed || ! isOn (ID::compEnabled))
        return;

    const float db = juce::jlimit (-20.0f, 0.0f, gaugeDb);
    const float t = juce::jlimit (0.0f, 1.0f, -db / 20.0f);
    if (! (t > 0.001f))
        return;

    const auto gauge = picturePixels (Layout::compGauge.name).toFloat();
    if (gauge.getWidth() > 0.5f && gauge.getHeight() > 0.5f && touchesRepaint (g, gauge))
    {
        g.setColour (juce::Colour (Lanternmoth::Palette::compGauge));
        g.fillRect (gauge.withWidth (gauge.getWidth() * t));
    }
}

void LanternmothAudioProcessorEditor::drawPresetName (juce::Graphics& g) const
{
    const auto area = picturePixels (Layout::presetNameButton.name);
    if (! g.clipRegionIntersects (area))
        return; // the meters' repaints leave the text alone: no layout for nothing
    g.setFont (boldDefaultFont (juce::jlimit (8.0f, 30.0f, 0.66f * (float) area.getHeight())));
    g.setColour (juce::Colour (Lanternmoth::Palette::presetName));
    g.drawText (pluginProcessor.presetManager.getDisplayName(), area, juce::Justification::centred, true);
}

void LanternmothAudioProcessorEditor::drawHoverBar (juce::Graphics& g) const
{
    if (hoverText.isEmpty())
        return;

    const auto bar = picturePixels (Layout::hoverBar.name);
    if (bar.getWidth() <= 0 || bar.getHeight() <= 0 || ! g.clipRegionIntersects (bar))
        return;

    g.setColour (juce::Colour (Lanternmoth::Palette::hoverBar));
    g.fillRoundedRectangle (bar.toFloat(), juce::jmin (0.4f * (float) bar.getHeight(), 8.0f));
    g.setFont (juce::Font (juce::jlimit (12.0f, 28.0f, 0.6f * (float) bar.getHeight())));
    g.setColour (juce::Colour (Lanternmoth::Palette::hoverText));
    const int padding = juce::jmax (bar.getHeight() / 3, 8);
    g.drawText (hoverText, bar.getX() + padding, bar.getY(), juce::jmax (0, bar.getWidth() - 2 * padding),
                bar.getHeight(), juce::Justification::centred, true);
}

void LanternmothAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (! readoutVisible)
        return;

    const float alpha = juce::jlimit (0.0f, 1.0f, readoutAlpha);
    const float drop = (1.0f - alpha) * 6.0f;
    const auto bubble = getReadoutBubble();
    if (bubble.getWidth() < 1 || bubble.getHeight() < 1)
        return;

    const auto area = bubble.toFloat().translated (0.0f, drop);
    const float h = (float) bubble.getHeight();
    g.setColour (withAlphaByte (Lanternmoth::Palette::readoutFace, alpha));
    g.fillRoundedRectangle (area, h / 2.0f);
    g.setColour (withAlphaByte (Lanternmoth::Palette::readoutOutline, 0.6f * alpha));
    g.drawRoundedRectangle (area, h / 2.0f, 1.2f);
    g.setColour (withAlphaByte (Lanternmoth::Palette::readoutText, alpha));
    g.setFont (boldDefaultFont (juce::jlimit (12.0f, 24.0f, 0.42f * h)));
    g.drawText (readoutText, area, juce::Justification::centred, false);
}

//==============================================================================
// Timer

juce::Rectangle<int> LanternmothAudioProcessorEditor::getReelsRepaintArea() const
{
    return layoutPixels (Layout::tapeReels.name).expanded (1).getIntersection (getLocalBounds());
}

juce::Rectangle<int> LanternmothAudioProcessorEditor::getCompGaugeRepaintArea() const
{
    return layoutPixels (Layout::compGauge.name).expanded (1).getIntersection (getLocalBounds());
}

juce::Rectangle<int> LanternmothAudioProcessorEditor::getVuRepaintArea() const
{
    const auto vu = getVuGeometry();
    const float sx = canvas.getScaleX();
    const float length = (vu.pivot.getDistanceFrom (vu.rest) + vu.pivot.getDistanceFrom (vu.peak)) / 2.0f;
    const float gap = juce::jmax (8.0f * sx, 4.0f);
    const juce::Rectangle<float> needle (vu.pivot.x - length - gap, vu.pivot.y - length - gap,
                                         juce::jmax (0.0f, 2.0f * length + 2.0f * gap),
                                         juce::jmax (0.0f, length + 2.0f * gap));
    const auto light = picturePixels (Layout::vuPeakLight.name).expanded (2).toFloat();

    juce::Rectangle<float> area;
    if (light.isEmpty())
        area = needle;
    else if (needle.isEmpty())
        area = light;
    else
        area = needle.getUnion (light);
    return canvas.pictureToEditor (area.getSmallestIntegerContainer()).getIntersection (getLocalBounds());
}

float LanternmothAudioProcessorEditor::getCurrentArtTier() const
{
    const auto& key = paintCache.getLastPaintKey();
    if (key.scale > 0.0f && key.width > 0)
        return Lanternmoth::EditorArt::computeArtTier (key.width, key.scale);

    float scale = 1.0f;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        scale = (float) display->scale;
    return Lanternmoth::EditorArt::computeArtTier (juce::jmax (1, canvas.getWidth()), scale);
}

bool LanternmothAudioProcessorEditor::isEditorShowing()
{
    if (Lanternmoth::EditorSwitches::headlessRender() != 0)
        return true;

    // Visible all the way up to a window: cheap, so every tick.
    const juce::Component* top = this;
    for (auto* c = top; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        top = c;
    }
    auto* peer = top->getPeer();
    if (peer == nullptr)
        return false;

    // Whether that window is minimised is a round trip to the window system:
    // asked again every few ticks only.
    if (--minimisedCheckTicks <= 0)
    {
        windowMinimised = peer->isMinimised();
        minimisedCheckTicks = minimisedCheckInterval;
    }
    return ! windowMinimised;
}

void LanternmothAudioProcessorEditor::timerCallback()
{
    bool repaintAll = false, repaintVu = false, repaintGauge = false, repaintReels = false;

    settingsOverlays->pollUpdateCheck();
    pollImport();

    if (autoEnablePending.exchange (false))
        applyAutoEnable();

    if (pluginProcessor.presetManager.takeChangedPending())
        pluginProcessor.presetManager.sendCurrentPresetChanged();

    {
        const bool bypassed = isBypassOn();
        const float magnitude = juce::jlimit (0.0f, 1.0f, rawValue (ID::magnitude) / 100.0f);
        const auto mask = getModuleEnableMask();
        if (bypassed != ledSnapshotBypassed || magnitude != ledSnapshotMagnitude || mask != ledSnapshotMask)
        {
            ledSnapshotBypassed = bypassed;
            ledSnapshotMagnitude = magnitude;
            ledSnapshotMask = mask;
            for (auto& entry : knobs)
                entry.component->repaint();
        }
    }

    if (! isEditorShowing())
    {
        paintCache.drop();
        reelFrames.clear();
        if (artReleaseEnabled && art.stackTier > 0.0f)
            art.releaseStackArt();
        return;
    }

    settingsOverlays->runPromptSteps();

    const bool bypassed = isBypassOn();

    {
        const float peak = pluginProcessor.outputPeak.load (std::memory_order_relaxed);
        const float coefficient = peak > vuLevel ? 0.45f : 0.12f;
        const float next = vuLevel + (peak - vuLevel) * coefficient;
        if (std::abs (next - vuLevel) > 0.0008f)
        {
            vuLevel = next;
            repaintVu = true;
        }
    }

    if (! bypassed && isOn (ID::compEnabled) && rawValue (ID::compAmount) > 0.5f)
    {
        const float reduction = pluginProcessor.drumBussModule.gainReductionDb.load (std::memory_order_relaxed);
        const float coefficient = gaugeDb > reduction ? 0.45f : 0.08f;
        const float next = gaugeDb + (reduction - gaugeDb) * coefficient;
        if (std::abs (next - gaugeDb) > 0.05f)
        {
            gaugeDb = next;
            repaintGauge = true;
        }
    }
    else if (gaugeDb != 0.0f)
    {
        gaugeDb = 0.0f;
        repaintGauge = true;
    }

    if (! bypassed && isOn (ID::tapeEnabled) && art.dynamicArtLoaded)
    {
        const double now = clock();
        if (now - reelLastMs >= reelStepMs)
        {
            reelLastMs = now;
            reelFrame = (reelFrame + 1) % Lanternmoth::Art::reelFrameCount;
            const int next = (reelFrame + 1) % Lanternmoth::Art::reelFrameCount;
            if (reelNextImage.isValid())
                std::swap (reelCurrentImage, reelNextImage);
            else if (! reelFrames.has (reelFrame))
                reelCurrentImage = Lanternmoth::Art::loadReelFrame (reelFrame);
            else
                reelCurrentImage = {};
            // Frames already held at the window's size need no decoding.
            reelNextImage = reelFrames.has (next) ? juce::Image() : Lanternmoth::Art::loadReelFrame (next);
            repaintReels = true;
        }
    }

    if (eqRangeSlider != nullptr && ! eqRangeSlider->isMouseButtonDown())
    {
        float low = rawValue (ID::eqHpfFreq);
        float high = rawValue (ID::eqLpfFreq);
        // Crossed cutoffs show the pair the filters can reach: sorted.
        if (low > high)
            std::swap (low, high);
        if (std::abs (eqRangeSlider->getMinValue() - low) > 0.5 || std::abs (eqRangeSlider->getMaxValue() - high) > 0.5)
        {
            eqRangeSlider->setMinAndMaxValues (low, high, juce::dontSendNotification);
            repaintAll = true;
        }
    }

    {
        const bool forced = Lanternmoth::EditorSwitches::forceHover() != 0;
        auto lit = [forced] (const juce::Button* button)
        { return forced || (button != nullptr && button->getState() != juce::Button::buttonNormal); };
        const bool lights[] { lit (&settingsButton),   lit (&prevPresetButton), lit (&presetNameButton),
                              lit (&nextPresetButton), lit (&savePresetButton), lit (powerButton) };
        bool* targets[] { &settingsHover, &prevHover, &presetNameHover, &nextHover, &saveHover, &powerHover };
        for (size_t i = 0; i < std::size (lights); ++i)
        {
            if (*targets[i] != lights[i])
            {
                *targets[i] = lights[i];
                repaintAll = true;
            }
        }
    }

    settingsOverlays->runSettingsTimerSteps();

    if (paintCache.isEnabled() && artReleaseEnabled && art.stackTier > 0.0f)
        if (++art.stackIdleTicks >= artReleaseTicks)
            art.releaseStackArt();

    presetOverlays.timerStep();

    if (! firstShowDone && getWidth() > 0 && getHeight() > 0)
    {
        firstShowDone = true;
        settingsOverlays->openAtFirstShow (Lanternmoth::EditorSwitches::forceSettings());
        presetOverlays.firstShow();
    }

    if (repaintAll)
    {
        timerRepaint (getLocalBounds());
    }
    else
    {
        if (repaintVu)
            timerRepaint (getVuRepaintArea());
        if (repaintGauge)
            timerRepaint (getCompGaugeRepaintArea());
        if (repaintReels)
            timerRepaint (getReelsRepaintArea());
    }

    if (readoutVisible)
    {
        const double now = clock();
        const double elapsed = juce::jmax (0.0, now - readoutClockMs);
        readoutClockMs = now;
        if (readoutDragging)
            readoutAlpha = (float) juce::jmin (1.0, (double) readoutAlpha + elapsed / 120.0);
        else
            readoutAlpha = (float) juce::jmax (0.0, (double) readoutAlpha - elapsed / 250.0);

        const auto bubble = getReadoutBubble();
        const juce::Rectangle<int> area (bubble.getX() - 2, bubble.getY() - 8, juce::jmax (0, bubble.getWidth() + 4),
                                         juce::jmax (0, bubble.getHeight() + 16));
        if (! readoutDragging && readoutAlpha <= 0.0f)
        {
            readoutVisible = false;
            readoutIsEqThumb = false;
            readoutSlider = nullptr;
        }
        if (area.getWidth() > 0 && area.getHeight() > 0)
            timerRepaint (area);
    }
}

void LanternmothAudioProcessorEditor::timerRepaint (juce::Rectangle<int> area)
{
    if (onTimerRepaint)
        onTimerRepaint (area);
    repaint (area);
}

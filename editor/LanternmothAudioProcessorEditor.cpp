/*
 * The plug-in's main editor: it holds the art, layouts, paint cache, meters, hover bar, value
 * read-out and overlays, and turns the controls' events into parameter writes. It draws a fixed
 * 3:4 picture that CanvasMapping scales into whatever size the host gives, centred on black when
 * the shape differs. resized() rebuilds that mapping, drops frames drawn at the old size, lets
 * HostSizeNegotiation decide whether to ask the host for another size, and places the controls and
 * overlays on the picture. paint() takes the static layers from the paint cache, then draws the
 * live elements in a fixed order. A timer polls the workers and delivers preset changes; while the
 * editor is shown it also steps the meters and glows and repaints only what changed, and while it
 * is hidden it releases frames and art.
 */
#include "editor/LanternmothAudioProcessorEditor.h"

#include "editor/EditorSwitches.h"
#include "editor/GlowLayout.h"
#include "editor/GuiPrefs.h"
#include "editor/HoverText.h"
#include "editor/MainLayout.h"
#include "editor/Palette.h"
#include "editor/widgets/EqRangeSlider.h"
#include "engine/ParameterIDs.h"
#include "overlays/SettingsOverlays.h"
#include "services/ActivityLog.h"

#include <cmath>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;
namespace Layout = Lanternmoth::MainLayout;
using Lanternmoth::touchesRepaint;
using Lanternmoth::Diagnostics::ActivityLog;
using Key = Lanternmoth::ParameterValueCache::Key;

// Controls are placed in layout coordinates and drawn through the canvas mapping, so the two must
// agree on the design canvas; a mismatch fails the build.
static_assert (Layout::canvasWidth == Lanternmoth::CanvasMapping::canvasWidth
               && Layout::canvasHeight == Lanternmoth::CanvasMapping::canvasHeight);

// Copies a layout rect field by field, with no scaling, so the result stays in design units.
juce::Rectangle<float> toRect (const Layout::DesignRect& r) { return { r.x, r.y, r.w, r.h }; }

juce::Font boldDefaultFont (float height) { return juce::Font (height, juce::Font::bold); }

// Physical pixels per logical pixel on the main display, where a host most
// likely shows a new window.
float primaryDisplayScale()
{
    // A missing primary display, or one reporting a scale of zero or less, falls back to 1, so the
    // art tier is always computed from a positive factor.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr && display->scale > 0.0 ? (float) display->scale : 1.0f;
}
} // namespace

//==============================================================================
LanternmothAudioProcessorEditor::LanternmothAudioProcessorEditor (LanternmothAudioProcessor& p)
    : juce::AudioProcessorEditor (&p)
    , clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
    , pluginProcessor (p)
    , mainLayout ("layout.json", Layout::canvasWidth, Layout::canvasHeight)
    , popupLayout ("save-popup-layout.json", 300.0f, 162.0f)
    , presetWindowLayout ("preset-window-layout.json", 1800.0f, 1355.0f)
    , paintCache (! Lanternmoth::EditorSwitches::noPaintCache(), Lanternmoth::EditorSwitches::paintCacheBudgetBytes())
    , artReleaseEnabled (! Lanternmoth::EditorSwitches::noArtRelease())
    , hoverBar (Lanternmoth::HoverText::makeDescriptions())
{
    // The shared look-and-feel is kept in a member, and the destructor detaches the editor from
    // it.
    dialLookAndFeel = Lanternmoth::DialLookAndFeel::getShared (art.dialImage, art.offKnobImage);
    setLookAndFeel (dialLookAndFeel.get());

    // Registered here and removed in the destructor; presetListChanged and currentPresetChanged
    // arrive through it.
    pluginProcessor.presetManager.addListener (this);

    // The actions are lambdas over this. The preset bar receives pointers to the std::function
    // members, and those are filled only further down.
    controls = std::make_unique<Lanternmoth::EditorControls> (*this, pluginProcessor.parameters, mainLayout, art,
                                                              makeControlActions());
    autoEnable = std::make_unique<Lanternmoth::ModuleAutoEnable> (pluginProcessor.parameters,
                                                                  pluginProcessor.presetManager);
    controls->setPresetName (pluginProcessor.presetManager.getCurrentPresetName());

    // These std::function members route the preset bar's clicks and the manager's events into
    // presetOverlays. The listener methods test them before calling.
    presetOverlays.addOverlaysTo (overlays);
    onPreviousPreset = [this] { presetOverlays.previousPreset(); };
    onNextPreset = [this] { presetOverlays.nextPreset(); };
    onPresetName = [this] { presetOverlays.openPresetWindow(); };
    onSavePreset = [this] { presetOverlays.saveCurrentPreset(); };
    onImportFinished = [this] (const juce::String& group) { presetOverlays.importFinished (group); };
    onPresetListChanged = [this] { presetOverlays.presetListChanged(); };
    onCurrentPresetChanged = [this] { presetOverlays.currentPresetChanged(); };

    // Loaded before the setSize below, so the first resized() places the controls from the loaded
    // layout.
    mainLayout.load();
    controls->applyGlowOverrides (Lanternmoth::GlowLayout::load());

    // The popup's three entries are registered with their defaults before its load() runs.
    popupLayout.add ("popup_nameField", nullptr, Lanternmoth::PresetSavePopup::defaultNameField);
    popupLayout.add ("popup_saveBtn", nullptr, Lanternmoth::PresetSavePopup::defaultSaveButton);
    popupLayout.add ("popup_cancelBtn", nullptr, Lanternmoth::PresetSavePopup::defaultCancelButton);
    popupLayout.load();
    presetWindowLayout.load();

    // settingsOverlays must exist before startUpdateCheck and the timer below, because both use
    // it.
    createSettingsOverlays();

    // Built once here. formatParameterValue looks parameter IDs up in this table before falling
    // back.
    valueFormatters = Lanternmoth::HoverText::makeValueFormatters();

    controls->addListeners (*this, *this);

    // Every pixel is painted (the background, or black without it), so
    // nothing behind the editor needs painting first.
    setOpaque (true);
    // Every key stays with the host, and on Linux a key that reaches the
    // editor's window never reaches the host: neither the editor nor its
    // controls take the keyboard (an overlay that uses keys takes it while
    // the user works with it).
    setWantsKeyboardFocus (false);
    // The limits and the 0.75 width-to-height ratio shape only resizes made through the
    // constrainer; a host can still set any size, and paint() letterboxes those. For example, a
    // width of 900 pairs with a height of 1200.
    setResizable (true, true);
    setResizeLimits (Lanternmoth::GuiPrefs::minWidth, Lanternmoth::GuiPrefs::minHeight, Lanternmoth::GuiPrefs::maxWidth,
                     Lanternmoth::GuiPrefs::maxHeight);
    if (auto* sizeRule = getConstrainer())
        sizeRule->setFixedAspectRatio (0.75);

    // Starts from the width stored on closing, fitted to the primary display's work area.
    const auto size = Lanternmoth::GuiPrefs::computeInitialSize (Lanternmoth::GuiPrefs::findPrimaryWorkArea(),
                                                                 Lanternmoth::GuiPrefs::loadWidth());
    setSize (size.x, size.y);
    // The art the first paint needs, decoded while the host makes and shows
    // the window.
    art.prefetch (Lanternmoth::EditorArt::computeArtTier (size.x, primaryDisplayScale()));

    // Started only after the controls, layouts and overlays exist, because the first tick touches
    // all of them.
    startTimer (timerIntervalMs);
    settingsOverlays->startUpdateCheck (false);

    ActivityLog::getInstance().writeLine ("editor opened  " + juce::String (getWidth()) + "x"
                                          + juce::String (getHeight()));
    autoEnable->start();
}

// autoEnable stops first so it makes no more parameter changes while the editor is torn down. The
// closing flag lets ClosingLine log once the members go.
LanternmothAudioProcessorEditor::~LanternmothAudioProcessorEditor()
{
    autoEnable->stop();
    closing = true;

    auto& log = ActivityLog::getInstance();
    log.drainBreadcrumbs();
    log.writeLine ("editor closing");

    // An import still running is cancelled, because the timer whose pollWorkers would report its
    // result is stopped below.
    pluginProcessor.presetManager.cancelImport();
    // Stores the width of the last picture shown at an allowed size, not the editor's current
    // size.
    hostSize.saveShownWidth();
    stopTimer();

    // The update check and a crash-report upload stop, or go to the keeper.
    settingsOverlays->cancelBackgroundWork();
    // The editor is detached from the shared look-and-feel before its member reference to it is
    // released.
    setLookAndFeel (nullptr);

    pluginProcessor.presetManager.removeListener (this);
    autoEnable->detach();
}

// Writes only when the pointed-to flag was set by the editor's destructor, so the line marks that
// the members are being destroyed.
LanternmothAudioProcessorEditor::ClosingLine::~ClosingLine()
{
    if (closing != nullptr && *closing)
        ActivityLog::getInstance().writeLine ("editor members destroyed");
}

//==============================================================================
// Construction

Lanternmoth::EditorControls::Actions LanternmothAudioProcessorEditor::makeControlActions()
{
    // presetBarHooks holds pointers to the members rather than copies. So each click calls
    // whatever the member holds at that moment, including onSettings, which is assigned in
    // createSettingsOverlays after the controls are built.
    Lanternmoth::EditorControls::Actions actions;
    actions.toggleModule = [this] (const char* enableId) { toggleBoolParameter (enableId); };
    actions.setParameter = [this] (const juce::String& id, float plain) { setParameterToValue (id, plain); };
    actions.selectDriveMode = [this] (int mode) { selectDriveMode (mode); };
    actions.eqRangeChanged = [this] { handleEqRangeChange(); };
    actions.eqThumbDrag = [this] (bool isMax, bool isDown) { handleEqThumbDrag (isMax, isDown); };
    actions.magnitudeChanged = [this] { repaint(); };
    actions.isBypassed = [this] { return isBypassOn(); };
    actions.presetBarHooks = { &onSettings, &onPreviousPreset, &onPresetName, &onNextPreset, &onSavePreset };
    return actions;
}

void LanternmothAudioProcessorEditor::createSettingsOverlays()
{
    Lanternmoth::SettingsOverlays::EditorHooks hooks;
    hooks.setEditorWidth = [this] (int width) { setEditorWidth (width); };
    hooks.currentArtTier = [this] { return getCurrentArtTier(); };
    // Caches the update flag that drawUpdateBadge reads on every paint, then repaints so the badge
    // appears or goes.
    hooks.updateStateChanged = [this]
    {
        updateAvailable = settingsOverlays->isUpdateAvailable();
        repaint();
    };
    hooks.makePopupArt = [this] { return art.makePopupArt (getCurrentArtTier()); };
    hooks.clock = [this] { return clock(); };
    hooks.wrapperType = (int) pluginProcessor.wrapperType;

    settingsOverlays = std::make_unique<Lanternmoth::SettingsOverlays> (*this, desktop, std::move (hooks));
    // Each overlay window joins overlays, so resized() keeps it on the picture.
    for (auto* window : settingsOverlays->getWindows())
        overlays.push_back (window);
    onSettings = [this] { settingsOverlays->showSettings(); };
}

//==============================================================================
// Size

void LanternmothAudioProcessorEditor::setEditorWidth (int width)
{
    // Clamps the width to the allowed range, derives the height from it, and keeps the editor's
    // position. The width is stored at once, whereas sizes the host gives are stored by
    // saveShownWidth on closing.
    const auto clamped = juce::jlimit (Lanternmoth::GuiPrefs::minWidth, Lanternmoth::GuiPrefs::maxWidth, width);
    setBounds (getX(), getY(), clamped, Lanternmoth::GuiPrefs::heightForWidth (clamped));
    Lanternmoth::GuiPrefs::saveWidth (clamped);
}

void LanternmothAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // Only right-clicks that reach the editor itself open the menu.
    if (event.mods.isRightButtonDown())
        showGuiScaleMenu();
}

juce::PopupMenu LanternmothAudioProcessorEditor::makeGuiScaleMenu() const
{
    juce::PopupMenu menu;
    // A menu's window takes the menu's own look, never its target's.
    menu.setLookAndFeel (dialLookAndFeel.get());
    menu.addSectionHeader ("GUI Scale");
    // Item IDs start at 1 because a dismissed menu returns 0. The callback maps ID n back to
    // scalePercents[n - 1].
    int id = 1;
    for (const auto percent : Lanternmoth::GuiPrefs::scalePercents)
    {
        // A scale is ticked when the picture width lies within 8 pixels of that scale's width, so
        // a size a host has rounded still shows its scale.
        const bool ticked = std::abs (canvas.getWidth() - Lanternmoth::GuiPrefs::widthForPercent (percent)) < 9;
        menu.addItem (id++, juce::String (percent) + "%", true, ticked);
    }
    return menu;
}

void LanternmothAudioProcessorEditor::showGuiScaleMenu()
{
    // The menu uses keys (arrows, Return, Escape), and the framework closes it
    // at once while no window of the plug-in's has the keyboard.
    menuKeyboard.take();
    // The menu returns asynchronously, and the editor may be deleted by then. The SafePointer
    // becomes null in that case.
    juce::Component::SafePointer<LanternmothAudioProcessorEditor> safe (this);
    makeGuiScaleMenu().showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (this),
        [safe] (int result)
        {
            // The keyboard is released on every result, including a dismissed menu, while the
            // editor still exists.
            if (safe != nullptr)
                safe->menuKeyboard.release();
            // 0 (dismissed) and any ID past the list change nothing.
            if (safe == nullptr || result < 1 || result > (int) std::size (Lanternmoth::GuiPrefs::scalePercents))
                return;
            safe->setEditorWidth (
                Lanternmoth::GuiPrefs::widthForPercent (Lanternmoth::GuiPrefs::scalePercents[result - 1]));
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
    return getLayoutPixels().inEditor (name);
}

juce::Component* LanternmothAudioProcessorEditor::findControl (const juce::String& name) const
{
    return controls->find (name);
}

void LanternmothAudioProcessorEditor::resized()
{
    // Rebuilt first, because everything below reads the picture's size and position from it.
    canvas = Lanternmoth::CanvasMapping (getLocalBounds());
    // Resized before the first paint: the art being decoded for it follows.
    art.retargetPrefetch (Lanternmoth::EditorArt::computeArtTier (canvas.getWidth(), primaryDisplayScale()));
    // The cached image was drawn at the old size.
    paintCache.drop();
    // Frames held at the old size would be reported as held and then dropped
    // by the next paint, leaving the reels blank until the next step.
    tapeReels.dropHeldFrames();
    // A size is returned only when the host should be asked for an allowed one. The ask runs after
    // this call returns.
    if (const auto wanted = hostSize.editorResized ({ getWidth(), getHeight() }, isSizeHeldByView()))
        askHostForSize (*wanted);

    // Controls are placed through the layout pixels that belong to the new canvas.
    controls->place (getLayoutPixels());

    // The one place the overlays are put: on the picture, never over the
    // black margins of a size that is not 3:4.
    for (auto* overlay : overlays)
        if (overlay != nullptr)
            overlay->setBounds (canvas.getPicture());
}

// After this resize has returned: a host's wrapper ignores size changes made
// while it is resizing the view itself.
void LanternmothAudioProcessorEditor::askHostForSize (juce::Point<int> wanted)
{
    // The size at the time of the ask is captured. If the host resizes the editor again before the
    // call runs, the stale ask is dropped.
    const juce::Point<int> given (getWidth(), getHeight());
    juce::Component::SafePointer<LanternmothAudioProcessorEditor> safe (this);
    juce::MessageManager::callAsync (
        [safe, wanted, given]
        {
            if (safe != nullptr && safe->getWidth() == given.x && safe->getHeight() == given.y)
                safe->setSize (wanted.x, wanted.y);
        });
}

// A host that follows an ask sizes its view, this editor's parent, to it.
void LanternmothAudioProcessorEditor::parentSizeChanged()
{
    // Reports whether the view now holds the editor's size, so HostSizeNegotiation can tell
    // whether an ask was followed.
    hostSize.viewResized ({ getWidth(), getHeight() }, isSizeHeldByView());
}

// Whether the host's view has the editor's size; without a view the editor
// is its own window.
bool LanternmothAudioProcessorEditor::isSizeHeldByView() const
{
    const auto* view = getParentComponent();
    if (view == nullptr)
        return true;
    // The editor's bounds are converted into the view's coordinates, which takes any scaling
    // between them into account. A difference of up to 1 pixel is allowed for rounding.
    const auto shown = view->getLocalArea (this, getLocalBounds());
    return std::abs (shown.getWidth() - view->getWidth()) <= 1 && std::abs (shown.getHeight() - view->getHeight()) <= 1;
}

//==============================================================================
// Parameters

juce::uint32 LanternmothAudioProcessorEditor::getModuleEnableMask() const noexcept
{
    // Bit i is set when module i is on, and modules past the 32nd are left out. The mask feeds
    // both the paint key and the LED snapshot, so toggling a module changes both.
    juce::uint32 mask = 0;
    const auto& modules = controls->getModules();
    for (size_t i = 0; i < modules.size() && i < 32; ++i)
        if (values.isOn (modules[i].enableKey))
            mask |= (juce::uint32) 1 << i;
    return mask;
}

float LanternmothAudioProcessorEditor::dialActivity (const juce::String& parameterId) const
{
    // Bypass turns every dial's activity to 0.
    if (isBypassOn())
        return 0.0f;

    // Lists the dials that belong to a switchable module, with that module's enable key. Dials not
    // listed, such as the gains, always report 1.
    static const std::pair<const char*, Key> moduleOf[] {
        { ID::distDrive, Key::distEnabled },      { ID::distCrunch, Key::distEnabled },
        { ID::distDamp, Key::distEnabled },       { ID::tapeSat, Key::tapeEnabled },
        { ID::tapeWow, Key::tapeEnabled },        { ID::tapeFlutter, Key::tapeEnabled },
        { ID::tapeWear, Key::tapeEnabled },       { ID::tapeFlux, Key::tapeEnabled },
        { ID::compBoomAmount, Key::boomEnabled }, { ID::compBoomFreq, Key::boomEnabled },
        { ID::compBoomDecay, Key::boomEnabled },  { ID::compAmount, Key::compEnabled },
        { ID::compTransients, Key::compEnabled }, { ID::compAttack, Key::compEnabled },
        { ID::compRelease, Key::compEnabled },    { ID::resMix, Key::resEnabled },
    };

    for (const auto& [id, enable] : moduleOf)
    {
        if (parameterId == id)
        {
            if (! values.isOn (enable))
                return 0.0f;
            // The magnitude's plain value is scaled by 0.01 and clamped, so 50 gives 0.5 and any
            // value above 100 gives 1.
            return juce::jlimit (0.0f, 1.0f, values.get (Key::magnitude) * 0.01f);
        }
    }
    return 1.0f;
}

void LanternmothAudioProcessorEditor::toggleBoolParameter (const juce::String& parameterId)
{
    auto* parameter = pluginProcessor.parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    // A normalised value above 0.5 counts as on and is set to 0; otherwise it is set to 1. The
    // gesture brackets the single change, so the host records it as one edit.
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
    // The plain value is converted to the normalised form the host expects, through the
    // parameter's own range.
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
    // The mode index is written as a plain value and converted through the parameter's range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
    parameter->endChangeGesture();
    repaint();
}

// Only the cutoff the grabbed thumb shows is written: with crossed cutoffs the
// control shows the sorted pair, its right thumb the low cut, and writing by
// position would move the one not touched.
juce::RangedAudioParameter* LanternmothAudioProcessorEditor::grabbedEqCutoff() const
{
    const auto* eqRange = controls->getEqRange();
    if (eqRange == nullptr)
        return nullptr;
    // Chooses by which cutoff the grabbed thumb carries, not by whether it is the left or right
    // thumb.
    return pluginProcessor.parameters.getParameter (eqRange->isDraggingLowCut() ? ID::eqHpfFreq : ID::eqLpfFreq);
}

void LanternmothAudioProcessorEditor::handleEqRangeChange()
{
    auto* eqRange = controls->getEqRange();
    if (eqRange == nullptr)
        return;

    // Reads the value of the thumb being dragged. Which parameter receives it is decided by
    // grabbedEqCutoff, because with crossed cutoffs the max thumb can carry the low cut.
    const double value = eqRange->isDraggingMax() ? eqRange->getMaxValue() : eqRange->getMinValue();
    if (auto* cutoff = grabbedEqCutoff())
        cutoff->setValueNotifyingHost (cutoff->convertTo0to1 ((float) value));
    repaint();
}

void LanternmothAudioProcessorEditor::handleEqThumbDrag (bool isMax, bool isDown)
{
    // Looked up on both press and release, so the gesture is ended on the same cutoff it was begun
    // on, as long as the grabbed thumb keeps the same cutoff.
    auto* cutoff = grabbedEqCutoff();

    if (isDown)
    {
        if (cutoff != nullptr)
            cutoff->beginChangeGesture();

        const auto* eqRange = controls->getEqRange();
        // Without an EQ control the read-out starts from 0.
        const double value = eqRange != nullptr ? (isMax ? eqRange->getMaxValue() : eqRange->getMinValue()) : 0.0;
        valueReadout.eqThumbGrabbed (isMax, value, clock());
        repaint();
    }
    else
    {
        if (cutoff != nullptr)
            cutoff->endChangeGesture();
        valueReadout.dragEnded();
    }
}

//==============================================================================
// Preset manager

void LanternmothAudioProcessorEditor::presetListChanged()
{
    if (onPresetListChanged)
        onPresetListChanged();
    repaint();
}

void LanternmothAudioProcessorEditor::currentPresetChanged()
{
    // The preset name is refreshed before the overlays hear of the change.
    controls->setPresetName (pluginProcessor.presetManager.getCurrentPresetName());
    if (onCurrentPresetChanged)
        onCurrentPresetChanged();
    repaint();
}

//==============================================================================
// Hover and read-out

void LanternmothAudioProcessorEditor::mouseEnter (const juce::MouseEvent& event)
{
    // Only the hover bar's area is repainted, and only when its text changed.
    if (hoverBar.enter (controls->hoverKeyOf (event.eventComponent)))
        repaint (hoverBar.getRepaintArea (getLayoutPixels()));
}

void LanternmothAudioProcessorEditor::mouseExit (const juce::MouseEvent& event)
{
    if (hoverBar.exit (controls->hoverKeyOf (event.eventComponent)))
        repaint (hoverBar.getRepaintArea (getLayoutPixels()));
}

juce::String LanternmothAudioProcessorEditor::formatParameterValue (const juce::String& parameterId, float value) const
{
    // First the table from makeValueFormatters is tried. Next comes the parameter's own text for
    // the value snapped to a legal step. Last, for unknown IDs, the raw value is printed with two
    // decimals, so 3.14159 reads "3.14".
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
    valueReadout.knobDragStarted (*slider, clock());
    repaint();
}

void LanternmothAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    valueReadout.sliderValueChanged (*slider, controls->getEqRange());
}

void LanternmothAudioProcessorEditor::sliderDragEnded (juce::Slider*) { valueReadout.dragEnded(); }

//==============================================================================
// Painting: the static layers from the cache, then the live elements in order

Lanternmoth::PaintKey LanternmothAudioProcessorEditor::makePaintKey (const juce::Graphics& g) const
{
    // The key gathers what the static stack is drawn from: picture size, physical pixel scale,
    // bypass, magnitude and the module mask.
    return Lanternmoth::PaintKey::make (canvas.getWidth(), canvas.getHeight(),
                                        g.getInternalContext().getPhysicalPixelScaleFactor(), values.get (Key::bypass),
                                        values.get (Key::magnitude), getModuleEnableMask());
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
        // From here on, picture coordinates start at the picture's corner, and the clip keeps
        // every live element out of the black margins.
        g.setOrigin (canvas.getPicture().getPosition());
        g.reduceClipRegion (canvas.getLocalPicture());
    }

    const auto key = makePaintKey (g);
    const float magnitude = key.magnitude;
    const bool bypassed = key.bypassed;
    const auto pixels = getLayoutPixels();

    art.loadDynamicArt();

    // The first callback fits the stack art to the tier for this key's width and scale. The second
    // draws the static stack into the cache's target.
    paintCache.paint (
        g, key,
        [this, &key] (bool rebuild)
        { art.applyStackArtRule (Lanternmoth::EditorArt::computeArtTier (key.width, key.scale), rebuild); },
        [this, &key] (juce::Graphics& target) { drawStaticStack (target, key.bypassed, key.magnitude); });

    // Live elements are drawn over the cached stack, and their order here is their stacking order.
    drawHoverGlows (g, bypassed);
    drawUpdateBadge (g);
    drawEqRange (g, bypassed);
    drawMagnitudeHandle (g, magnitude);
    drawBoomSoloLed (g, bypassed);
    tapeReels.draw (g, pixels, ! bypassed && values.isOn (Key::tapeEnabled), art.reelOffImage);
    drawDriveModeLight (g, bypassed, magnitude);
    if (paintCache.hasImage() || art.vuSprite.isLoaded())
        vuMeter.drawNeedle (g, pixels);
    vuMeter.drawPeakLight (g, pixels, art.modeLightImage);
    drawRateGlows (g, bypassed);
    compressorGauge.draw (g, pixels, ! bypassed && values.isOn (Key::compEnabled));
    drawPresetName (g);
    hoverBar.draw (g, pixels);
}

void LanternmothAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the child components, so the read-out stays above the controls it describes.
    valueReadout.draw (g, getLayoutPixels());
}

void LanternmothAudioProcessorEditor::drawStaticStack (juce::Graphics& g, bool bypassed, float magnitude) const
{
    // Layers are stacked from bottom to top. Without a background sprite, the fallback colour
    // still fills every pixel, which keeps the editor opaque.
    const auto full = canvas.getLocalPicture().toFloat();
    if (art.editorBackgroundSprite.isLoaded())
        Lanternmoth::Art::drawSprite (g, art.editorBackgroundSprite, full);
    else
        g.fillAll (juce::Colour (Lanternmoth::Palette::fallbackBackground));

    // While bypassed, the off art is used only if it has loaded; otherwise the normal I/O art is
    // drawn.
    Lanternmoth::Art::drawSprite (g, bypassed && art.ioOffSprite.isLoaded() ? art.ioOffSprite : art.ioSprite, full);

    drawModulePanel (g, Key::resEnabled, bypassed, magnitude);
    drawModulePanel (g, Key::compEnabled, bypassed, magnitude);
    drawModulePanel (g, Key::distEnabled, bypassed, magnitude);
    Lanternmoth::Art::drawSprite (g, art.vuSprite, full);
    drawModulePanel (g, Key::tapeEnabled, bypassed, magnitude);
    drawModulePanel (g, Key::boomEnabled, bypassed, magnitude);
    Lanternmoth::Art::drawSprite (g, art.topBarSprite, full);
}

void LanternmothAudioProcessorEditor::drawModulePanel (juce::Graphics& g, Key enableKey, bool bypassed,
                                                       float magnitude) const
{
    const auto& modules = controls->getModules();
    const auto found = std::find_if (modules.begin(), modules.end(),
                                     [enableKey] (const auto& m) { return m.enableKey == enableKey; });
    // An enable key with no module entry draws nothing.
    if (found == modules.end())
        return;

    const auto full = canvas.getLocalPicture().toFloat();
    if (found->offSprite != nullptr)
        Lanternmoth::Art::drawSprite (g, *found->offSprite, full);

    // The on art is laid over the off art at the magnitude as opacity, so the panel fades between
    // the two. The opacity is reset so later layers draw at full strength.
    if (! bypassed && values.isOn (enableKey) && found->onSprite != nullptr && magnitude > 0.0f)
    {
        g.setOpacity (magnitude);
        Lanternmoth::Art::drawSprite (g, *found->onSprite, full);
        g.setOpacity (1.0f);
    }
}

// Draws a glow sprite that was drawn against a reference rect f, in design units, so that f lands
// exactly on the current rect of the target control. The sprite is scaled by the target's size
// over f's size and shifted so that f's left edge meets the target's left edge. If the target is
// twice as wide as f, the sprite is drawn at twice the picture width. This keeps the glow on a
// control that layout.json moves or resizes.
void LanternmothAudioProcessorEditor::drawGlowMapped (juce::Graphics& g, const Lanternmoth::Art::Sprite& sprite,
                                                      juce::Rectangle<float> f, const juce::String& targetKey) const
{
    // A zero-sized reference rect would divide by zero below.
    if (! sprite.isLoaded() || f.getWidth() <= 0.0f || f.getHeight() <= 0.0f)
        return;

    const auto t = mainLayout.getRect (targetKey);
    const float w = (float) canvas.getWidth(), h = (float) canvas.getHeight();
    const float sx = canvas.getScaleX(), sy = canvas.getScaleY();
    const float dw = w * t.getWidth() / f.getWidth();
    const float dh = h * t.getHeight() / f.getHeight();
    const juce::Rectangle<float> dest (sx * t.getX() - f.getX() / Layout::canvasWidth * dw,
                                       sy * t.getY() - f.getY() / Layout::canvasHeight * dh, dw, dh);
    Lanternmoth::Art::drawSprite (g, sprite, dest);
}

void LanternmothAudioProcessorEditor::drawHoverGlows (juce::Graphics& g, bool bypassed) const
{
    const auto full = canvas.getLocalPicture().toFloat();
    // trackHoverGlows fills these six flags by index from getGlowingButtons, so their order here
    // must match that list.
    const auto& [settings, previous, presetName, next, save, power] = glowing;
    if (settings)
        Lanternmoth::Art::drawSprite (g, art.settingsHoverSprite, full);
    if (previous)
        Lanternmoth::Art::drawSprite (g, art.prevHoverSprite, full);
    if (presetName)
        drawGlowMapped (g, art.presetBarHoverSprite, toRect (Layout::presetNameGlowRef), Layout::presetNameButton.name);
    if (next)
        drawGlowMapped (g, art.nextHoverSprite, toRect (Layout::nextGlowRef), Layout::nextPresetButton.name);
    if (save)
        drawGlowMapped (g, art.saveHoverSprite, toRect (Layout::saveGlowRef), Layout::savePresetButton.name);
    // The power button glows while bypassed, and on hover while not.
    if (bypassed != power)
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
    // The dot's diameter is 32% of the button's width, and at least 6 pixels. It sits over the
    // button's top-right corner, with a ring 1.4 times as wide centred on it. For example, a
    // 50-pixel button gives a 16-pixel dot and a 22.4-pixel ring.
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
    // The bypassed art is used only if it has loaded.
    const auto& fill = bypassed && art.eqFillOffSprite.isLoaded() ? art.eqFillOffSprite : art.eqFillSprite;
    const auto& handle = bypassed && art.eqHandleOffImage.isValid() ? art.eqHandleOffImage : art.eqHandleImage;
    const auto* eqRange = controls->getEqRange();
    if (! fill.isLoaded() || eqRange == nullptr)
        return;

    const auto pixels = getLayoutPixels();
    const auto r = pixels.inPicture (Layout::eqRange.name).toFloat();
    const auto range = pluginProcessor.parameters.getParameterRange (ID::eqHpfFreq);
    // Both thumbs are clamped into the high-pass cutoff's range and normalised through it, so they
    // share one scale along the track. For example, 0.25 on a 400-pixel track starting at 100 puts
    // xLo at 200.
    const float lo = range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) eqRange->getMinValue()));
    const float hi = range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) eqRange->getMaxValue()));
    const float xLo = r.getX() + r.getWidth() * lo;
    const float xHi = r.getX() + r.getWidth() * hi;

    const auto full = canvas.getLocalPicture().toFloat();
    // The fill sprite's bounds are scaled from its own canvas to the picture.
    const auto sx = full.getWidth() / fill.canvas.getWidth(), sy = full.getHeight() / fill.canvas.getHeight();
    const juce::Rectangle<float> spriteArea (fill.bounds.getX() * sx, fill.bounds.getY() * sy,
                                             fill.bounds.getWidth() * sx, fill.bounds.getHeight() * sy);
    const auto low = pixels.inPicture (Layout::eqLowOffset.name).toFloat();
    const auto high = pixels.inPicture (Layout::eqHighOffset.name).toFloat();
    // Widens each handle row by half a handle on each side of the track, so the test also covers a
    // handle centred on either end.
    const auto handleTrack = [&r] (juce::Rectangle<float> row)
    { return row.withX (r.getX() - row.getWidth() / 2.0f).withWidth (r.getWidth() + row.getWidth()); };
    // Repaints that touch neither the fill nor a handle track skip the EQ.
    if (! touchesRepaint (g, spriteArea.getUnion (handleTrack (low)).getUnion (handleTrack (high))))
        return;

    // The fill is clipped to the span between the thumbs; equal positions draw no fill.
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
        // Each handle is centred horizontally on its thumb's position, in the row its layout entry
        // gives.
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

    const auto m = getLayoutPixels().inPicture (Layout::magnitude.name).toFloat();
    const float sx = canvas.getScaleX(), sy = canvas.getScaleY();
    // The handle is 22% of the image's own size, scaled with the canvas. It is centred vertically
    // on the track and sits at the magnitude's fraction along it, so 0.5 puts it in the middle.
    const float hw = (float) image.getWidth() * sx * 0.22f;
    const float hh = (float) image.getHeight() * sy * 0.22f;
    const juce::Rectangle<float> handle (m.getX() + magnitude * m.getWidth() - hw / 2.0f,
                                         m.getY() + m.getHeight() / 2.0f - hh / 2.0f, hw, hh);
    if (touchesRepaint (g, handle))
        g.drawImage (image, handle, juce::RectanglePlacement::stretchToFit);
}

void LanternmothAudioProcessorEditor::drawBoomSoloLed (juce::Graphics& g, bool bypassed) const
{
    // The module-off LED wins over the solo state whenever the editor is bypassed or the boom
    // module is off.
    const auto& image = bypassed || ! values.isOn (Key::boomEnabled) ? art.boomSoloModuleOffImage
                        : values.isOn (Key::compBoomSolo)            ? art.boomSoloOnImage
                                                                     : art.boomSoloOffImage;
    const auto area = getLayoutPixels().inPicture (Layout::boomSolo.name).toFloat();
    if (image.isValid() && touchesRepaint (g, area))
        boomSoloLayer.draw (g, area, image.getPixelData(),
                            [&image, area] (juce::Graphics& target)
                            { target.drawImage (image, area, juce::RectanglePlacement::stretchToFit); });
}

void LanternmothAudioProcessorEditor::drawDriveModeLight (juce::Graphics& g, bool bypassed, float magnitude) const
{
    // The light stays dark when bypassed, when drive is off, or when the magnitude is 0. Because
    // the test is written as not greater than 0, a NaN magnitude also leaves it dark.
    if (! art.modeLightImage.isValid() || bypassed || ! values.isOn (Key::distEnabled) || ! (magnitude > 0.0f))
        return;

    const int mode = (int) values.get (Key::distMode);
    // Only modes 0 to 3 have a light in driveModes.
    if (mode < 0 || mode > 3)
        return;

    const auto rect = getLayoutPixels().inPicture (Layout::driveModes[mode].lightName).toFloat();
    if (! touchesRepaint (g, rect))
        return;
    if (magnitude < 1.0f)
        g.setOpacity (magnitude);
    g.drawImage (art.modeLightImage, rect, juce::RectanglePlacement::stretchToFit);
    if (magnitude < 1.0f)
        g.setOpacity (1.0f);
}

void LanternmothAudioProcessorEditor::drawRateButtonGlow (juce::Graphics& g,
                                                          const Lanternmoth::EditorControls::RateButton* entry) const
{
    if (entry == nullptr)
        return;

    const auto r = mainLayout.getRect (entry->name);
    const float sx = canvas.getScaleX(), sy = canvas.getScaleY();
    // The target is the button's rect inset by 3 design units on each side and scaled; the source
    // is inset by 3 pixels in the glow image. For example, a 40x20 button at a scale of 1.5 gives
    // a 51x21 target. Both are clipped to a rounded rect whose radius is 6 scaled.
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
    if (! art.buttonsGlowImage.isValid() || bypassed || ! values.isOn (Key::resEnabled))
        return;

    // The key whose value is nearest the parameter's.
    auto nearest = [this] (Key key) -> const Lanternmoth::EditorControls::RateButton*
    {
        const float current = values.get (key);
        const auto* parameterId = Lanternmoth::ParameterValueCache::idOf (key);
        const Lanternmoth::EditorControls::RateButton* best = nullptr;
        float bestDistance = 0.0f;
        for (const auto& entry : controls->getRateButtons())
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

    drawRateButtonGlow (g, nearest (Key::resSampleRate));
    drawRateButtonGlow (g, nearest (Key::resBitDepth));
}

void LanternmothAudioProcessorEditor::drawPresetName (juce::Graphics& g) const
{
    const auto area = getLayoutPixels().inPicture (Layout::presetNameButton.name);
    if (! g.clipRegionIntersects (area))
        return; // the meters' repaints leave the text alone: no layout for nothing
    // The text is 66% of the area's height, held between 8 and 30. So a 30-pixel area gives 19.8,
    // and a 60-pixel area gives 30.
    g.setFont (boldDefaultFont (juce::jlimit (8.0f, 30.0f, 0.66f * (float) area.getHeight())));
    g.setColour (juce::Colour (Lanternmoth::Palette::presetName));
    g.drawText (pluginProcessor.presetManager.getDisplayName(), area, juce::Justification::centred, true);
}

// Uses the last painted key when there is one. Before the first paint, it uses the scale of the
// display under the editor (or 1 if none) and a width of at least 1.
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

//==============================================================================
// Timer: one tick every 16 ms, the steps in this order

void LanternmothAudioProcessorEditor::timerCallback()
{
    // Collects which areas changed during this tick; repaintWhatChanged issues them together near
    // the end.
    Repaints repaints;

    // These four steps run even while the editor is hidden, so imports, auto-enable, preset
    // changes and LED state keep up.
    pollWorkers();
    if (autoEnable->applyPending())
        repaint();
    deliverPresetChange();
    refreshKnobsWhenLedsChange();

    // While the editor is hidden, it releases frames and art and skips every drawing step below.
    if (! isEditorShowing())
    {
        releaseWhileHidden();
        return;
    }

    // Everything from here on runs only while the editor is showing.
    settingsOverlays->runPromptSteps();
    stepMeters (repaints);
    syncEqRange (repaints);
    trackHoverGlows (repaints);
    settingsOverlays->runSettingsTimerSteps();
    releaseIdleStackArt();
    presetOverlays.timerStep();
    runFirstShowSwitches();
    repaintWhatChanged (repaints);
    // Runs after the other repaints, using the same clock as the read-out it steps.
    fadeValueReadout();
}

// What the workers finished: the update check and a preset import.
void LanternmothAudioProcessorEditor::pollWorkers()
{
    settingsOverlays->pollUpdateCheck();

    juce::String groupName;
    bool success = false;
    // Reports true once an import has finished, with its group name and whether it succeeded.
    if (pluginProcessor.presetManager.pollImport (groupName, success))
    {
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
}

// A preset change made off the message thread reaches the listeners here.
void LanternmothAudioProcessorEditor::deliverPresetChange()
{
    // Here, on the message thread, the change is sent to the listeners, including
    // currentPresetChanged.
    if (pluginProcessor.presetManager.takeChangedPending())
        pluginProcessor.presetManager.sendCurrentPresetChanged();
}

// The knobs' LEDs follow bypass, the magnitude and the modules' switches.
void LanternmothAudioProcessorEditor::refreshKnobsWhenLedsChange()
{
    const bool bypassed = isBypassOn();
    // The magnitude is normalised the same way as in dialActivity. The comparison is exact,
    // because each tick repeats the same computation.
    const float magnitude = juce::jlimit (0.0f, 1.0f, values.get (Key::magnitude) / 100.0f);
    const auto mask = getModuleEnableMask();
    if (bypassed != ledSnapshotBypassed || magnitude != ledSnapshotMagnitude || mask != ledSnapshotMask)
    {
        ledSnapshotBypassed = bypassed;
        ledSnapshotMagnitude = magnitude;
        ledSnapshotMask = mask;
        controls->repaintKnobs();
    }
}

bool LanternmothAudioProcessorEditor::isEditorShowing()
{
    // A headless render always counts as showing.
    if (Lanternmoth::EditorSwitches::headlessRender() != 0)
        return true;

    // Visible all the way up to a window: cheap, so every tick.
    const juce::Component* top = this;
    // A hidden ancestor anywhere up the chain counts as not showing.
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

void LanternmothAudioProcessorEditor::releaseWhileHidden()
{
    paintCache.drop();
    tapeReels.dropHeldFrames();
    if (! artReleaseEnabled)
        return;
    // stackTier above 0 means stack art is held, so only then is there anything to release.
    if (art.stackTier > 0.0f)
        art.releaseStackArt();
    // Hidden before its first paint: the art decoded for that paint goes too,
    // once the host has had time to show the window.
    if (hiddenTicks < prefetchReleaseTicks && ++hiddenTicks == prefetchReleaseTicks)
        art.releasePrefetchedArt();
}

void LanternmothAudioProcessorEditor::stepMeters (Repaints& repaints)
{
    const bool bypassed = isBypassOn();
    // The peak is a single value read on its own, so the relaxed load needs no ordering with other
    // data.
    repaints.vu = vuMeter.step (pluginProcessor.outputPeak.load (std::memory_order_relaxed));

    // The compressor counts as working only with its amount above 0.5. Otherwise the gauge steps
    // toward 0 and the gain reduction is not read.
    const bool compressing = ! bypassed && values.isOn (Key::compEnabled) && values.get (Key::compAmount) > 0.5f;
    repaints.gauge = compressorGauge.step (
        compressing,
        compressing ? pluginProcessor.drumBussModule.gainReductionDb.load (std::memory_order_relaxed) : 0.0f);

    // The reels move only once the dynamic art they draw from has loaded.
    repaints.reels = tapeReels.step (! bypassed && values.isOn (Key::tapeEnabled) && art.dynamicArtLoaded, clock);
}

// The EQ's thumbs follow automation, except while the user holds them.
void LanternmothAudioProcessorEditor::syncEqRange (Repaints& repaints)
{
    auto* eqRange = controls->getEqRange();
    // While the user holds a thumb, automation values would fight the drag, so the thumbs are left
    // alone.
    if (eqRange == nullptr || eqRange->isMouseButtonDown())
        return;

    // Crossed cutoffs show as the sorted pair the filters can reach.
    if (eqRange->showCutoffs (values.get (Key::eqHpfFreq), values.get (Key::eqLpfFreq), 0.5))
        repaints.all = true;
}

void LanternmothAudioProcessorEditor::trackHoverGlows (Repaints& repaints)
{
    const bool forced = Lanternmoth::EditorSwitches::forceHover() != 0;
    const auto buttons = controls->getGlowingButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // Any state other than normal, such as hovered or pressed, lights the glow.
        const bool lit = forced || (buttons[i] != nullptr && buttons[i]->getState() != juce::Button::buttonNormal);
        if (glowing[i] != lit)
        {
            glowing[i] = lit;
            repaints.all = true;
        }
    }
}

// Stack art the cache image has stood in for long enough goes.
void LanternmothAudioProcessorEditor::releaseIdleStackArt()
{
    // The idle count runs only while the cache is enabled; without it, every paint draws the stack
    // art itself.
    if (paintCache.isEnabled() && artReleaseEnabled && art.stackTier > 0.0f)
        if (++art.stackIdleTicks >= artReleaseTicks)
            art.releaseStackArt();
}

void LanternmothAudioProcessorEditor::runFirstShowSwitches()
{
    // The first tick with a non-empty size while showing, because hidden ticks return before this
    // step.
    if (firstShowDone || getWidth() <= 0 || getHeight() <= 0)
        return;
    firstShowDone = true;
    settingsOverlays->openAtFirstShow (Lanternmoth::EditorSwitches::forceSettings());
    presetOverlays.firstShow();
}

void LanternmothAudioProcessorEditor::repaintWhatChanged (const Repaints& repaints)
{
    // A full repaint covers the partial ones.
    if (repaints.all)
    {
        timerRepaint (getLocalBounds());
        return;
    }

    const auto pixels = getLayoutPixels();
    if (repaints.vu)
        timerRepaint (vuMeter.getRepaintArea (pixels, getLocalBounds()));
    if (repaints.gauge)
        timerRepaint (compressorGauge.getRepaintArea (pixels, getLocalBounds()));
    if (repaints.reels)
        timerRepaint (tapeReels.getRepaintArea (pixels, getLocalBounds()));
}

void LanternmothAudioProcessorEditor::fadeValueReadout()
{
    if (! valueReadout.isVisible())
        return;
    if (const auto area = valueReadout.step (clock(), getLayoutPixels()); ! area.isEmpty())
        timerRepaint (area);
}

void LanternmothAudioProcessorEditor::timerRepaint (juce::Rectangle<int> area)
{
    // Lets an observer see each timer-driven area before it is repainted.
    if (onTimerRepaint)
        onTimerRepaint (area);
    repaint (area);
}

/*
 * Drives the preset name card: a full-size component whose backdrop covers the editor and whose
 * centred card holds a name field and Save, Cancel and close buttons. The buttons paint nothing;
 * paint draws the chrome, the field frame, the taken-name warning and the labels from the
 * components' states, so state and focus changes repaint the popup. Each edit revalidates the
 * trimmed name through isNameTaken, and Save is enabled only for a non-empty name that is not
 * taken. Commit and cancel only call onSave and onCancel, so whether the card hides is up to
 * whoever set them. Layout rectangles are in units of the 300 by 162 design card and are scaled to
 * the card's real size.
 */
#include "overlays/PresetSavePopup.h"

#include "editor/ArtSource.h"
#include "editor/Palette.h"

namespace Lanternmoth
{
namespace
{
constexpr juce::uint32 placeholderColour = Palette::withAlpha (Palette::popupInk, 0x8c);
constexpr juce::uint32 highlightColour = Palette::withAlpha (Palette::amber, 0x73);

const char* const saveTitle = "Save preset";
const char* const renameTitle = "Rename preset";
const char* const nameTakenText = "That name already exists.";

// True also when a child of the component holds the focus.
bool focusIsIn (const juce::Component& component) { return component.hasKeyboardFocus (true); }
} // namespace

// Design-unit rectangles used when there is no store, or when the store gives a key no positive
// width and height.
const juce::Rectangle<float> PresetSavePopup::defaultNameField { 20.0f, 49.0f, 260.0f, 36.0f };
const juce::Rectangle<float> PresetSavePopup::defaultSaveButton { 158.0f, 109.0f, 122.0f, 34.0f };
const juce::Rectangle<float> PresetSavePopup::defaultCancelButton { 20.0f, 109.0f, 118.0f, 34.0f };

// The popup draws each button's focus state, so it must repaint when a button's focus changes.
void PresetSavePopup::HitButton::focusGained (FocusChangeType)
{
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void PresetSavePopup::HitButton::focusLost (FocusChangeType)
{
    if (auto* parent = getParentComponent())
        parent->repaint();
}

bool PresetSavePopup::NameEditor::keyPressed (const juce::KeyPress& key)
{
    // Tab goes to the popup's ring, which skips a disabled Save; every other key is the text
    // editor's own.
    if (key.getKeyCode() == juce::KeyPress::tabKey)
        if (auto* parent = getParentComponent())
            return parent->keyPressed (key);

    return juce::TextEditor::keyPressed (key);
}

PresetSavePopup::PresetSavePopup()
{
    setTitle (saveTitle);
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    nameEditor.setTitle ("Preset name");
    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setIndents (0, 0);
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setTextToShowWhenEmpty ("Preset name", juce::Colour (placeholderColour));
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colour (Palette::popupInk));
    nameEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (highlightColour));
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (Palette::popupInk));
    nameEditor.setColour (juce::CaretComponent::caretColourId, juce::Colour (Palette::red));
    nameEditor.onTextChange = [this] { validateName(); };
    nameEditor.onReturnKey = [this] { commit(); };
    nameEditor.onEscapeKey = [this] { cancel(); };
    nameEditor.onFocusLost = [this] { repaint(); };
    addAndMakeVisible (nameEditor);

    for (auto* button : { &saveButton, &cancelButton, &closeButton })
    {
        // The close button never takes keyboard focus, so it stays out of the Tab ring; Escape and
        // the mouse still reach it.
        button->setWantsKeyboardFocus (button != &closeButton);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->onStateChange = [this] { repaint(); };
        addAndMakeVisible (*button);
    }
    saveButton.onClick = [this] { commit(); };
    cancelButton.onClick = [this] { cancel(); };
    closeButton.onClick = [this] { cancel(); };

    // This order matches the ring in keyPressed: field, Cancel, Save.
    nameEditor.setExplicitFocusOrder (1);
    cancelButton.setExplicitFocusOrder (2);
    saveButton.setExplicitFocusOrder (3);

    setVisible (false);
}

PresetSavePopup::~PresetSavePopup() = default;

void PresetSavePopup::setArt (Art::PopupArt&& newArt)
{
    // Swapping leaves the old sprites in the caller's object, to be released there.
    std::swap (art.background, newArt.background);
    std::swap (art.close, newArt.close);
    repaint();
}

void PresetSavePopup::setTypeface (juce::Typeface::Ptr newTypeface)
{
    typeface = std::move (newTypeface);
    repaint();
}

void PresetSavePopup::setLayoutStore (const LayoutStore* store)
{
    layoutStore = store;
    // Laying out again applies the new store's rectangles at once.
    resized();
}

void PresetSavePopup::openWithName (const juce::String& name, bool rename)
{
    renameMode = rename;
    setTitle (rename ? renameTitle : saveTitle);
    saveButton.setButtonText (rename ? "Rename" : "Save");
    // The text is set without a change notification, so validateName is called explicitly.
    nameEditor.setText (name, false);
    validateName();
    setVisible (true);
    toFront (false);
    keyboard.take (&nameEditor);
    // With the whole old name selected, the first key typed replaces it.
    nameEditor.selectAll();
}

void PresetSavePopup::validateName()
{
    const auto trimmed = nameEditor.getText().trim();
    // An unset isNameTaken makes no name taken, and an empty name is never reported as taken.
    nameExists = trimmed.isNotEmpty() && isNameTaken && isNameTaken (trimmed);
    canSave = trimmed.isNotEmpty() && ! nameExists;
    saveButton.setEnabled (canSave);
    repaint();
}

void PresetSavePopup::commit()
{
    // isNameTaken is asked again at the moment of commit, not just at the last edit.
    validateName();
    if (! canSave)
        return;

    // A copy runs: the callback may replace the popup's callbacks.
    if (auto callback = onSave)
        callback (nameEditor.getText().trim());
}

void PresetSavePopup::cancel()
{
    // A copy runs here too, for the same reason as in commit.
    if (auto callback = onCancel)
        callback();
}

juce::Rectangle<int> PresetSavePopup::getCardBounds() const
{
    const int w = getWidth(), h = getHeight();
    // byHeight is the width at which the card fills 90% of the height; byWidth is 56% of the
    // width, raised to 80% of it capped at 240 when that is larger. For 500 by 400: byHeight 667,
    // byWidth max (280, 240) = 280, so the card is 280 by 151.
    const int byHeight = juce::roundToInt ((float) h * 0.9f * designWidth / designHeight);
    const int byWidth = juce::jmax (juce::roundToInt ((float) w * 0.56f),
                                    juce::jmin (juce::roundToInt ((float) w * 0.8f), 240));
    const int cardW = juce::jmin (byHeight, byWidth);
    const int cardH = juce::roundToInt ((float) cardW * designHeight / designWidth);
    return { w / 2 - cardW / 2, h / 2 - cardH / 2, cardW, cardH };
}

juce::Font PresetSavePopup::makeFont (float height) const { return Art::makeDisplayFont (typeface, height); }

juce::Rectangle<float> PresetSavePopup::getDesignRect (const char* key, juce::Rectangle<float> fallback) const
{
    if (layoutStore == nullptr)
        return fallback;

    const auto rect = layoutStore->getRect (key);
    // The negated tests also reject NaN sizes.
    if (! (rect.getWidth() > 0.0f) || ! (rect.getHeight() > 0.0f))
        return fallback;
    return rect;
}

void PresetSavePopup::resized()
{
    const auto card = getCardBounds();
    const float sx = (float) card.getWidth() / designWidth;
    const float sy = (float) card.getHeight() / designHeight;

    const auto place = [&] (juce::Component& component, const char* key, juce::Rectangle<float> fallback)
    {
        const auto r = getDesignRect (key, fallback);
        component.setBounds (card.getX() + juce::roundToInt (r.getX() * sx),
                             card.getY() + juce::roundToInt (r.getY() * sy), juce::roundToInt (r.getWidth() * sx),
                             juce::roundToInt (r.getHeight() * sy));
    };
    place (nameEditor, "popup_nameField", defaultNameField);
    place (saveButton, "popup_saveBtn", defaultSaveButton);
    place (cancelButton, "popup_cancelBtn", defaultCancelButton);

    const float cardW = (float) card.getWidth();
    // The close button is scaled in units of a 400-wide card, not the 300 design width: a 280 px
    // card gives u = 0.7 and a 16 px button whose left edge sits about 20 px in from the right.
    const float u = cardW / 400.0f;
    closeButton.setBounds (juce::roundToInt ((float) card.getX() + cardW - 29.0f * u),
                           juce::roundToInt ((float) card.getY() + 6.5f * u), juce::roundToInt (23.0f * u),
                           juce::roundToInt (23.0f * u));

    // setFont affects only text typed later, so applyFontToAllText restyles the text already in
    // the field.
    const int side = juce::roundToInt (8.0f * sx);
    nameEditor.setBorder ({ 0, side, 0, side });
    const juce::Font fieldFont (18.0f * sx);
    nameEditor.setFont (fieldFont);
    nameEditor.applyFontToAllText (fieldFont);
}

void PresetSavePopup::paint (juce::Graphics& g)
{
    // The backdrop covers the whole component; a click on it cancels through mouseDown.
    g.fillAll (juce::Colour (Palette::popupBackdrop));

    const auto card = getCardBounds();
    // With a card of no size only the backdrop is drawn.
    if (card.getWidth() <= 0 || card.getHeight() <= 0)
        return;

    const float cardW = (float) card.getWidth();
    const float sx = cardW / designWidth;
    const float sy = (float) card.getHeight() / designHeight;

    Art::drawPopupChrome (art, g, card.toFloat(), renameMode ? "RENAME PRESET" : "SAVE PRESET",
                          makeFont (cardW * 23.0f / 400.0f));
    Art::drawPopupCloseButton (art, g, card.toFloat(), closeButton.getState() != juce::Button::buttonNormal,
                               closeButton.getState() == juce::Button::buttonDown);
    // The field's frame is drawn as an enabled button lit when the editor or its child holds the
    // focus.
    Art::drawPopupButton (art, g, nameEditor.getBounds().toFloat(), false, false, false, true,
                          nameEditor.hasKeyboardFocus (true));

    // The warning sits just under the field, which ends at design y 85.
    if (nameExists)
    {
        g.setColour (juce::Colour (Palette::red));
        g.setFont (juce::Font (11.5f * sx));
        g.drawFittedText (nameTakenText,
                          { card.getX() + juce::roundToInt (20.0f * sx), card.getY() + juce::roundToInt (88.0f * sy),
                            juce::roundToInt (260.0f * sx), juce::roundToInt (16.0f * sy) },
                          juce::Justification::centredLeft, 1);
    }

    // Only Save passes index 1, which sets drawPopupButton's first flag.
    drawActionButton (g, cancelButton, 0, sx);
    drawActionButton (g, saveButton, 1, sx);
}

void PresetSavePopup::drawActionButton (juce::Graphics& g, HitButton& button, int index, float scale)
{
    const bool enabled = button.isEnabled();
    // Hover counts only when the button is enabled.
    const bool hovered = enabled && button.getState() != juce::Button::buttonNormal;
    const bool pressed = button.getState() == juce::Button::buttonDown;
    const bool focused = button.hasKeyboardFocus (false);
    const auto bounds = button.getBounds();

    Art::drawPopupButton (art, g, bounds.toFloat(), index == 1, hovered, pressed, enabled, focused);

    auto colour = juce::Colour (Palette::popupInk);
    // A disabled label is drawn at alpha 0x66.
    if (! enabled)
        colour = colour.withAlpha ((juce::uint8) 0x66);
    g.setColour (colour);
    g.setFont (makeFont (21.0f * scale));
    g.drawFittedText (button.getButtonText().toUpperCase(), bounds, juce::Justification::centred, 1);
}

bool PresetSavePopup::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::tabKey)
    {
        juce::Component* ring[] { &nameEditor, &cancelButton, &saveButton };
        // Focus anywhere else, including the field, counts as position 0.
        const int current = focusIsIn (saveButton) ? 2 : focusIsIn (cancelButton) ? 1 : 0;
        // In a ring of three, a step of 2 moves backwards. The loop tries the other two entries
        // and takes the first enabled one: from Cancel with Save disabled, forward skips Save and
        // lands on the field; when neither is enabled the focus stays.
        const int step = key.getModifiers().isShiftDown() ? 2 : 1;
        for (int i = (current + step) % 3; i != current; i = (i + step) % 3)
        {
            if (ring[i]->isEnabled())
            {
                ring[i]->grabKeyboardFocus();
                break;
            }
        }
        repaint();
    }
    else if (code == juce::KeyPress::escapeKey)
    {
        cancel();
    }
    else if (code == juce::KeyPress::returnKey)
    {
        // Return on a focused Cancel cancels; anywhere else, Save included, it commits.
        if (focusIsIn (cancelButton))
            cancel();
        else
            commit();
    }
    // Every key counts as handled, so none reaches the components behind the popup.
    return true;
}

void PresetSavePopup::mouseDown (const juce::MouseEvent& event)
{
    const auto card = getCardBounds();
    const auto p = event.position.toInt();
    // Only a press outside the card, on the backdrop, cancels.
    if (p.x < card.getX() || p.y < card.getY() || p.x >= card.getRight() || p.y >= card.getBottom())
        cancel();
}
} // namespace Lanternmoth

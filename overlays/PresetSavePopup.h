#pragma once

// The small card in which the user types a preset name, to save the current
// sound as a new preset or to rename one. It knows nothing of presets: it
// asks whether a name is taken and hands the chosen name back; the editor
// decides what the name is for and hides the card.

#include "editor/LayoutStore.h"
#include "editor/PopupArt.h"
#include "overlays/OverlayKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Lanternmoth
{
class PresetSavePopup : public juce::Component
{
public:
    // An invisible hit area with the framework's click, hover, keyboard and
    // accessibility behaviour; the popup paints every button itself.
    class HitButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    // The name field; Tab goes to the popup, which runs the focus ring.
    class NameEditor : public juce::TextEditor
    {
    public:
        bool keyPressed (const juce::KeyPress& key) override;
    };

    // Builds the whole popup, hidden.
    PresetSavePopup();
    ~PresetSavePopup() override;

    // Called with the trimmed name when the user commits (set before every
    // opening), when the user dismisses the card, and to ask whether a name
    // cannot be used (unset: no name counts as taken).
    std::function<void (juce::String)> onSave;
    std::function<void()> onCancel;
    std::function<bool (const juce::String&)> isNameTaken;

    // Takes both sprites; the old ones go back in the caller's object.
    void setArt (Art::PopupArt&& newArt);

    // The display typeface for the title and the buttons (may be null).
    void setTypeface (juce::Typeface::Ptr newTypeface);

    // The store of the three layout keys (not owned; may be null).
    void setLayoutStore (const LayoutStore* store);

    // Resets mode, title, button text and field text, shows the card in
    // front and puts the focus in the field with its text selected.
    void openWithName (const juce::String& name, bool rename);

    void validateName();
    void commit();
    void cancel();

    // The card, centred, for the current size.
    juce::Rectangle<int> getCardBounds() const;

    // The display typeface at that height, else the default bold.
    juce::Font makeFont (float height) const;

    // ---- What tests look at --------------------------------------------------
    bool canSaveName() const noexcept { return canSave; }
    bool isNameExisting() const noexcept { return nameExists; }
    bool isRenameMode() const noexcept { return renameMode; }
    NameEditor& getNameEditor() noexcept { return nameEditor; }
    HitButton& getSaveButton() noexcept { return saveButton; }
    HitButton& getCancelButton() noexcept { return cancelButton; }
    HitButton& getCloseButton() noexcept { return closeButton; }

    // Design card and default rectangles of the three layout keys.
    static constexpr float designWidth = 300.0f, designHeight = 162.0f;
    static const juce::Rectangle<float> defaultNameField, defaultSaveButton, defaultCancelButton;

    // juce::Component
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void drawActionButton (juce::Graphics& g, HitButton& button, int index, float scale);
    juce::Rectangle<float> getDesignRect (const char* key, juce::Rectangle<float> fallback) const;

    NameEditor nameEditor;
    OverlayKeyboard keyboard { *this };
    HitButton saveButton { "Save" }, cancelButton { "Cancel" }, closeButton { "Close save preset" };
    Art::PopupArt art;
    juce::Typeface::Ptr typeface;
    bool canSave = false;
    bool nameExists = false;
    bool renameMode = false;
    const LayoutStore* layoutStore = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSavePopup)
};
} // namespace Lanternmoth

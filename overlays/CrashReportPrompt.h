#pragma once

// The card in which the user decides about sending the activity log: the
// offer after an unclean shutdown, and (with its own title and text) the
// diagnostics window the settings open. It carries an optional note, a
// link that reveals the exact report text, and buttons that follow the
// sending state. A click fires only when press and release are both on the
// same control; a press and release on the backdrop dismisses.

#include "editor/PopupArt.h"
#include "overlays/PromptCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace Lanternmoth
{
class CrashReportPrompt : public PromptCard
{
public:
    enum class State
    {
        Offer = 0,
        Sending = 1,
        Sent = 2,
        Failed = 3
    };

    // Set once by the editor: send with the trimmed note; dismiss; dismiss
    // for good.
    std::function<void (juce::String note)> onSend;
    std::function<void()> onNotNow;
    std::function<void()> onNeverAsk;

    struct Metrics
    {
        int cardWidth = 0;
        float scale = 1.0f;
        int headerHeight = 0, padX = 0, padY = 0, gap = 0;
        int titleHeight = 0, bodyHeight = 0, noteHeight = 0, toggleHeight = 0, buttonsHeight = 0, neverAskHeight = 0;
        int previewHeight = 0, cardHeight = 0;
    };

    static constexpr int maxNoteLength = 500;

    // The sending state shows at least this long before an outcome takes its
    // place, so that every press is seen, even one whose send fails at once.
    static constexpr double minSendingShownMs = 500.0;

    CrashReportPrompt();
    ~CrashReportPrompt() override;

    void setArt (Art::PopupArt newArt);

    // Sets the state at once; an outcome held by showSendStatus is dropped.
    void setState (State newState);

    // A send's status, at the editor's clock (milliseconds): sending shows
    // at once; an outcome (with its reference) ends only a send the card
    // shows, once the sending state has shown for minSendingShownMs
    // (timerStep shows one that had to wait); idle returns to the offer.
    void showSendStatus (State status, const juce::String& sendReference, double nowMs);

    // Every editor tick: shows a held outcome whose wait is over.
    void timerStep (double nowMs);

    void setTitleAndBody (const juce::String& title, const juce::String& body);
    void setReference (const juce::String& newReference);
    void setPreviewText (const juce::String& text);

    State getState() const noexcept { return state; }
    bool isPreviewShown() const noexcept { return previewShown; }
    const juce::String& getPreviewText() const noexcept { return previewText; }
    const juce::String& getReference() const noexcept { return reference; }
    const juce::String& getCustomTitle() const noexcept { return customTitle; }
    bool hasArt() const noexcept { return art.background.isLoaded(); }

    Metrics getMetrics() const;
    void layout() override;

    // The texts the card shows in its current state.
    juce::String getTitleText() const;
    juce::String getBodyText() const;

    juce::TextEditor& getNoteEditor() noexcept { return noteEditor; }
    juce::TextEditor& getPreviewEditor() noexcept { return previewEditor; }
    juce::Rectangle<int> getSendBounds() const noexcept { return sendBounds; }
    juce::Rectangle<int> getSecondaryBounds() const noexcept { return secondaryBounds; }
    juce::Rectangle<int> getNeverAskBounds() const noexcept { return neverAskBounds; }
    juce::Rectangle<int> getPreviewToggleBounds() const noexcept { return previewToggleBounds; }
    juce::Rectangle<int> getCloseBounds() const noexcept { return closeBounds; }

    // juce::Component
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    juce::Point<int> getCardSize() const override;
    void styleScrollBars();
    void drawButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool primary) const;
    void dismiss();
    void sendNote();

    struct Outcome
    {
        State state;
        juce::String reference;
    };

    Art::PopupArt art;
    State state = State::Offer;
    double sendingShownAt = 0.0;
    std::optional<Outcome> heldOutcome;
    bool previewShown = false;
    juce::String previewText, customTitle, customBody, reference;
    juce::TextEditor noteEditor, previewEditor;
    juce::Rectangle<int> titleRow, bodyRow;
    juce::Rectangle<int> sendBounds, secondaryBounds, neverAskBounds, previewToggleBounds, closeBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrashReportPrompt)
};
} // namespace Lanternmoth

#pragma once

// What the two prompts (the update offer and the crash report) share: a card
// centred on a dimmed backdrop over the editor's picture, its rows stacked
// inside the card's padding, and the display typeface for its titles and
// buttons.
// Each prompt sizes, lays out and paints its own card.

#include "overlays/ClickRegionOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Lanternmoth
{
class PromptCard : public ClickRegionOverlay
{
public:
    // The rows of a card inside its padding, taken from the top down or from
    // the bottom up; each row is as tall as asked or as what remains.
    class Rows
    {
    public:
        Rows (juce::Rectangle<int> card, int padX, int padY) noexcept;

        // The next row from the top, then a gap under it.
        juce::Rectangle<int> takeTop (int height, int gapAfter = 0) noexcept;

        // The next row from the bottom.
        juce::Rectangle<int> takeBottom (int height) noexcept;

        // What is left between the rows taken.
        juce::Rectangle<int> getRemaining() const noexcept { return { x, top, width, remaining }; }

    private:
        int take (int height) noexcept;

        int x, width, top, remaining;
    };

    PromptCard();

    void setTypeface (juce::Typeface::Ptr newTypeface);

    // The display typeface at the height; the framework's default face in
    // bold when there is none.
    juce::Font makeFont (float height) const;

    // The card centred in the overlay; empty while there is no card.
    juce::Rectangle<int> getCardBounds() const;

    // Places the card's rows and controls for the current size and state.
    virtual void layout() = 0;

    // juce::Component
    void resized() override;

protected:
    // The card's width and height at the current size (none: zero).
    virtual juce::Point<int> getCardSize() const = 0;

    void fillBackdrop (juce::Graphics& g) const;

private:
    juce::Typeface::Ptr typeface;
};
} // namespace Lanternmoth

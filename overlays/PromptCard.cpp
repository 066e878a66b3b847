/*
 * Centres a prompt card in its overlay and hands out its rows. Rows keeps a shrinking band inside
 * the padding: takeTop cuts from its upper edge and takeBottom from its lower edge, so
 * getRemaining is what lies between them. A new typeface re-runs the subclass's layout before the
 * repaint.
 */
#include "overlays/PromptCard.h"

#include "editor/ArtSource.h"
#include "editor/Palette.h"

namespace Lanternmoth
{
PromptCard::Rows::Rows (juce::Rectangle<int> card, int padX, int padY) noexcept
    : x (card.getX() + padX)
    , width (juce::jmax (card.getWidth() - 2 * padX, 0))
    , top (card.getY() + padY)
    , remaining (juce::jmax (card.getHeight() - 2 * padY, 0))
{
}

int PromptCard::Rows::take (int height) noexcept
{
    // Clamped so a row never reaches past the band: asking for 30 with 20 left gives 20 and leaves
    // 0, so any later row is zero high.
    const int taken = juce::jmin (remaining, height);
    remaining -= taken;
    return taken;
}

juce::Rectangle<int> PromptCard::Rows::takeTop (int height, int gapAfter) noexcept
{
    const juce::Rectangle<int> row (x, top, width, take (height));
    top += row.getHeight();
    top += take (gapAfter);
    return row;
}

juce::Rectangle<int> PromptCard::Rows::takeBottom (int height) noexcept
{
    const int taken = take (height);
    // remaining has already shrunk, so the row sits at the band's lower edge; e.g. top 10,
    // remaining 80, takeBottom (20) gives y 70, height 20.
    return { x, top + remaining, width, taken };
}

PromptCard::PromptCard()
{
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
}

void PromptCard::setTypeface (juce::Typeface::Ptr newTypeface)
{
    typeface = std::move (newTypeface);
    layout();
    repaint();
}

juce::Font PromptCard::makeFont (float height) const { return Art::makeDisplayFont (typeface, height); }

juce::Rectangle<int> PromptCard::getCardBounds() const
{
    const auto size = getCardSize();
    if (size.x <= 0 || size.y <= 0)
        return {};
    return { getWidth() / 2 - size.x / 2, getHeight() / 2 - size.y / 2, size.x, size.y };
}

void PromptCard::resized() { layout(); }

void PromptCard::fillBackdrop (juce::Graphics& g) const { g.fillAll (juce::Colour (Palette::popupBackdrop)); }
} // namespace Lanternmoth

/*
 * Records where the pointer hovers and was pressed, repainting so the paint can redraw those
 * states; leaving the overlay resets hover to the none point, and regions append in paint order.
 */
#include "overlays/ClickRegionOverlay.h"

namespace Lanternmoth
{
void ClickRegionOverlay::mouseMove (const juce::MouseEvent& e)
{
    hoverPoint = e.getPosition();
    repaint();
}

void ClickRegionOverlay::mouseExit (const juce::MouseEvent&)
{
    hoverPoint = ClickRegion::nonePoint();
    repaint();
}

void ClickRegionOverlay::mouseDown (const juce::MouseEvent& e)
{
    pressPoint = e.getPosition();
    repaint();
}

void ClickRegionOverlay::addClickRegion (juce::Rectangle<int> bounds, std::function<void()> action)
{
    clickRegions.push_back ({ bounds, std::move (action) });
}
} // namespace Lanternmoth

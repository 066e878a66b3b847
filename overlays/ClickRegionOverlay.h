#pragma once

// A custom-painted overlay whose paint lists its hit areas (ClickRegion):
// it keeps that list and where the pointer hovers and was pressed, which its
// paint reads to draw hover and press states. What a release does is the
// overlay's own. Its keys (OverlayKeyboard) come to it once the user opens
// it or clicks into it.

#include "overlays/ClickRegion.h"
#include "overlays/OverlayKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace Lanternmoth
{
class ClickRegionOverlay : public juce::Component
{
public:
    // ---- What tests look at ------------------------------------------------
    const std::vector<ClickRegion>& getClickRegions() const noexcept { return clickRegions; }
    juce::Point<int> getHoverPoint() const noexcept { return hoverPoint; }
    juce::Point<int> getPressPoint() const noexcept { return pressPoint; }

    // The user opened the overlay: it takes the keyboard (see OverlayKeyboard).
    void takeKeyboard() { keyboard.take(); }
    bool isHoldingKeyboard() const noexcept { return keyboard.isHoldingKeyboard(); }

    // juce::Component
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

protected:
    // A paint starts the list afresh and adds each element's area as it draws it.
    void clearClickRegions() noexcept { clickRegions.clear(); }
    void addClickRegion (juce::Rectangle<int> bounds, std::function<void()> action);

    juce::Point<int> hoverPoint = ClickRegion::nonePoint(), pressPoint = ClickRegion::nonePoint();

private:
    std::vector<ClickRegion> clickRegions;
    OverlayKeyboard keyboard { *this };
};
} // namespace Lanternmoth

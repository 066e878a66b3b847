#pragma once

// A custom-painted overlay whose paint lists its hit areas (ClickRegion):
// it keeps that list and where the pointer hovers and was pressed, which its
// paint reads to draw hover and press states. What a release does is the
// overlay's own.

#include "overlays/ClickRegion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Lanternmoth
{
class ClickRegionOverlay : public juce::Component
{
public:
    const std::vector<ClickRegion>& getClickRegions() const noexcept { return clickRegions; }

    // juce::Component
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

protected:
    std::vector<ClickRegion> clickRegions;
    juce::Point<int> hoverPoint = ClickRegion::nonePoint(), pressPoint = ClickRegion::nonePoint();
};
} // namespace Lanternmoth

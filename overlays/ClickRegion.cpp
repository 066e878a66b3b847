/*
 * Hit-tests the click regions from newest to oldest, so the region added last in a paint wins
 * wherever regions overlap.
 */
#include "overlays/ClickRegion.h"

namespace Lanternmoth
{
std::function<void()> ClickRegion::findAction (const std::vector<ClickRegion>& regions, juce::Point<int> position)
{
    for (auto it = regions.rbegin(); it != regions.rend(); ++it)
        if (it->action && it->bounds.contains (position))
            return it->action;
    return {};
}

std::function<void()> ClickRegion::findAction (const std::vector<ClickRegion>& regions, juce::Point<int> release,
                                               juce::Point<int> press)
{
    // A press on one control released on another matches nothing unless a single region holds both
    // points.
    for (auto it = regions.rbegin(); it != regions.rend(); ++it)
        if (it->action && it->bounds.contains (release) && it->bounds.contains (press))
            return it->action;
    return {};
}
} // namespace Lanternmoth

#include "editor/HostSizeNegotiation.h"

#include "editor/CanvasMapping.h"
#include "editor/GuiPrefs.h"

namespace Lanternmoth
{
namespace
{
bool isAllowed (juce::Point<int> size) noexcept { return GuiPrefs::nearestAllowedSize (size.x, size.y) == size; }
} // namespace

std::optional<juce::Point<int>> HostSizeNegotiation::editorResized (juce::Point<int> size, bool heldByView)
{
    const auto picture = CanvasMapping::pictureIn ({ size.x, size.y });
    if (isAllowed ({ picture.getWidth(), picture.getHeight() }))
        shownWidth = picture.getWidth();

    const auto wanted = GuiPrefs::nearestAllowedSize (size.x, size.y);
    if (wanted == size)
    {
        forgetAsksOnceHeld (size, heldByView);
        return std::nullopt;
    }

    // A collapsed view is no size anybody chose.
    if (size.x <= 0 || size.y <= 0)
        return std::nullopt;

    // A size the host takes back after following the ask from it stays,
    // letterboxed: asking again would flip the editor between the two.
    if (size == followedFrom)
        return std::nullopt;
    followedFrom = followedTo = {};

    // Asked once per size given and a few times in a row at most: a host
    // that keeps its own size, or answers with another, is not asked again
    // and again, and the picture stays centred in what it gave.
    if (size == askedFrom || asksInARow >= maxAsksInARow)
        return std::nullopt;

    askedFrom = size;
    askedFor = wanted;
    ++asksInARow;
    return wanted;
}

void HostSizeNegotiation::viewResized (juce::Point<int> editorSize, bool heldByView)
{
    forgetAsksOnceHeld (editorSize, heldByView);
}

// The editor's own resize to the size it asked for counts only once the
// host's view has that size too.
void HostSizeNegotiation::forgetAsksOnceHeld (juce::Point<int> size, bool heldByView)
{
    if (! heldByView || ! isAllowed (size))
        return;

    // The host followed the ask, or gave an allowed size of its own.
    if (size != followedTo)
    {
        const bool followed = ! askedFrom.isOrigin() && size == askedFor;
        followedFrom = followed ? askedFrom : juce::Point<int>();
        followedTo = followed ? size : juce::Point<int>();
    }
    askedFrom = askedFor = {};
    asksInARow = 0;
}

bool HostSizeNegotiation::saveShownWidth() const { return GuiPrefs::saveWidth (shownWidth); }
} // namespace Lanternmoth

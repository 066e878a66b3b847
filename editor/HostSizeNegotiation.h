#pragma once

// What the editor and its host settle about the window's size. A host may
// give the editor any size without asking first; the editor then shows its
// 3:4 picture letterboxed and asks the host for the nearest allowed size,
// once per size given and a few times in a row at most, so a host that
// keeps its own size, answers each ask with another, or takes back a size
// it followed is not asked again and again. Also keeps the width of the
// last picture shown at an allowed size: what closing stores.

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace Lanternmoth
{
class HostSizeNegotiation
{
public:
    static constexpr int maxAsksInARow = 3;

    // The editor has this size now, given by the host or set by the editor
    // itself; heldByView: the host's view (when there is one) has it too.
    // The allowed size to ask the host for, once this resize has returned.
    std::optional<juce::Point<int>> editorResized (juce::Point<int> size, bool heldByView);

    // The host's view around the editor changed size (a host that follows
    // an ask sizes its view to it).
    void viewResized (juce::Point<int> editorSize, bool heldByView);

    // The width of the last picture shown at an allowed size; 0: none yet.
    int getShownWidth() const noexcept { return shownWidth; }

    // Stores the shown width in "gui-prefs.json" as the editor closes: a
    // collapsed or sliver size a host sets before destroying the view is no
    // size anybody chose. True when the file was written.
    bool saveShownWidth() const;

private:
    void forgetAsksOnceHeld (juce::Point<int> size, bool heldByView);

    // The last size given that was not allowed and was asked away from, the
    // size asked for, and the asks since the host last held an allowed size.
    juce::Point<int> askedFrom, askedFor;
    int asksInARow = 0;
    // Once the host has followed an ask: the size it was asked away from and
    // the size it followed. Either given again (a docked panel's next layout
    // pass restores its own) is not asked about until another size comes.
    juce::Point<int> followedFrom, followedTo;
    int shownWidth = 0;
};
} // namespace Lanternmoth

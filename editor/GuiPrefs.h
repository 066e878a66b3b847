#pragma once

// The editor's size: the 3:4 window between 360 x 480 and 1200 x 1600, its
// first size from the display's work area or the width stored in
// "gui-prefs.json", and that file.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Lanternmoth
{
class GuiPrefs
{
public:
    static constexpr int minWidth = 360, maxWidth = 1200;
    static constexpr int minHeight = 480, maxHeight = 1600;
    static constexpr int fallbackWidth = 450, fallbackHeight = 600;

    // GUI Scale entries (percent), as the editor's menu and the settings
    // window offer them.
    static constexpr int scalePercents[] { 75, 100, 125, 150, 200 };

    // The editor width of a GUI Scale entry.
    static constexpr int widthForPercent (int percent) noexcept { return percent * 6; }

    // The GUI Scale entry whose width is nearest the width, the earlier entry
    // on a tie.
    static int nearestScalePercent (int width) noexcept;

    // round(width x 1.3333334), single precision, ties to even.
    static int heightForWidth (int width) noexcept;

    // Whether a size is 3:4 to within a pixel of rounding (hosts round the
    // other side their own way).
    static bool isThreeToFour (int width, int height) noexcept;

    // The largest 3:4 size (height from heightForWidth) inside width x height.
    static juce::Point<int> largestThreeToFourInside (int width, int height) noexcept;

    // The size the editor asks a host for when given this one: the size
    // itself when it is 3:4 within the limits, else the largest 3:4 size
    // inside it, brought within the limits.
    static juce::Point<int> nearestAllowedSize (int width, int height) noexcept;

    // The first size: from the primary display's work area (logical pixels)
    // when there is one, then the stored width (0: none) within both.
    static juce::Point<int> computeInitialSize (std::optional<juce::Rectangle<int>> workArea, int storedWidth) noexcept;

    // The primary display's user area, when there is a primary display.
    static std::optional<juce::Rectangle<int>> findPrimaryWorkArea();

    // "gui-prefs.json" in the editor's user folder (created when missing).
    static juce::File getFile();

    // The stored "width" (0 when there is none or the file is unusable).
    static int loadWidth();

    // Writes {"width": width} unless width <= 0 or this process last saved
    // exactly this width. A width counts as saved only once the write
    // succeeded, so a failed write is tried again next time. True when this
    // call wrote the file.
    static bool saveWidth (int width);

    // Forgets the last saved width (tests).
    static void resetLastSavedWidth() noexcept;
};
} // namespace Lanternmoth

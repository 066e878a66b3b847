/*
 * Works out the editor's 3:4 window size and keeps its width in gui-prefs.json. Float-derived
 * sizes go through roundedProduct() over roundHalfEven(), so they do not depend on the host's
 * rounding mode. computeInitialSize() first sizes from the work area, then lets a stored width
 * replace that, fitted to the same area. A process-wide atomic lets saveWidth() skip rewriting a
 * width it already wrote.
 */
#include "editor/GuiPrefs.h"

#include "editor/BoundedJsonFile.h"
#include "editor/LayoutStore.h"
#include "services/AtomicFileWriter.h"

#include <atomic>
#include <cmath>

namespace Lanternmoth
{
namespace
{
// The width this process last wrote to "gui-prefs.json" (-1: none yet).
// Every editor of the process shares it, so two editors at the same width
// write the file once. Exchanged on the message thread; relaxed is enough.
std::atomic<int> lastSavedWidth { -1 };

// Nearest integer, ties to even, whatever the rounding mode the host left set.
float roundHalfEven (float value) noexcept
{
    const auto below = std::floor (value);
    const auto fraction = value - below;
    if (fraction > 0.5f)
        return below + 1.0f;
    if (fraction < 0.5f)
        return below;
    // For example, 2.5 has floor 2 and fraction 0.5, and 2 is even, so it gives 2; 3.5 gives 4;
    // -2.5 has floor -3 and std::fmod(-3, 2) is -1, so it gives -2.
    return std::fmod (below, 2.0f) == 0.0f ? below : below + 1.0f;
}

// Single-precision products, as the sizes have always been computed.
int roundedProduct (float factor, int value, int low, int high) noexcept
{
    // Clamped while still a float, so the int cast only sees values inside [low, high].
    return (int) juce::jlimit ((float) low, (float) high, roundHalfEven (factor * (float) value));
}
} // namespace

int GuiPrefs::heightForWidth (int width) noexcept
{
    constexpr int limit = 1 << 24; // far beyond any window; keeps the result an int
    return roundedProduct (1.3333334f, width, -limit, limit);
}

int GuiPrefs::nearestScalePercent (int width) noexcept
{
    // Only a strictly smaller distance replaces the best, so width 525, which is 75 from both 450
    // and 600, gives 75.
    int best = scalePercents[0], bestDistance = std::abs (width - widthForPercent (best));
    for (const auto percent : scalePercents)
    {
        const int distance = std::abs (width - widthForPercent (percent));
        if (distance < bestDistance)
        {
            best = percent;
            bestDistance = distance;
        }
    }
    return best;
}

bool GuiPrefs::isThreeToFour (int width, int height) noexcept
{
    // Computed in double so large widths cannot overflow; 450 x 601 passes and 450 x 602 does not.
    return std::abs ((double) width * 4.0 / 3.0 - (double) height) <= 1.0;
}

juce::Point<int> GuiPrefs::largestThreeToFourInside (int width, int height) noexcept
{
    if (width <= 0 || height <= 0)
        return {};
    // height * 3 / 4 is taken in int64 so it cannot overflow; the loop then steps down while
    // heightForWidth still exceeds the height.
    int w = (int) juce::jmin<juce::int64> (width, (juce::int64) height * 3 / 4);
    while (w > 0 && heightForWidth (w) > height)
        --w;
    return { w, heightForWidth (w) };
}

juce::Point<int> GuiPrefs::nearestAllowedSize (int width, int height) noexcept
{
    if (isThreeToFour (width, height) && width >= minWidth && width <= maxWidth)
        return { width, height };
    // An empty or non-positive size gives x = 0, which is raised to minWidth here.
    const int w = juce::jlimit (minWidth, maxWidth, largestThreeToFourInside (width, height).x);
    return { w, heightForWidth (w) };
}

juce::Point<int> GuiPrefs::computeInitialSize (std::optional<juce::Rectangle<int>> workArea, int storedWidth) noexcept
{
    int width = fallbackWidth, height = fallbackHeight;
    const auto areaWidth = workArea ? (juce::int64) workArea->getWidth() : 0;
    const auto areaHeight = workArea ? (juce::int64) workArea->getHeight() : 0;

    if (workArea)
    {
        // For example, a 1920 x 1000 area gives height 700 and width 525, under the width limit
        // min(1880, 1200), so the size is 525 x 700.
        height = roundedProduct (0.7f, workArea->getHeight(), minHeight, maxHeight);
        width = roundedProduct (0.75f, height, minWidth, maxWidth);
        const auto widthLimit = juce::jmin<juce::int64> (areaWidth - 40, maxWidth);
        if (width > widthLimit)
        {
            width = (int) juce::jmax<juce::int64> (minWidth, widthLimit);
            height = heightForWidth (width);
        }
    }

    if (storedWidth > 0)
    {
        width = juce::jlimit (minWidth, maxWidth, storedWidth);
        if (workArea)
        {
            width = (int) juce::jmin<juce::int64> (width, juce::jmax<juce::int64> (areaWidth - 40, minWidth));
            // For example, a stored 1200 in a 1920 x 1080 area: the width cap is 1880 and the
            // height limit 1040. heightForWidth(1200) = 1600 is too tall, so the width becomes 780
            // and the height 1040.
            const auto heightLimit = (int) juce::jlimit<juce::int64> (minHeight, maxHeight * 2, areaHeight - 40);
            if (heightForWidth (width) > heightLimit)
                width = juce::jmax (minWidth, roundedProduct (0.75f, heightLimit, minWidth, maxWidth));
        }
        height = heightForWidth (width);
    }

    return { width, height };
}

std::optional<juce::Rectangle<int>> GuiPrefs::findPrimaryWorkArea()
{
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.isMain)
            return display.userArea;
    return std::nullopt;
}

juce::File GuiPrefs::getFile()
{
    const auto folder = getEditorUserFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("gui-prefs.json");
}

int GuiPrefs::loadWidth()
{
    const auto json = readBoundedJsonFile (getFile());
    if (! json.isObject())
        return 0;
    return readJsonInt (json.getProperty ("width", {}));
}

bool GuiPrefs::saveWidth (int width)
{
    if (width <= 0)
        return false;

    // The previous value is kept so that a failed write can put it back.
    const auto previous = lastSavedWidth.exchange (width, std::memory_order_relaxed);
    if (previous == width)
        return false;

    auto* object = new juce::DynamicObject();
    object->setProperty ("width", width);
    const auto text = juce::JSON::toString (juce::var (object));

    const auto file = getFile();
    if (file != juce::File() && AtomicFileWriter::writeText (file, text, "\r\n"))
        return true;

    // Not written: the file still holds the earlier width, so the next save
    // of this one tries again.
    auto expected = width;
    // Restores only while the value is still this width, so a width that another save stored in
    // the meantime is not overwritten.
    lastSavedWidth.compare_exchange_strong (expected, previous, std::memory_order_relaxed);
    return false;
}

void GuiPrefs::resetLastSavedWidth() noexcept { lastSavedWidth.store (-1, std::memory_order_relaxed); }
} // namespace Lanternmoth

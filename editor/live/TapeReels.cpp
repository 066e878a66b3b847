/*
 * Steps the reel animation on a clock and paints it. step advances the frame number and keeps two
 * decoded images: one for the current frame and one prefetched for the following frame. It skips
 * decoding any frame that ReelFrameCache already holds. draw paints the current frame through that
 * cache or, when not turning, paints the still reels through a prescaled layer.
 */
#include "editor/live/TapeReels.h"

#include "editor/ArtCatalogue.h"
#include "editor/ArtSource.h"
#include "editor/MainLayout.h"

namespace Lanternmoth
{
namespace Layout = MainLayout;

TapeReels::TapeReels() : heldFrames (Art::reelFrameCount) {}

bool TapeReels::step (bool running, const std::function<double()>& clock)
{
    if (! running)
        return false;

    const double now = clock();
    // This limits the rate: with stepMs at 33, a tick 40 ms after a step at 10 ms sees 30 and
    // returns false.
    if (now - lastStepMs < stepMs)
        return false;

    lastStepMs = now;
    frame = (frame + 1) % Art::reelFrameCount;
    const int next = (frame + 1) % Art::reelFrameCount;
    // The prefetched image becomes current, and the old current moves into nextImage, which is
    // replaced just below. A held frame leaves currentImage empty because the cache draws that
    // frame itself.
    if (nextImage.isValid())
        std::swap (currentImage, nextImage);
    else if (! heldFrames.has (frame))
        currentImage = Art::loadReelFrame (frame);
    else
        currentImage = {};
    // Frames already held at the window's size need no decoding.
    nextImage = heldFrames.has (next) ? juce::Image() : Art::loadReelFrame (next);
    return true;
}

juce::Rectangle<int> TapeReels::getRepaintArea (const LayoutPixels& pixels, juce::Rectangle<int> editorBounds) const
{
    return pixels.inEditor (Layout::tapeReels.name).expanded (1).getIntersection (editorBounds);
}

void TapeReels::draw (juce::Graphics& g, const LayoutPixels& pixels, bool turning, const juce::Image& stillImage)
{
    const auto area = pixels.inPicture (Layout::tapeReels.name).toFloat();
    if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    if (turning)
    {
        // A frame shown before is copied; any other is decoded now when the
        // timer has not brought it already.
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (! heldFrames.has (frame, area, scale) && ! currentImage.isValid())
            currentImage = Art::loadReelFrame (frame);
        heldFrames.draw (g, area, frame, currentImage);
        return;
    }

    if (stillImage.isValid())
        stillLayer.draw (g, area, stillImage.getPixelData(),
                         [&stillImage, area] (juce::Graphics& target)
                         { target.drawImage (stillImage, area, juce::RectanglePlacement::stretchToFit); });
}
} // namespace Lanternmoth

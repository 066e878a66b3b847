#pragma once

// The turning tape reels: the frame shown, stepped every 33 ms while tape
// runs, with the next frame decoded a step ahead, the frames kept at the
// window's pixel size once shown (ReelFrameCache), and the still reels drawn
// while tape is off or the plug-in bypassed.

#include "editor/LayoutPixels.h"
#include "editor/PrescaledLayer.h"
#include "editor/ReelFrameCache.h"

namespace Lanternmoth
{
class TapeReels
{
public:
    static constexpr double stepMs = 33.0;

    TapeReels();

    // One tick: the next frame once 33 ms have passed since the last step,
    // while tape runs and the art is there. True when it stepped.
    bool step (bool running, const std::function<double()>& clock);
    int getFrame() const noexcept { return frame; }

    // Lets go of the frames held at the window's size (hidden, resized).
    void dropHeldFrames() { heldFrames.clear(); }

    juce::Rectangle<int> getRepaintArea (const LayoutPixels& pixels, juce::Rectangle<int> editorBounds) const;

    // The turning frame while tape is on and the plug-in not bypassed, else
    // the still reels.
    void draw (juce::Graphics& g, const LayoutPixels& pixels, bool turning, const juce::Image& stillImage);

private:
    ReelFrameCache heldFrames;
    juce::Image currentImage, nextImage;
    PrescaledLayer stillLayer;
    int frame = 0;
    double lastStepMs = 0.0;
};
} // namespace Lanternmoth

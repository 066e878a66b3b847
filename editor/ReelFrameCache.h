#pragma once

// The turning tape reels, kept frame by frame at the device's pixel size once
// each frame has been shown: the animation repeats every 61 frames, so after
// one turn it is drawn by copying pixels, with no decoding and no resampling.
// Frames are kept only while all 61 fit the byte budget at the current size;
// beyond it every frame is drawn from its decoded art as it comes.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Lanternmoth
{
class ReelFrameCache
{
public:
    explicit ReelFrameCache (int numFrames, juce::int64 byteBudget = defaultBudget);

    // Whether the frame is held for the size last drawn at.
    bool has (int frame) const noexcept;

    // Whether the frame is held for drawing into this area at this scale
    // (physical pixels per logical pixel): a frame held at another size is
    // no use to the next paint.
    bool has (int frame, juce::Rectangle<float> area, float physicalScale) const noexcept;

    // Draws the frame into area: the held copy when there is one, otherwise
    // source (the decoded frame) stretched to the area, kept for next time
    // when the budget allows. Nothing when neither exists.
    void draw (juce::Graphics& g, juce::Rectangle<float> area, int frame, const juce::Image& source);

    void clear();

    juce::int64 heldBytes() const noexcept;

    static constexpr juce::int64 defaultBudget = 16 * 1024 * 1024;

private:
    std::vector<juce::Image> frames;
    juce::Rectangle<int> deviceArea;
    juce::Rectangle<float> logicalArea;
    float scale = 0.0f;
    const juce::int64 budget;
};
} // namespace Lanternmoth

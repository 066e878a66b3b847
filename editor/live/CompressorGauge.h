#pragma once

// The compressor's gain-reduction gauge: the reduction shown, its ballistics
// (quick toward more reduction, slow back, a dead band), and the bar drawn
// from the left across the gauge for 0 to 20 dB.

#include "editor/LayoutPixels.h"

namespace Lanternmoth
{
class CompressorGauge
{
public:
    // Per 16 ms tick: the share of the way to the reduction the gauge moves.
    static constexpr float attackCoefficient = 0.45f, releaseCoefficient = 0.08f;
    static constexpr float deadBandDb = 0.05f;
    static constexpr float fullScaleDb = 20.0f;

    // One tick: toward the reduction while the compressor works (on, not
    // bypassed, some amount), else straight back to 0. True when it moved.
    bool step (bool working, float reductionDb) noexcept;
    float getDb() const noexcept { return db; }

    juce::Rectangle<int> getRepaintArea (const LayoutPixels& pixels, juce::Rectangle<int> editorBounds) const;

    // Drawn only while the compressor is on and the plug-in not bypassed.
    void draw (juce::Graphics& g, const LayoutPixels& pixels, bool compressorShown) const;

private:
    float db = 0.0f;
};
} // namespace Lanternmoth

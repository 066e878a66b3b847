#pragma once

#include "engine/VectorMath.h"

namespace Lanternmoth
{
// The band section's crunch path after its emphasis: the signal four times
// over-sampled through a 97-tap Kaiser-windowed FIR in polyphase form, shaped
// by an odd ninth-order sine, decimated through the same FIR, and
// de-emphasised. Both channels run side by side in eight lanes (four phases
// each), where the processor has them in one register (AVX2), otherwise in two;
// the arithmetic is the same either way.
class DrumBussCrunch
{
public:
    using Float4 = VectorMath::Float4;

    static constexpr int taps = 97;
    static constexpr int phases = 4;
    static constexpr int phaseTaps = 25; // input samples under the kernel
    static constexpr int groups = 25;    // four-times-rate samples under it, by fours

    DrumBussCrunch();

    // Designs the kernel (double precision, stored as float) and clears.
    void design();

    // Empties the histories and the de-emphasis.
    void clear() noexcept;

    void setShape (float drive, float norm) noexcept;
    void setEmphasis (float coefficient, float gain) noexcept;

    // One sample: the emphasised input of channel 0 in lane 2 and of channel
    // 1 in lane 3; gives the crunched output of channel 0 in lane 0 and of
    // channel 1 in lane 1. A run of stereo samples starts with beginStereo.
    // processMono runs channel 0 only and leaves channel 1's state alone.
    void beginStereo() noexcept;
    Float4 processStereo (Float4 input) noexcept;
    Float4 processMono (Float4 input) noexcept;

    // The state the processing functions share; one row per history entry,
    // channel 0 in the first four lanes and channel 1 in the last four.
    struct State
    {
        // Up-sampling coefficients, a tap per row and the four phases across;
        // the down-sampling kernel in rows of four taps (the last 3 zero).
        alignas (32) float polyphase[phaseTaps][8];
        alignas (32) float kernel[groups][8];
        // Histories stored twice (at i and i + length) for contiguous
        // windows: each emphasised input spread over its channel's four lanes,
        // and the shaped four-times-rate samples in groups of four.
        alignas (32) float input[2 * phaseTaps][8];
        alignas (32) float upsampled[2 * groups][8];
        int inputIndex[2];
        int groupIndex[2];
        float deemphasis[2];
        float drive, invNorm;
        float emphasisCoef, emphasisGain;
    };

private:
    // Channel 1's histories follow channel 0's positions after mono blocks.
    void alignSecondChannel() noexcept;

    State state {};
    bool wideRegisters = false; // the processor has AVX2
};
} // namespace Lanternmoth

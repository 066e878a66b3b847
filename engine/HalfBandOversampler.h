#pragma once

#include "engine/VectorMath.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace Lanternmoth
{
// The framework's 2x half-band polyphase IIR oversampler with integer latency:
// the same filter design, the same arithmetic in the same order and the same
// fractional-delay all-pass at the end, so it gives the framework's samples.
// It runs two channels side by side in the lanes of one vector, one sample at
// a time, so that a caller can do its work at the doubled rate in the same
// pass: up() gives both channels' two samples, down() takes them back.
class HalfBandOversampler
{
public:
    using Float4 = VectorMath::Float4;
    using Int4 = VectorMath::Int4;

    // Longest all-pass cascade per path; the drive's settings need 4 going
    // up and 3 going down.
    static constexpr int maxStages = 4;

    // Designs both half-band filters as the framework does for these settings
    // and sizes the state for the channels; may allocate. Ends with reset.
    void prepare (int numChannels, float transitionUp, float stopBandUpDb, float transitionDown, float stopBandDownDb);
    void reset() noexcept;

    int getNumChannels() const noexcept { return (int) channelStates.size(); }

    // The state of two channels in the lanes of a vector: lanes 0 and 2 serve
    // channel a, lanes 1 and 3 channel b (the direct paths in lanes 0-1, the
    // delayed ones in 2-3). A channel of -1 is a lane nobody listens to.
    struct Lanes
    {
        std::array<Float4, maxStages> up {}, down {};
        Float4 downDelay {}, fractionIn {}, fractionOut {};
        int a = -1, b = -1;
    };

    Lanes load (int a, int b) const noexcept;
    void store (const Lanes& lanes) noexcept;

    // One input sample per channel, {a, b, a, b}: gives {a even, b even, a odd, b odd}.
    inline Float4 up (Lanes& lanes, Float4 x) const noexcept { return runStages (lanes.up, upCascade, x); }

    // Both channels' two samples at the doubled rate, {a even, b even, a odd,
    // b odd}: gives {a, b, -, -} at the base rate.
    inline Float4 down (Lanes& lanes, Float4 x) const noexcept
    {
        const Float4 paths = runStages (lanes.down, downCascade, x);
        const Float4 direct { paths[0], paths[1], 0.0f, 0.0f };
        Float4 y = (lanes.downDelay + direct) * 0.5f;
        lanes.downDelay = Float4 { paths[2], paths[3], 0.0f, 0.0f };
        if (hasFraction)
        {
            // First-order Thiran all-pass: the rest of a whole-sample latency.
            const Float4 out = lanes.fractionIn + fractionAlpha * (y - lanes.fractionOut);
            lanes.fractionIn = y;
            lanes.fractionOut = out;
            y = out;
        }
        return y;
    }

    // The framework clears tiny filter states at the end of each block, going
    // up and going down.
    void endBlockUp() noexcept;
    void endBlockDown() noexcept;

    // Whole blocks of up to two channels, as the framework's processSamplesUp
    // and processSamplesDown (for tests and plain use).
    void processUp (const float* const* input, float* const* output, int channels, int numSamples) noexcept;
    void processDown (const float* const* input, float* const* output, int channels, int numSamples) noexcept;

    // Latency of the whole round trip in base-rate samples (a whole number
    // up to float rounding), as the framework reports it.
    float getLatencyInSamples() const noexcept { return latency; }

private:
    // One path's coefficients per stage in the lanes (direct path in 0-1,
    // delayed in 2-3) and which lanes each stage runs; a lane whose cascade is
    // shorter passes the stage.
    struct Cascade
    {
        int stages = 0, directStages = 0, delayedStages = 0;
        std::array<Float4, maxStages> alpha {};
        std::array<Int4, maxStages> active {};
    };

    static inline Float4 runStages (std::array<Float4, maxStages>& state, const Cascade& cascade, Float4 x) noexcept
    {
        for (int s = 0; s < maxStages; ++s)
        {
            const Float4 output = cascade.alpha[(size_t) s] * x + state[(size_t) s];
            state[(size_t) s] = x - cascade.alpha[(size_t) s] * output;
            x = cascade.active[(size_t) s] ? output : x;
        }
        return x;
    }

    static Cascade design (float transition, float stopBandDb);

    // A channel's states: per stage, the direct path's then the delayed path's.
    struct ChannelState
    {
        std::array<float, 2 * maxStages> up {}, down {};
        float downDelay = 0.0f, fractionIn = 0.0f, fractionOut = 0.0f;
    };

    Cascade upCascade, downCascade;
    bool hasFraction = false;
    float fractionAlpha = 0.0f;
    float latency = 0.0f;
    std::vector<ChannelState> channelStates;
};
} // namespace Lanternmoth

/*
 * Builds and runs a 2x half-band polyphase IIR oversampler from the framework's own filter design,
 * two channels at a time in the lanes of one vector. design turns the framework's all-pass
 * structure into per-stage lane coefficients and lane masks, and prepare designs both directions,
 * reads the framework's uncompensated latency and derives a first-order Thiran fraction that
 * rounds it up to a whole sample. Each channel's filter state lives in channelStates: load packs
 * two channels into lanes, the inline up and down filters advance them, and store writes them
 * back. Every run must therefore sit between a load and a store, and processUp and processDown
 * show that order on whole blocks.
 */
#include "engine/HalfBandOversampler.h"

#include <cmath>

namespace Lanternmoth
{
namespace
{
using namespace VectorMath;
} // namespace

HalfBandOversampler::Cascade HalfBandOversampler::design (float transition, float stopBandDb)
{
    // The framework's stage takes the direct path's all-pass coefficients,
    // then the delayed path's (whose first element is the delay itself).
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transition,
                                                                                                           stopBandDb);
    Cascade cascade;
    cascade.directStages = structure.directPath.size();
    // The delayed path's first element is the delay itself, not an all-pass, so it is not counted,
    // and delayed stage s reads element s + 1 below.
    cascade.delayedStages = structure.delayedPath.size() - 1;
    // The cascade runs as many stages as the longer path; with four direct all-passes and a
    // delayed path of size four (three all-passes), stages is 4 and stage 3 runs only in lanes
    // 0-1.
    cascade.stages = juce::jmax (cascade.directStages, cascade.delayedStages);
    jassert (cascade.stages <= maxStages);

    // Clamped to maxStages so the fixed-size alpha and active arrays are never indexed past their
    // end.
    for (int s = 0; s < juce::jmin (cascade.stages, maxStages); ++s)
    {
        const bool direct = s < cascade.directStages, delayed = s < cascade.delayedStages;
        // A path with no stage s gets coefficient 0 and an inactive mask, so runStages passes its
        // lanes through unchanged.
        const float a = direct ? structure.directPath.getObjectPointer (s)->coefficients[0] : 0.0f;
        const float b = delayed ? structure.delayedPath.getObjectPointer (s + 1)->coefficients[0] : 0.0f;
        cascade.alpha[(size_t) s] = Float4 { a, a, b, b };
        // -1 sets every bit of a lane, the value runStages treats as true when it picks the stage
        // output over its input.
        cascade.active[(size_t) s] = Int4 { direct ? -1 : 0, direct ? -1 : 0, delayed ? -1 : 0, delayed ? -1 : 0 };
    }
    return cascade;
}

void HalfBandOversampler::prepare (int numChannels, float transitionUp, float stopBandUpDb, float transitionDown,
                                   float stopBandDownDb)
{
    upCascade = design (transitionUp, stopBandUpDb);
    downCascade = design (transitionDown, stopBandDownDb);
    // At least one state is kept so that load (0, ...) always has a channel 0 to read, even for
    // zero channels.
    channelStates.assign ((size_t) juce::jmax (1, numChannels), ChannelState {});

    // The framework measures the same latency from the designed filters and
    // makes it whole with a first-order Thiran all-pass of the missing fraction.
    juce::dsp::Oversampling<float> reference ((size_t) juce::jmax (1, numChannels));
    reference.clearOversamplingStages();
    reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, transitionUp,
                                    stopBandUpDb, transitionDown, stopBandDownDb);
    reference.setUsingIntegerLatency (false);
    const float uncompensated = reference.getLatencyInSamples();

    // The delay that lifts the latency to the next whole sample: 5.3 gives 0.7, 5.0 gives 1.0
    // which becomes 0, and 5.8 gives 0.2 which becomes 1.2. Any non-zero result therefore lies
    // from 0.618 up to 1.618.
    float fraction = 1.0f - (uncompensated - std::floor (uncompensated));
    if (fraction == 1.0f)
        fraction = 0.0f;
    else if (fraction < 0.618f)
        fraction += 1.0f;

    // As the framework's Thiran delay line of eight samples takes it.
    const float delay = juce::jlimit (0.0f, 8.0f, fraction);
    // For a fraction of 1.2 the split is whole 1, part 0.2, then part 1.2 and whole 0; for 0.7 it
    // is whole 0, part 0.7. Every fraction from the step above ends with whole 0.
    int whole = (int) std::floor (delay);
    float part = delay - (float) whole;
    if (part < 0.618f && whole >= 1)
    {
        part++;
        whole--;
    }
    jassert (whole == 0);
    // When no fractional delay is needed, down() skips the all-pass altogether.
    hasFraction = fraction > 0.0f && part != 0.0f;
    // Thiran coefficient (1 - d) / (1 + d): part 0.7 gives about 0.176, part 1.2 about -0.091.
    fractionAlpha = (1 - part) / (1 + part);
    // 5.3 + 0.7 gives 6.0 and 5.8 + 1.2 gives 7.0 base-rate samples.
    latency = uncompensated + fraction;

    // Clears all states so the new coefficients never start from values the previous design left.
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& state : channelStates)
        state = ChannelState {};
}

HalfBandOversampler::Lanes HalfBandOversampler::load (int a, int b) const noexcept
{
    Lanes lanes;
    lanes.a = a;
    lanes.b = b;
    // A zeroed state stands in for a channel of -1; its lanes still compute, but store drops them.
    const ChannelState none;
    const auto& sa = a >= 0 ? channelStates[(size_t) a] : none;
    const auto& sb = b >= 0 ? channelStates[(size_t) b] : none;
    for (size_t s = 0; s < (size_t) maxStages; ++s)
    {
        // A channel's direct-path states are its first maxStages entries and its delayed-path
        // states the rest, so channel a lands in lanes 0 and 2 and channel b in lanes 1 and 3.
        lanes.up[s] = Float4 { sa.up[s], sb.up[s], sa.up[s + maxStages], sb.up[s + maxStages] };
        lanes.down[s] = Float4 { sa.down[s], sb.down[s], sa.down[s + maxStages], sb.down[s + maxStages] };
    }
    // Only lanes 0-1 carry the delay and fraction states, so lanes 2-3 start from zero.
    lanes.downDelay = Float4 { sa.downDelay, sb.downDelay, 0.0f, 0.0f };
    lanes.fractionIn = Float4 { sa.fractionIn, sb.fractionIn, 0.0f, 0.0f };
    lanes.fractionOut = Float4 { sa.fractionOut, sb.fractionOut, 0.0f, 0.0f };
    return lanes;
}

void HalfBandOversampler::store (const Lanes& lanes) noexcept
{
    const auto storeLane = [&lanes] (ChannelState& state, int lane)
    {
        for (size_t s = 0; s < (size_t) maxStages; ++s)
        {
            state.up[s] = lanes.up[s][lane];
            state.up[s + maxStages] = lanes.up[s][lane + 2];
            state.down[s] = lanes.down[s][lane];
            state.down[s + maxStages] = lanes.down[s][lane + 2];
        }
        state.downDelay = lanes.downDelay[lane];
        state.fractionIn = lanes.fractionIn[lane];
        state.fractionOut = lanes.fractionOut[lane];
    };
    // A lane bound to channel -1 is not written back.
    if (lanes.a >= 0)
        storeLane (channelStates[(size_t) lanes.a], 0);
    if (lanes.b >= 0)
        storeLane (channelStates[(size_t) lanes.b], 1);
}

void HalfBandOversampler::endBlockUp() noexcept
{
    // Only the upward states are snapped here, so a caller can end each direction's block
    // separately.
    for (auto& state : channelStates)
        for (auto& v : state.up)
            v = snapToZero (v);
}

void HalfBandOversampler::endBlockDown() noexcept
{
    for (auto& state : channelStates)
        for (auto& v : state.down)
            v = snapToZero (v);
}

void HalfBandOversampler::processUp (const float* const* input, float* const* output, int channels,
                                     int numSamples) noexcept
{
    // With one channel, lane b runs on a copy of channel 0 and its results are discarded.
    auto lanes = load (0, channels > 1 ? 1 : -1);
    const float* second = channels > 1 ? input[1] : input[0];
    for (int i = 0; i < numSamples; ++i)
    {
        const Float4 y = up (lanes, Float4 { input[0][i], second[i], input[0][i], second[i] });
        // Channel a's even and odd outputs are interleaved, so each output channel must hold 2 *
        // numSamples samples.
        output[0][2 * i] = y[0];
        output[0][2 * i + 1] = y[2];
        if (channels > 1)
        {
            output[1][2 * i] = y[1];
            output[1][2 * i + 1] = y[3];
        }
    }
    store (lanes);
    endBlockUp();
}

void HalfBandOversampler::processDown (const float* const* input, float* const* output, int channels,
                                       int numSamples) noexcept
{
    auto lanes = load (0, channels > 1 ? 1 : -1);
    const float* second = channels > 1 ? input[1] : input[0];
    for (int i = 0; i < numSamples; ++i)
    {
        // Each input channel holds 2 * numSamples samples, read as consecutive even and odd pairs.
        const Float4 y = down (lanes,
                               Float4 { input[0][2 * i], second[2 * i], input[0][2 * i + 1], second[2 * i + 1] });
        output[0][i] = y[0];
        if (channels > 1)
            output[1][i] = y[1];
    }
    // The states are written back before they are snapped, so the snapping acts on the block's
    // final values.
    store (lanes);
    endBlockDown();
}
} // namespace Lanternmoth

#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace Lanternmoth
{
// A delay line for whole-sample delays with the framework's delay line's
// interface and timing (each channel delayed by the same number of samples;
// history from before a reset reads as silence), without its per-sample
// interpolation arithmetic: a block goes through as two copies.
class WholeSampleDelay
{
public:
    // Clears the line; may allocate.
    void setMaximumDelayInSamples (int maximumDelay);
    int getMaximumDelayInSamples() const noexcept { return maximumDelay; }

    // Sizes the line for the prepared channel count; may allocate. Ends with reset.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // Whole samples, 0 .. the maximum (a fraction is dropped).
    void setDelay (float samples) noexcept;

    void pushSample (int channel, float sample) noexcept;
    // The sample pushed `delay` pushes ago on this channel (pushed last: delay 0).
    float popSample (int channel) const noexcept;

    // Delays the block's channels (up to the prepared ones) in place.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

private:
    void allocate();

    int maximumDelay = 0;
    int delay = 0;
    int size = 4, mask = 3; // a power of two above the maximum delay
    int channels = 0;
    std::vector<float> ring; // channel after channel
    std::vector<int> lastWrite;
};
} // namespace Lanternmoth

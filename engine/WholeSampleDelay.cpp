/*
 * Keeps one power-of-two ring per channel, stored end to end in a single vector, plus each
 * channel's last written index. A push advances the index and then stores, so reading at the index
 * minus `delay` returns the sample pushed `delay` pushes earlier. Both setMaximumDelayInSamples
 * and prepare reallocate and clear the line, and the ring stays empty until prepare has set a
 * channel count. `process` does the same push-then-pop for every sample, with the index held in a
 * local.
 */
#include "engine/WholeSampleDelay.h"

#include <algorithm>

namespace Lanternmoth
{
void WholeSampleDelay::setMaximumDelayInSamples (int newMaximum)
{
    maximumDelay = juce::jmax (0, newMaximum);
    delay = juce::jmin (delay, maximumDelay);
    allocate();
}

void WholeSampleDelay::prepare (const juce::dsp::ProcessSpec& spec)
{
    channels = (int) spec.numChannels;
    allocate();
}

void WholeSampleDelay::allocate()
{
    // The +1 keeps the ring larger than the longest delay, so a read never lands on the slot just
    // written; e.g. a maximum of 22 gives max(4, 23) = 23, so size 32 and mask 31.
    size = (int) juce::nextPowerOfTwo (juce::jmax (4, maximumDelay + 1));
    mask = size - 1;
    ring.assign ((size_t) (size * channels), 0.0f);
    lastWrite.assign ((size_t) channels, 0);
    reset();
}

void WholeSampleDelay::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    std::fill (lastWrite.begin(), lastWrite.end(), 0);
}

void WholeSampleDelay::setDelay (float samples) noexcept
{
    // Clamping the float before flooring keeps the conversion to int in range; e.g. 3.7 gives 3,
    // -2 gives 0, and 1e9 gives the maximum.
    delay = juce::jlimit (0, maximumDelay, (int) std::floor (juce::jlimit (0.0f, (float) maximumDelay, samples)));
}

void WholeSampleDelay::pushSample (int channel, float sample) noexcept
{
    int& position = lastWrite[(size_t) channel];
    position = (position + 1) & mask;
    ring[(size_t) (channel * size + position)] = sample;
}

float WholeSampleDelay::popSample (int channel) const noexcept
{
    return ring[(size_t) (channel * size + ((lastWrite[(size_t) channel] - delay) & mask))];
}

void WholeSampleDelay::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const int n = (int) block.getNumSamples();
    // Channels beyond the prepared count pass through unchanged.
    for (int c = 0; c < juce::jmin (channels, (int) block.getNumChannels()); ++c)
    {
        float* x = block.getChannelPointer ((size_t) c);
        float* line = ring.data() + c * size;
        int position = lastWrite[(size_t) c];
        for (int i = 0; i < n; ++i)
        {
            position = (position + 1) & mask;
            line[position] = x[i];
            // The write comes before the read, so delay 0 returns the input itself. The mask wraps
            // a negative difference; e.g. position 1, delay 3, mask 31 gives -2 & 31 = 30.
            x[i] = line[(position - delay) & mask];
        }
        lastWrite[(size_t) c] = position;
    }
}
} // namespace Lanternmoth

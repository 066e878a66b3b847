#pragma once

#include <juce_dsp/juce_dsp.h>

namespace Lanternmoth
{
// One stage of the fixed chain. prepare may allocate (it runs before audio
// starts); process and reset run on the audio thread and never allocate,
// lock or block.
class DSPModule
{
public:
    virtual ~DSPModule() = default;

    // Sizes buffers, designs filters for the rate, then calls reset.
    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;

    // Processes the block in place.
    virtual void process (const juce::dsp::AudioBlock<float>& block) = 0;

    // Clears filter states, delay rings and ramps; settings stay.
    virtual void reset() = 0;
};
} // namespace Lanternmoth

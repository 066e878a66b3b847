#pragma once

#include "engine/DSPModule.h"

#include <vector>

namespace Lanternmoth
{
// Tape stage: a modulated 22 ms delay with saturation, wear and dropouts.
// The dry copy goes through the same delay so dry/wet stays aligned.
class TapeModule : public DSPModule
{
public:
    static constexpr double baseDelaySeconds = 0.022;

    TapeModule();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& block) override;
    void reset() override;

    void processWithDry (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry);

    // Fixed base delay that keeps the rings filled while bypassed.
    void processBypassDelay (const juce::dsp::AudioBlock<float>& block);

    void setSaturation (float amount);
    void setWow (float amount);
    void setFlutter (float amount);
    void setWear (float amount);
    void setFlux (float amount);
    void setMixAmount (float wetProportion);

    double getSampleRate() const noexcept { return sampleRate; }

    // round(rate x 22 ms): the tape's share of the reported latency.
    int getBaseDelaySamples() const noexcept { return (int) (sampleRate * baseDelaySeconds + 0.5); }

private:
    void delayInPlace (const juce::dsp::AudioBlock<float>& block, std::vector<std::vector<float>>& rings);

    double sampleRate = 44100.0;
    std::vector<std::vector<float>> wetRings, dryRings;
    int writePos = 0;
    int ringSize = 1;
};
} // namespace Lanternmoth

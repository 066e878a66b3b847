#pragma once

#include "engine/DSPModule.h"

#include <atomic>
#include <vector>

namespace Lanternmoth
{
// Drum-buss stage: compressor, oversampled drive and the band section
// (transients, "Boom" resonator, crunch, damp).
class DrumBussModule : public DSPModule
{
public:
    // Fixed look-ahead of the band section, added to the oversampler's latency.
    static constexpr int bandSectionDelay = 24;

    DrumBussModule();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& block) override;
    void reset() override;

    void setCompAmount (float amount);
    void setAttack (float ms);
    void setRelease (float ms);
    void setDrive (float amount);
    void setDriveMode (int mode);
    void setCrunch (float amount);
    void setDamp (float hz);
    void setBoomAmount (float amount);
    void setBoomFreq (float hz);
    void setBoomDecay (float amount);
    void setBoomSolo (bool solo);
    void setTransients (float amount);

    // Passes the delayed dry copy through the band section's crossover phase
    // response while the section is active.
    void processDryCompensation (const juce::dsp::AudioBlock<float>& dryBlock);

    // Deepest gain reduction of the last block, for the meter (written by the
    // audio thread, read by the editor).
    std::atomic<float> gainReductionDb { 0.0f };

    // The oversampler's latency in samples (written in prepare, read by the
    // processor's latency arithmetic on either thread).
    std::atomic<int> latencySamples { 0 };

private:
    std::vector<std::vector<float>> bandDelay;
    int bandDelayPos = 0;
};
} // namespace Lanternmoth

#pragma once

#include "engine/Biquad4.h"
#include "engine/DSPModule.h"
#include "engine/DrumBussBandSection.h"
#include "engine/HalfBandOversampler.h"
#include "engine/LastResult.h"
#include "engine/WholeSampleDelay.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace Lanternmoth
{
// Drum-buss stage: a feed-forward compressor driven by one amount, a 2x
// oversampled drive with four curves, then the band section (transients,
// "Boom" resonator, crunch, damp). Its latency is fixed per preparation:
// the oversampler's plus the band section's look-ahead, whatever runs.
class DrumBussModule : public DSPModule
{
public:
    // Fixed look-ahead of the band section, added to the oversampler's latency.
    static constexpr int bandSectionDelay = DrumBussBandSection::delaySamples;
    // The drive crossfades with its latency-matched clean path over this many
    // samples when it starts or stops.
    static constexpr int driveFadeSamples = DrumBussBandSection::fadeSamples;
    // The damp setting while the distortion section is off.
    static constexpr float dampOffHz = DrumBussBandSection::maxDampHz;

    enum DriveMode
    {
        soft = 0,
        medium,
        hard,
        thickTube
    };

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

    // Deepest gain reduction of the last block in dB (0 down to -100), for
    // the meter (written by the audio thread, read by the editor).
    std::atomic<float> gainReductionDb { 0.0f };

    // The oversampler's latency in samples (written in prepare, read by the
    // processor's latency arithmetic on either thread).
    std::atomic<int> latencySamples { 0 };

private:
    using Filter = juce::dsp::IIR::Filter<float>;

    void runCompressor (const juce::dsp::AudioBlock<float>& block) noexcept;
    void runDrive (const juce::dsp::AudioBlock<float>& block) noexcept;
    void restartDrive() noexcept;
    juce::dsp::AudioBlock<float> runCleanPath (const juce::dsp::AudioBlock<float>& input, bool fadeMayRun) noexcept;
    void shapeBlock (const juce::dsp::AudioBlock<float>& block, const float* gains, float constantGain) noexcept;
    void fadeAgainstClean (const juce::dsp::AudioBlock<float>& driven, const juce::dsp::AudioBlock<float>& clean,
                           bool wanted, float target, bool ramping, float constantGain) noexcept;
    template <int mode>
    void driveLanes (const juce::dsp::AudioBlock<float>& block, int a, int b, const float* gains,
                     float constantGain) noexcept;
    void delayByLatency (const juce::dsp::AudioBlock<float>& block) noexcept;
    void keepLatencyTail (const juce::dsp::AudioBlock<float>& block) noexcept;
    void refillLatencyDelay (size_t channels) noexcept;

    double sampleRate = 44100.0;
    float compEnvelope = 0.0f;
    float attackCoef = 0.0f, releaseCoef = 0.0f;
    float compAmount = 0.0f;
    float attackMs = 1.0f, releaseMs = 80.0f;
    Filter sideChainFilter;
    // The framework's oversampler designs the drive's filters and reports
    // their latency; halfBand runs the same filters with the drive's own work
    // in one pass.
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    HalfBandOversampler halfBand;
    WholeSampleDelay latencyDelay;
    // Lane 0 serves channel 0, lane 1 every other channel.
    VectorMath::Biquad4 hardShelf, driveHighPass;
    juce::SmoothedValue<float> driveSmoother { 0.0f };
    int driveMode = thickTube;
    juce::SmoothedValue<float> makeupSmoother { 1.0f };
    LastResult<float> makeupGain, steadyDriveGain;
    // Threshold and ratio follow the amount over the make-up's ramp, so the
    // compressor never switches its gain reduction in or out at once.
    juce::SmoothedValue<float> compAmountSmoother { 0.0f };

    DrumBussBandSection bandSection;

    // Drive start/stop crossfade: the latency-delayed clean block and the
    // number of samples (0..driveFadeSamples) the driven path is mixed in.
    int preparedBlockSize = 1;
    juce::AudioBuffer<float> cleanBlock;
    juce::AudioBuffer<float> latencyTail; // the drive's last latencySamples inputs
    bool latencyDelayInStep = true;
    std::vector<float> driveGains;
    int driveFadeCounter = 0;
    bool driveWasRunning = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumBussModule)
};
} // namespace Lanternmoth

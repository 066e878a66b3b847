#pragma once

#include "engine/DSPModule.h"
#include "engine/LastResult.h"

#include <vector>

namespace Lanternmoth
{
// Tape stage: the signal is written into a ring and read back about 22 ms
// later from a position moved by wow, flutter, drift and scrape, then
// saturated, darkened by wear and dipped by dropouts. The dry copy can ride
// the same moving delay so that dry and wet stay aligned.
class TapeModule : public DSPModule
{
public:
    static constexpr double baseDelaySeconds = 0.022;

    TapeModule();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& block) override;
    void reset() override;

    // Processes wet in place and, when given, carries dry through the same delay.
    void processWithDry (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry);

    // Fixed base delay that keeps all rings filled while bypassed.
    void processBypassDelay (const juce::dsp::AudioBlock<float>& block);

    void setSaturation (float amount);
    void setWow (float amount);
    void setFlutter (float amount);
    void setWear (float amount);
    void setFlux (float amount);
    void setMixAmount (float wetProportion);

    // The modulation's random source seeds itself from the clock; tests fix it.
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // round(rate x 22 ms): the tape's share of the reported latency.
    int getBaseDelaySamples() const noexcept { return (int) (sampleRate * baseDelaySeconds + 0.5); }

    // Samples in each ring (a power of two, sized from the rate in prepare).
    int getRingSize() const noexcept { return ringSize; }

private:
    // Saturate(r) = (tanh(drive r) - 0.1 tanh((drive r)^2)) / norm x blend + (1 - blend) r.
    struct Saturator
    {
        float drive = 1.0f, blend = 0.0f, norm = 1.0f;
        float wetScale = 0.0f; // blend / norm

        void set (float s) noexcept;
        static Saturator at (float s) noexcept;
    };

    // The block's modulation constants, from the controls.
    struct Modulation
    {
        float flux = 0.0f, wear = 0.0f; // 0 .. 1
        float base = 0.0f, span = 0.0f, maxDelay = 0.0f;
        float wA = 0.0f, wB = 0.0f, fA = 0.0f, fB = 0.0f, wowScaleB = 0.0f, driftScale = 0.0f;
        float wearCoef = 0.0f;
        int driftInterval = 0, flutterNoiseInterval = 0, dropoutInterval = 0, scrapeMin = 0, scrapeSpread = 0;
        float wowStepA = 0.0f, wowStepB = 0.0f, flutterStepA = 0.0f, flutterStepB = 0.0f;
        float dropoutDepth = 0.0f, scrapeDepth = 0.0f, driftDepth = 0.0f;
    };

    // A stretch of samples' modulation, read positions and saturation, and
    // room for the reads; padded to whole vectors of four.
    static constexpr size_t modulationStretch = 64;
    static constexpr size_t lanes = 4;
    static_assert (modulationStretch % lanes == 0);
    struct Stretch
    {
        size_t length = 0, padded = 0;
        int firstWrite = 0;
        alignas (16) float phaseWowB[modulationStretch], phaseWowA[modulationStretch];
        alignas (16) float phaseFlutterB[modulationStretch], phaseFlutterA[modulationStretch];
        alignas (16) float drift[modulationStretch], scrape[modulationStretch];
        alignas (16) float readPositions[modulationStretch], gains[modulationStretch];
        alignas (16) float drives[modulationStretch], wetScales[modulationStretch], dryScales[modulationStretch];
        alignas (16) float samples[2][modulationStretch];
    };

    void setModulationControl (float& control, float amount) noexcept;
    void processPlain (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry) noexcept;
    void processModulated (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry) noexcept;
    Modulation modulationForBlock() const noexcept;
    void advanceModulation (const Modulation& m, Saturator& saturate, Stretch& stretch) noexcept;
    void findReadPositions (const Modulation& m, Stretch& stretch) const noexcept;
    static void saturate (float* samples, const Stretch& stretch) noexcept;
    void processStereo (const Modulation& m, Stretch& stretch, float* const* x, float* const* dx) noexcept;
    void processChannel (const Modulation& m, Stretch& stretch, size_t slot, float* x, float* dx) noexcept;

    // First of each pair serves channel 0, the second every other channel.
    std::vector<float> wetRing[2];
    std::vector<float> dryRing[2];
    int writeIndex = 0;
    float mixAmount = 1.0f;
    float wowPhaseA = 0.0f, wowPhaseB = 0.0f;
    float wowRateA = 0.45f, wowRateB = 0.17f;
    int driftCounter = 0;
    float driftTarget = 0.0f, driftValue = 0.0f;
    float flutterPhaseA = 0.0f, flutterPhaseB = 0.0f;
    float flutterRateA = 6.8f, flutterRateB = 13.2f;
    float flutterNoise = 0.0f, flutterNoiseTarget = 0.0f;
    int flutterNoiseCounter = 0;
    float wearState[2] = { 0.0f, 0.0f };
    float dropoutGain = 1.0f, dropoutTarget = 1.0f;
    int dropoutCountdown = 0;
    float scrapeOffset = 0.0f, scrapeTarget = 0.0f;
    int scrapeCountdown = 0;
    juce::Random random;
    float saturation = 0.0f, wow = 0.0f, flutter = 0.0f, wear = 0.0f, flux = 0.0f;
    juce::SmoothedValue<float> saturationSmoother { 0.0f };
    double sampleRate = 44100.0;

    int ringSize = 0;
    int ringMask = 0;

    Modulation modulation;
    bool modulationStale = true;
    LastResult<Saturator> blockSaturator;
};
} // namespace Lanternmoth

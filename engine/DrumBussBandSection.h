#pragma once

#include "engine/DrumBussCrunch.h"
#include "engine/LastResult.h"
#include "engine/CrossoverSection4.h"
#include "engine/VectorMath.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <utility>

namespace Lanternmoth
{
// The drum buss's last stage: a fixed look-ahead, a three-band split at
// 150 Hz and 6 kHz, the transient shaper on the mid and high bands, the damp
// low-pass, the "Boom" resonator on the low band and the 4x crunch on the mid
// band. With every control neutral it is a plain delay, so the module's
// latency never changes. It also gives the processor's dry copy the same
// crossover phase response while it is active.
class DrumBussBandSection
{
public:
    static constexpr int delaySamples = 24;
    // Length of every fade: crunch warm-up, crunch in/out and section in/out.
    static constexpr int fadeSamples = 64;
    // The damp's corner range; at the top the damp is off unless other
    // controls keep the section active.
    static constexpr float minDampHz = 2000.0f, maxDampHz = 20000.0f;

    DrumBussBandSection();

    // Designs every filter and the crunch kernel for the rate; may allocate.
    // Ends with reset.
    void prepare (double sampleRate, int maximumBlockSize);

    // Clears all signal state (filters, rings, envelopes, fades); settings,
    // coefficients and smoothers stay.
    void reset() noexcept;

    void setCrunch (float amount) noexcept;
    void setDamp (float hz) noexcept;
    void setBoomAmount (float amount) noexcept;
    void setBoomFreq (float hz) noexcept;
    void setBoomDecay (float amount) noexcept;
    void setBoomSolo (bool solo) noexcept;
    void setTransients (float amount) noexcept;

    // Block-start targets (smoothers, crunch drive) and whether the section
    // processes bands in this block. Called before the compressor runs.
    void updateTargets() noexcept;

    // Processes the first two channels in place; further channels pass.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // The dry copy's crossover phase compensation for the block just processed.
    void processDryCompensation (const juce::dsp::AudioBlock<float>& dryBlock) noexcept;

    bool isActive() const noexcept { return bandSectionActive; }
    int getCrunchFadeState() const noexcept { return crunchFadeState; }

private:
    using Float4 = VectorMath::Float4;
    using Section = VectorMath::CrossoverSection4;
    template <typename T>
    using PerChannel = std::array<T, 2>;

    void updateDampCoefficients() noexcept;
    void updateBoomCoefficients() noexcept;
    void passThroughDelay (const juce::dsp::AudioBlock<float>& block, int channels) noexcept;
    void stepCrunchFade (float& fade, bool& active) noexcept;
    void stepSectionFade (int& counter) const noexcept;
    void processChunk (float* const* x, int n, int channels) noexcept;
    template <bool stereo, bool damped>
    void processBands (float* const* x, int n) noexcept;
    template <bool stereo>
    void splitBands (int n) noexcept;
    template <bool stereo, bool damped>
    void mixBands (float* const* x, int n) noexcept;
    // The states a mono block must leave as they were in the second channel's lanes.
    struct SplitState
    {
        Section splitFirst, upperSecond, upperFirst, midSecond, outerSecond;
        Float4 emphasis, damp;
    };
    void keepSecondChannel (const SplitState& saved) noexcept;
    void compensateStereo (float* left, float* right, int n, int fadeCounter) noexcept;

    float sampleRate = 44100.0f;

    // The crossovers, both channels and several filters side by side in the
    // lanes of one section. A low-pass and a high-pass at the same cutoff fed
    // with the same signal have identical first sections, so each such pair
    // shares one.
    //   splitFirst:   lanes 0-1 the 150 Hz split of the delayed channels,
    //                 lanes 2-3 the crunch path's 150 Hz high-pass (undelayed);
    //   upperSecond:  the second high-pass sections of both (150 Hz);
    //   upperFirst:   lanes 0-1 the 6 kHz split of the upper band, lanes 2-3
    //                 the crunch path's 6 kHz low-pass;
    //   midSecond:    the second low-pass sections of both (6 kHz);
    //   outerSecond:  lanes 0-1 the low band's second section (150 Hz low-pass),
    //                 lanes 2-3 the high band's (6 kHz high-pass).
    Section splitFirst, upperSecond, upperFirst, midSecond, outerSecond;
    // Dry compensation: lanes 0-1 the 150 Hz split of the dry channels;
    // its second sections (lanes 0-1 low-pass, lanes 2-3 high-pass); the 6 kHz
    // all-pass in lanes 2-3.
    Section compFirst, compSecond, compAllPass;
    bool bandSectionActive = false;
    bool dryCompensationActive = false;

    // The oversampled crunch after the emphasis (kernel, histories, de-emphasis).
    DrumBussCrunch crunchPath;

    float lookaheadRing[2][delaySamples] {};
    PerChannel<int> lookaheadPos {};

    int crunchFadeState = 0;
    int crunchFadeCounter = 0;
    float crunch = 0.0f;
    bool crunchOn = false;
    LastResult<std::pair<float, float>> crunchShape; // drive and normalisation

    float emphasisCoef = 0.0f;
    // Lanes 2-3 (beside the crunch path's band).
    Float4 emphasisState {};

    // First-order damp low-pass: lanes 0-1 the mid band, lanes 2-3 the high band.
    juce::dsp::IIR::Coefficients<float>::Ptr dampCoefficients;
    Float4 dampState {};

    float dampHz = 20000.0f, boomFreq = 60.0f, boomDecay = 50.0f, boomAmount = 0.0f;
    bool boomSolo = false;
    float boomG = 0.0f, boomK = 1.5f;
    PerChannel<std::array<float, 2>> boomState {};

    // Detector high-pass (second order, transposed direct form II).
    juce::dsp::IIR::Coefficients<float>::Ptr transientCoefficients;
    float transientState[2] {};
    float transients = 0.0f;
    LastResult<std::pair<float, float>> transientGains; // onset and decay targets
    float envFast = 0.0f, envSlow = 0.0f;
    float coefAttack3ms = 0.0f, coefRelease10ms = 0.0f, coefRelease40ms = 0.0f;

    juce::SmoothedValue<float> boomAmountSmoother { 0.0f };
    juce::SmoothedValue<float> onsetGainSmoother { 1.0f };
    juce::SmoothedValue<float> decayGainSmoother { 1.0f };

    // The whole section fades between its band output and the plain delay,
    // so neither switching it on nor its last control going to zero steps.
    bool sectionRequested = false;
    int sectionFadeCounter = 0;
    int blockStartFadeCounter = 0;
    // Boom solo fades between the full mix and the resonator alone.
    int soloFadeCounter = 0;

    // Blocks are processed in chunks: the per-sample controls and the
    // look-ahead first, then two passes over the chunk (processBands).
    static constexpr int chunkSize = 128;
    struct Scratch
    {
        using Samples = std::array<float, chunkSize>;
        Samples crunchFade, sectionMix, soloMix, boomLevel, onsetGain, decayGain;
        std::array<bool, chunkSize> crunchActive;
        std::array<Samples, 2> delayed;
        Samples transientWeight;
        // Per sample: the delayed channels in lanes 0-1, the undelayed ones in 2-3.
        std::array<Float4, chunkSize> splitInput;
        // Per sample, both channels: the low band (lanes 0-1); the mid band
        // (0-1) and the high band (2-3); the emphasised crunch input (2-3).
        std::array<Float4, chunkSize> low, body, emphasised;
    };
    Scratch scratch {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumBussBandSection)
};
} // namespace Lanternmoth

#pragma once

#include "engine/tests/models/CrunchModel.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace Lanternmoth::Models
{
// Reference model of the drum buss's band section: a 24-sample look-ahead,
// Linkwitz-Riley splits at 150 Hz and 6 kHz, the transient shaper on the mid
// and high bands, the crunch on the mid band (with its 64-sample warm-up and
// fades), the damp low-pass, the "Boom" resonator on the low band, and the
// dry copy's crossover compensation. Beyond that, as the module does: the
// whole section fades in and out over 64 samples (its band output against
// the plain look-ahead, the dry compensation in step), and boom solo fades
// between the full mix and the resonator alone over 64 samples.
class BandSectionModel
{
public:
    static constexpr int delaySamples = 24;
    static constexpr int fadeSamples = 64;

    void prepare (double sampleRate, int maximumBlockSize);
    void reset();

    void setCrunch (float x) { crunch = juce::jlimit (0.0f, 100.0f, x); }
    void setDamp (float hz);
    void setBoomAmount (float x) { boomAmount = juce::jlimit (0.0f, 100.0f, x); }
    void setBoomFreq (float hz);
    void setBoomDecay (float x);
    void setBoomSolo (bool solo) { boomSolo = solo; }
    void setTransients (float x) { transients = juce::jlimit (-100.0f, 100.0f, x); }

    // At the start of the module's block, before its compressor.
    void updateTargets();
    // The first one or two channels, in place.
    void process (const juce::dsp::AudioBlock<double>& block);
    void processDryCompensation (const juce::dsp::AudioBlock<double>& dry);

private:
    using LR = juce::dsp::LinkwitzRileyFilter<double>;
    using Filter = juce::dsp::IIR::Filter<double>;
    using SmoothedValue = juce::SmoothedValue<double>;

    void updateDamp();
    void updateBoom();
    void stepCrunchFade (double& fade, bool& active);
    void stepSectionFade (int& counter) const;

    double sampleRate = 44100.0;

    // [0] channel 0, [1] every other channel.
    LR lowSplit[2], upperSplit[2], midSplit[2], highSplit[2];
    LR compLow[2], compHigh[2], compAllPass[2];
    LR crunchHighPass[2], crunchLowPass[2];
    Filter dampMid[2], dampHigh[2];
    Filter transientFilter;

    bool bandSectionActive = false, dryCompensationActive = false;
    CrunchModel crunchPath[2];
    std::array<double, delaySamples> lookaheadRing[2] {};
    int lookaheadPos[2] {};
    int crunchFadeState = 0, crunchFadeCounter = 0;
    bool crunchOn = false;
    double crunchDrive = 1.0, crunchNorm = 1.0;
    float crunch = 0.0f;
    double emphasisCoef = 0.0, emphasisState[2] {};

    float dampHz = 20000.0f, boomFreq = 60.0f, boomDecay = 50.0f, boomAmount = 0.0f;
    bool boomSolo = false;
    float boomG = 0.0f, boomK = 1.5f;
    double boomState[2][2] {};

    float transients = 0.0f;
    double envFast = 0.0, envSlow = 0.0;
    double coefAttack3ms = 0.0, coefRelease10ms = 0.0, coefRelease40ms = 0.0;

    SmoothedValue boomAmountSmoother, onsetGainSmoother, decayGainSmoother;

    bool sectionRequested = false;
    int sectionFadeCounter = 0, blockStartFadeCounter = 0, soloFadeCounter = 0;
};
} // namespace Lanternmoth::Models

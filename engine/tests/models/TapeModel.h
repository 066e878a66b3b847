#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace Lanternmoth::Models
{
// Reference model of the tape: a 16384-sample ring read back about 22 ms
// later through a Catmull-Rom read from a position moved by wow, drift,
// flutter and scrape, then saturated, darkened by wear and dipped by
// dropouts; a dry signal can ride the same moving delay. The modulation's
// state is single precision, as the module keeps it, so that with the same
// seed its oscillators and random targets follow the module's step by step;
// the signal path is double precision.
class TapeModel
{
public:
    static constexpr int ringSize = 16384;

    void prepare (double sampleRate);
    void reset();
    void setRandomSeed (juce::int64 seed) { random.setSeed (seed); }

    void setSaturation (float x) { saturation = juce::jlimit (0.0f, 100.0f, x); }
    void setWow (float x) { wow = juce::jlimit (0.0f, 100.0f, x); }
    void setFlutter (float x) { flutter = juce::jlimit (0.0f, 100.0f, x); }
    void setWear (float x) { wear = juce::jlimit (0.0f, 100.0f, x); }
    void setFlux (float x) { flux = juce::jlimit (0.0f, 100.0f, x); }
    void setMixAmount (float x) { mixAmount = juce::jlimit (0.0f, 1.0f, x); }

    int baseDelay() const { return (int) (sampleRate * 0.022 + 0.5); }

    void processWithDry (const juce::dsp::AudioBlock<double>& wet, const juce::dsp::AudioBlock<double>* dry);
    void processBypassDelay (const juce::dsp::AudioBlock<double>& block);

private:
    struct Saturation
    {
        double drive = 1.0, blend = 0.0, norm = 1.0;
        explicit Saturation (double s);
        double operator() (double r) const;
    };

    static double readCubic (const std::vector<double>& ring, double position);

    std::vector<double> wetRing[2], dryRing[2];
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
    double wearState[2] = {};
    float dropoutGain = 1.0f, dropoutTarget = 1.0f;
    int dropoutCountdown = 0;
    float scrapeOffset = 0.0f, scrapeTarget = 0.0f;
    int scrapeCountdown = 0;
    juce::Random random;
    float saturation = 0.0f, wow = 0.0f, flutter = 0.0f, wear = 0.0f, flux = 0.0f;
    juce::SmoothedValue<double> saturationSmoother;
    double sampleRate = 44100.0;
};
} // namespace Lanternmoth::Models

#pragma once

#include "engine/tests/models/BandSectionModel.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace Lanternmoth::Models
{
// Reference model of the drum-buss module: a feed-forward compressor driven
// by one amount (threshold, ratio and make-up), a drive at twice the rate
// through the framework's half-band polyphase IIR oversampler with four
// curves, Hard's shelf and the high-pass after the curve, then the band
// section. Beyond that, as the module does: threshold and ratio follow the
// amount over a 20 ms ramp, and the drive fades over 64 samples against its
// latency-matched clean path when it starts or stops (starting from fresh
// filter states), waiting for a rising ramp to reach the curve.
class DrumBussModel
{
public:
    void prepare (double sampleRate, int maximumBlockSize, int channels);
    void reset();

    void setCompAmount (float x) { compAmount = juce::jlimit (0.0f, 100.0f, x); }
    void setAttack (float ms);
    void setRelease (float ms);
    void setDrive (float x) { driveSmoother.setTargetValue (juce::jlimit (0.0f, 100.0f, x)); }
    void setDriveMode (int mode) { driveMode = mode; }
    void setCrunch (float x) { bandSection.setCrunch (x); }
    void setDamp (float hz) { bandSection.setDamp (hz); }
    void setBoomAmount (float x) { bandSection.setBoomAmount (x); }
    void setBoomFreq (float hz) { bandSection.setBoomFreq (hz); }
    void setBoomDecay (float x) { bandSection.setBoomDecay (x); }
    void setBoomSolo (bool solo) { bandSection.setBoomSolo (solo); }
    void setTransients (float x) { bandSection.setTransients (x); }

    void process (const juce::dsp::AudioBlock<double>& block);
    void processDryCompensation (const juce::dsp::AudioBlock<double>& dry) { bandSection.processDryCompensation (dry); }

    int latencySamples() const { return latency; }
    double gainReductionDb = 0.0;

private:
    using Filter = juce::dsp::IIR::Filter<double>;

    void compress (const juce::dsp::AudioBlock<double>& block);
    void drive (const juce::dsp::AudioBlock<double>& block);

    BandSectionModel bandSection;
    double sampleRate = 44100.0;
    int channelCount = 1;
    double compEnvelope = 0.0;
    double attackCoef = 0.0, releaseCoef = 0.0;
    float compAmount = 0.0f, attackMs = 1.0f, releaseMs = 80.0f;
    Filter sideChainFilter;
    std::unique_ptr<juce::dsp::Oversampling<double>> oversampler;
    int latency = 0;
    juce::dsp::DelayLine<double, juce::dsp::DelayLineInterpolationTypes::Linear> latencyDelay { 64 };
    Filter hardShelf[2], driveHighPass[2];
    juce::SmoothedValue<double> driveSmoother, makeupSmoother, compAmountSmoother;
    int driveMode = 3;
    int driveFadeCounter = 0;
    bool driveWasRunning = false;
    juce::AudioBuffer<double> clean;
};
} // namespace Lanternmoth::Models

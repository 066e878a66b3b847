#pragma once

#include "engine/tests/models/DrumBussModel.h"
#include "engine/tests/models/EQModel.h"
#include "engine/tests/models/ResamplerModel.h"
#include "engine/tests/models/TapeModel.h"

#include <juce_dsp/juce_dsp.h>

#include <map>

namespace Lanternmoth::Models
{
// Reference model of the processor's block path: input gain, EQ, drum buss,
// tape (the dry copy riding its delay), resampler, soft clip, the dry copy
// delayed and crossover-compensated, then dry/wet, width and output gain,
// with the four 20 ms smoothers, the latency arithmetic, chunking of long
// blocks, the bypass path and the output meter. Parameters are read by ID,
// as plain values in their own units, at the start of every block.
class ChainModel
{
public:
    using Parameters = std::map<juce::String, float>;

    // Every parameter's plain value, set before prepare and between blocks.
    Parameters parameters;
    // The host's own bypass, as the wrapper signals it.
    bool hostBypass = false;

    void prepare (double sampleRate, int maximumBlockSize, int channels);
    void setTapeSeed (juce::int64 seed) { tape.setRandomSeed (seed); }

    // A host block: chunked when longer than prepared.
    void processBlock (juce::AudioBuffer<double>& buffer);

    int latencySamples() const;
    int drumBussLatencySamples() const;
    double outputPeak = 0.0;
    double gainReductionDb() const { return drumBuss.gainReductionDb; }

private:
    float raw (const char* id) const;
    bool isOn (const char* id) const { return raw (id) >= 0.5f; }

    void render (const juce::dsp::AudioBlock<double>& block);
    void renderFullPath (const juce::dsp::AudioBlock<double>& block, bool tapeOn);

    double sampleRate = 0.0;
    int preparedBlockSize = 0, preparedChannels = 0;

    juce::SmoothedValue<double> outputGainSmoother, dryWetSmoother, widthSmoother, inputGainSmoother;
    EQModel eq;
    DrumBussModel drumBuss;
    TapeModel tape;
    ResamplerModel resampler;
    bool drumBussWasActive = false, tapeWasEnabled = false;
    juce::AudioBuffer<double> dryBuffer;
    juce::dsp::DelayLine<double, juce::dsp::DelayLineInterpolationTypes::Linear> dryDelay { 64 };
};
} // namespace Lanternmoth::Models

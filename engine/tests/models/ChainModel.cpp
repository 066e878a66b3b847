/*
 * Runs the processor model from a parameter map. processBlock cuts host blocks into pieces of the
 * prepared size. render then either takes the full path or, under either bypass, only the latency
 * delays, and afterwards updates the output meter. The full path keeps a dry copy and passes the
 * signal through input gain, EQ, drum buss, tape, resampler and a soft clip. It then delays and
 * compensates the dry copy and applies dry/wet, width and output gain. prepare reads the
 * parameters, so they must be filled in first.
 */
#include "engine/tests/models/ChainModel.h"

#include <cmath>

namespace Lanternmoth::Models
{
namespace
{
// −100 dB and below give silence; −6 dB gives about 0.501.
double gain (float dB) { return dB > -100.0f ? std::pow (10.0, dB * 0.05) : 0.0; }

float clamp (float lo, float hi, float x) { return x < lo ? lo : (x > hi ? hi : x); }
} // namespace

// std::map::at throws std::out_of_range for an ID missing from parameters.
float ChainModel::raw (const char* id) const { return parameters.at (id); }

int ChainModel::drumBussLatencySamples() const
{
    const bool any = isOn ("compEnabled") || isOn ("distEnabled") || isOn ("boomEnabled");
    // The band section's 24-sample look-ahead is added only when a drum buss stage is on.
    return any ? drumBuss.latencySamples() + BandSectionModel::delaySamples : 0;
}

int ChainModel::latencySamples() const
{
    return (isOn ("tapeEnabled") ? tape.baseDelay() : 0) + drumBussLatencySamples();
}

void ChainModel::prepare (double rate, int maximumBlockSize, int channels)
{
    const auto steps = (int) std::floor (rate * 0.02);
    // 20 ms ramps (960 steps at 48 kHz), each starting on its parameter's value so the first block
    // has no ramp.
    const auto start = [steps] (juce::SmoothedValue<double>& s, double value)
    {
        s.reset (steps);
        s.setCurrentAndTargetValue (value);
    };
    start (outputGainSmoother, gain (raw ("outputGain")));
    start (inputGainSmoother, gain (raw ("inputGain")));
    start (dryWetSmoother, raw ("masterDryWet") / 100.0);
    start (widthSmoother, raw ("stereoWidth") / 100.0);

    eq.prepare (rate);
    drumBuss.prepare (rate, maximumBlockSize, channels);
    tape.prepare (rate);
    resampler.prepare (rate);

    dryBuffer.setSize (std::max (2, channels), maximumBlockSize);
    // The delay line is sized for the full drum buss latency, and at least 1, even when no stage
    // is on.
    dryDelay.setMaximumDelayInSamples (std::max (1, drumBuss.latencySamples() + BandSectionModel::delaySamples));
    dryDelay.prepare ({ rate, (juce::uint32) maximumBlockSize, (juce::uint32) channels });
    dryDelay.reset();
    dryDelay.setDelay ((double) drumBussLatencySamples());

    sampleRate = rate;
    preparedBlockSize = maximumBlockSize;
    preparedChannels = channels;
    tapeWasEnabled = false;
}

void ChainModel::processBlock (juce::AudioBuffer<double>& buffer)
{
    const int n = buffer.getNumSamples();
    juce::dsp::AudioBlock<double> whole (buffer);
    // 1000 samples with a prepared size of 512 render as 512 then 488; an empty buffer renders
    // nothing.
    for (int offset = 0; offset < n; offset += preparedBlockSize)
        render (whole.getSubBlock ((size_t) offset, (size_t) std::min (preparedBlockSize, n - offset)));
}

void ChainModel::render (const juce::dsp::AudioBlock<double>& buffer)
{
    // Channels beyond the prepared count pass through untouched.
    const auto ch = std::min ((size_t) preparedChannels, buffer.getNumChannels());
    const auto block = buffer.getSubsetChannelBlock (0, ch);
    dryDelay.setDelay ((double) std::min (drumBussLatencySamples(), dryDelay.getMaximumDelayInSamples()));

    const bool tapeOn = isOn ("tapeEnabled");
    // Tape resets on the on-to-off edge, so re-enabling it starts from clear state.
    if (! tapeOn && tapeWasEnabled)
        tape.reset();
    tapeWasEnabled = tapeOn;

    if (! hostBypass && ! isOn ("bypass"))
    {
        renderFullPath (block, tapeOn);
    }
    else
    {
        // Bypass still runs the dry delay, plus the tape's bypass delay, so the output keeps the
        // reported latency.
        for (size_t c = 0; c < ch; ++c)
            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                double& x = block.getChannelPointer (c)[i];
                dryDelay.pushSample ((int) c, x);
                x = dryDelay.popSample ((int) c);
            }
        if (tapeOn)
            tape.processBypassDelay (block);
    }

    double peak = 0.0;
    bool finite = true;
    for (size_t c = 0; c < ch; ++c)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            finite = finite && std::isfinite (block.getChannelPointer (c)[i]);
            peak = std::max (peak, std::abs (block.getChannelPointer (c)[i]));
        }
    if (finite)
        outputPeak += (peak - outputPeak) * (peak > outputPeak ? 0.6 : 0.05);
}

void ChainModel::renderFullPath (const juce::dsp::AudioBlock<double>& block, bool tapeOn)
{
    const auto ch = block.getNumChannels();
    const auto n = block.getNumSamples();

    // Keeps capacity without clearing; the dry copy is taken before input gain.
    dryBuffer.setSize ((int) ch, (int) n, false, false, true);
    juce::dsp::AudioBlock<double> dry (dryBuffer);
    dry.copyFrom (block);

    inputGainSmoother.setTargetValue (gain (raw ("inputGain")));
    for (size_t i = 0; i < n; ++i)
    {
        const double v = inputGainSmoother.getNextValue();
        for (size_t c = 0; c < ch; ++c)
            block.getChannelPointer (c)[i] *= v;
    }

    const float lowHz = clamp (20.0f, 20000.0f, raw ("eqHpfFreq"));
    // Each EQ setter is called only when its value changes.
    if (lowHz != eq.getLowCutoff())
        eq.setLowCutoff (lowHz);
    const float highHz = clamp (20.0f, 20000.0f, raw ("eqLpfFreq"));
    if (highHz != eq.getHighCutoff())
        eq.setHighCutoff (highHz);
    if ((int) raw ("eqLowMode") != eq.getLowMode())
        eq.setLowMode ((int) raw ("eqLowMode"));
    if ((int) raw ("eqHighMode") != eq.getHighMode())
        eq.setHighMode ((int) raw ("eqHighMode"));
    eq.process (block);

    const float I = raw ("magnitude") * 0.01f;
    const bool compOn = isOn ("compEnabled"), distOn = isOn ("distEnabled"), boomOn = isOn ("boomEnabled");
    const bool drumBussRuns = compOn || distOn || boomOn;
    if (drumBussRuns)
    {
        // Magnitudes multiply: magnitude 80 and drumBussMagnitude 50 give L = 0.4, so compAmount
        // 60 becomes 24.
        const float L = raw ("drumBussMagnitude") * 0.01f * I;
        drumBuss.setCompAmount (clamp (0.0f, 100.0f, (compOn ? raw ("compAmount") : 0.0f) * L));
        drumBuss.setAttack (clamp (0.1f, 50.0f, raw ("compAttack")));
        drumBuss.setRelease (clamp (20.0f, 500.0f, raw ("compRelease")));
        drumBuss.setDrive (clamp (0.0f, 100.0f, (distOn ? raw ("distDrive") : 0.0f) * L));
        drumBuss.setDriveMode ((int) raw ("distMode"));
        drumBuss.setCrunch (clamp (0.0f, 100.0f, (distOn ? raw ("distCrunch") : 0.0f) * L));
        drumBuss.setDamp (distOn ? clamp (2000.0f, 20000.0f, raw ("distDamp")) : 20000.0f);
        drumBuss.setBoomAmount (clamp (0.0f, 100.0f, (boomOn ? raw ("compBoomAmount") : 0.0f) * L));
        drumBuss.setBoomFreq (clamp (30.0f, 150.0f, raw ("compBoomFreq")));
        drumBuss.setBoomDecay (clamp (0.0f, 100.0f, raw ("compBoomDecay")));
        drumBuss.setBoomSolo (boomOn && isOn ("compBoomSolo"));
        drumBuss.setTransients (clamp (-100.0f, 100.0f, (compOn ? raw ("compTransients") : 0.0f) * L));
        drumBuss.process (block);
        drumBussWasActive = true;
    }
    else if (drumBussWasActive)
    {
        // Reset once, when all three stages have turned off.
        drumBuss.reset();
        drumBussWasActive = false;
    }

    if (tapeOn)
    {
        const float L = raw ("tapeMagnitude") * 0.01f * I;
        tape.setSaturation (clamp (0.0f, 100.0f, L * raw ("tapeSat")));
        tape.setWow (clamp (0.0f, 100.0f, L * raw ("tapeWow")));
        tape.setFlutter (clamp (0.0f, 100.0f, L * raw ("tapeFlutter")));
        tape.setWear (clamp (0.0f, 100.0f, L * raw ("tapeWear")));
        tape.setFlux (clamp (0.0f, 100.0f, L * raw ("tapeFlux")));
        // Reads the current value, which still holds the previous block's target because the new
        // target is set further down.
        tape.setMixAmount ((float) juce::jlimit (0.0, 1.0, dryWetSmoother.getCurrentValue()));
        tape.processWithDry (block, &dry);
    }

    if (isOn ("resEnabled"))
    {
        const float L = raw ("resMagnitude") * 0.01f * I;
        resampler.setTargetRate (clamp (4000.0f, 48000.0f, raw ("resSampleRate")));
        resampler.setBitDepth (clamp (4.0f, 16.0f, raw ("resBitDepth")));
        resampler.setMix (clamp (0.0f, 100.0f, L * raw ("resMix")));
        resampler.process (block);
    }

    // Soft clip above the knee, never past the ceiling.
    const double k = 0.966f - 0.891f;
    for (size_t c = 0; c < ch; ++c)
        for (size_t i = 0; i < n; ++i)
        {
            double& x = block.getChannelPointer (c)[i];
            if (std::abs (x) >= 0.891)
                x = std::copysign (0.891 + k * std::tanh ((std::abs (x) - 0.891) / k), x);
        }

    const double O = raw ("outMagnitude") * 0.01;
    outputGainSmoother.setTargetValue (gain (raw ("outputGain")));
    // outMagnitude scales the wet share.
    dryWetSmoother.setTargetValue (raw ("masterDryWet") / 100.0 * O);
    widthSmoother.setTargetValue (raw ("stereoWidth") / 100.0);

    for (size_t c = 0; c < ch; ++c)
        for (size_t i = 0; i < n; ++i)
        {
            // The dry copy is delayed by the drum buss latency to line up with the wet path.
            dryDelay.pushSample ((int) c, dry.getChannelPointer (c)[i]);
            dry.getChannelPointer (c)[i] = dryDelay.popSample ((int) c);
        }
    if (drumBussRuns)
        drumBuss.processDryCompensation (dry);

    // Per sample: dry/wet mix, then mid/side width for stereo (w = 0 gives mono, 1 leaves it
    // unchanged), then output gain.
    for (size_t i = 0; i < n; ++i)
    {
        const double o = outputGainSmoother.getNextValue();
        const double m = dryWetSmoother.getNextValue();
        const double w = widthSmoother.getNextValue();
        for (size_t c = 0; c < ch; ++c)
        {
            double& y = block.getChannelPointer (c)[i];
            y = (1.0 - m) * dry.getChannelPointer (c)[i] + m * y;
        }
        if (ch == 2)
        {
            double& left = block.getChannelPointer (0)[i];
            double& right = block.getChannelPointer (1)[i];
            const double mid = (left + right) * 0.5, side = (left - right) * 0.5 * w;
            left = mid + side;
            right = mid - side;
        }
        for (size_t c = 0; c < ch; ++c)
            block.getChannelPointer (c)[i] *= o;
    }
}
} // namespace Lanternmoth::Models

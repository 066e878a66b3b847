// Loads the Lanternmoth bundle as a VST3 host does and shows that it works:
// identity, parameters, latency at three rates, and a few seconds of a
// drum-like signal through it.
#include "tools/host/BundleHost.h"
#include "tools/host/TestSignal.h"

#include <juce_events/juce_events.h>

#include <ctime>
#include <iostream>

namespace
{
using Lanternmoth::Host::BundleHost;

constexpr int blockSize = 512;
constexpr double signalSeconds = 4.0;

int fail (const juce::String& message)
{
    std::cerr << "host check failed: " << message << std::endl;
    return 1;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return peak;
}

juce::String decibels (float gain)
{
    return juce::String (juce::Decibels::gainToDecibels (gain, -120.0f), 1) + " dBFS";
}

void setParameter (juce::AudioPluginInstance& instance, const juce::String& name, float normalised)
{
    for (auto* param : instance.getParameters())
        if (param->getName (64) == name)
            param->setValueNotifyingHost (normalised);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::File bundle = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                       : BundleHost::defaultBundle();
    BundleHost host;
    juce::String error;
    if (! host.scan (bundle, error))
        return fail (error);

    const auto& desc = host.getDescription();
    std::cout << "Bundle:      " << bundle.getFullPathName() << "\n"
              << "Plug-in:     " << desc.name << " " << desc.version << "\n"
              << "Vendor:      " << desc.manufacturerName << "\n"
              << "Category:    " << desc.category << "\n";

    auto instance = host.createInstance (48000.0, blockSize, error);
    if (instance == nullptr)
        return fail ("could not create an instance: " + error);

    std::cout << "Parameters:  " << instance->getParameters().size() << " (including the host's bypass)\n";

    // Tape and compressor on, so the reported latency is not trivially zero.
    setParameter (*instance, "Tape On", 1.0f);
    setParameter (*instance, "Comp On", 1.0f);

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        instance->releaseResources();
        instance->setRateAndBufferSizeDetails (rate, blockSize);
        instance->prepareToPlay (rate, blockSize);
        BundleHost::pumpMessages (400);
        std::cout << "Latency:     " << instance->getLatencySamples() << " samples at " << rate << " Hz"
                  << " (tape and compressor on)\n";
    }

    setParameter (*instance, "Tape On", 0.0f);
    setParameter (*instance, "Comp On", 0.0f);
    setParameter (*instance, "Dist On", 1.0f);
    setParameter (*instance, "Drive", 0.4f);

    const double rate = 48000.0;
    instance->releaseResources();
    instance->setRateAndBufferSizeDetails (rate, blockSize);
    instance->prepareToPlay (rate, blockSize);

    auto signal = Lanternmoth::Host::makeDrumLoop (rate, signalSeconds, 2);
    const float inputPeak = peakOf (signal);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    float outputPeak = 0.0f;
    bool finite = true;
    const std::clock_t start = std::clock();
    for (int offset = 0; offset < signal.getNumSamples(); offset += blockSize)
    {
        const int n = juce::jmin (blockSize, signal.getNumSamples() - offset);
        block.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, offset, n);
        instance->processBlock (block, midi);
        outputPeak = juce::jmax (outputPeak, peakOf (block));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                finite = finite && std::isfinite (block.getSample (c, i));
    }
    const double cpuSeconds = double (std::clock() - start) / CLOCKS_PER_SEC;
    instance->releaseResources();

    std::cout << "Signal:      " << signalSeconds << " s of drums, stereo, 48 kHz, drive on\n"
              << "Input peak:  " << decibels (inputPeak) << "\n"
              << "Output peak: " << decibels (outputPeak) << "\n"
              << "CPU time:    " << juce::String (cpuSeconds * 1000.0, 1) << " ms ("
              << juce::roundToInt (signalSeconds / juce::jmax (cpuSeconds, 1e-6)) << "x real time)\n";

    if (! finite)
        return fail ("the output holds NaN or infinite samples");
    if (outputPeak <= 0.0f)
        return fail ("the output is silent");

    std::cout << "Host check passed." << std::endl;
    return 0;
}

// Loads the Lanternmoth bundle as a VST3 host does and shows that it works:
// identity, parameters, latency at three rates, and a few seconds of a
// drum-like signal through it.
#include "tools/host/BundleHost.h"
#include "tools/host/TestSignal.h"

#include <juce_events/juce_events.h>

#include <ctime>
#include <iostream>
#include <utility>

namespace
{
using Lanternmoth::Host::BundleHost;

// This block size is used for the latency report at each rate and for the main signal pass.
constexpr int blockSize = 512;
// This length is also the real time that the CPU time is compared against.
constexpr double signalSeconds = 4.0;

// Prints to standard error and returns main's failing status, so each check ends with `return fail
// (...)`.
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
    // Silence maps to -120 dBFS instead of minus infinity, shown with one decimal, e.g. 0.5 gives
    // "-6.0 dBFS".
    return juce::String (juce::Decibels::gainToDecibels (gain, -120.0f), 1) + " dBFS";
}

// Sets every parameter whose name, cut to 64 characters, equals the given name. A name that
// matches none is ignored without notice, so a renamed parameter leaves its stage as it was.
void setParameter (juce::AudioPluginInstance& instance, const juce::String& name, float normalised)
{
    for (auto* param : instance.getParameters())
        if (param->getName (64) == name)
            param->setValueNotifyingHost (normalised);
}

// Seconds of CPU the instance takes for the signal in blocks of this many samples
// (the best of a few runs: the machine may be busy).
double cpuSecondsFor (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& signal, int samples)
{
    // The instance processes in place, so each block is refilled from the signal before every
    // call.
    juce::AudioBuffer<float> block (signal.getNumChannels(), samples);
    juce::MidiBuffer midi;
    double best = 1.0e9;
    for (int run = 0; run < 3; ++run)
    {
        const std::clock_t start = std::clock();
        // Only whole blocks are processed and a shorter tail is skipped, e.g. 4 s at 48 kHz is
        // 192000 samples: exactly 3000 blocks of 64 or 375 of 512.
        for (int offset = 0; offset + samples <= signal.getNumSamples(); offset += samples)
        {
            for (int c = 0; c < signal.getNumChannels(); ++c)
                block.copyFrom (c, 0, signal, c, offset, samples);
            instance.processBlock (block, midi);
        }
        // std::clock counts the process's processor time, not wall time, and the smallest of the
        // three runs is kept.
        best = juce::jmin (best, double (std::clock() - start) / CLOCKS_PER_SEC);
    }
    return best;
}

// Every stage on, as live monitoring might run it: 64-sample blocks against 512.
void reportSmallBlocks (juce::AudioPluginInstance& instance, double rate, double seconds)
{
    // The values are normalised to 0..1, and the switches take 1 for on.
    const std::pair<const char*, float> everyStage[] = {
        { "Comp On", 1.0f },       { "Comp Amount", 1.0f },    { "Transients", 1.0f },
        { "Boom On", 1.0f },       { "Boom Amount", 1.0f },    { "Dist On", 1.0f },
        { "Drive", 1.0f },         { "Crunch", 1.0f },         { "Damp", 0.5f },
        { "EQ Low Cutoff", 0.2f }, { "EQ High Cutoff", 0.8f }, { "EQ High Mode", 1.0f },
        { "Tape On", 1.0f },       { "Tape Sat", 0.5f },       { "Wow", 0.5f },
        { "Flutter", 0.5f },       { "Wear", 0.5f },           { "Flux", 0.5f },
        { "Resampler On", 1.0f },  { "Sample Rate", 0.3f },    { "Bit Depth", 0.33f },
        { "Resampler Mix", 0.6f }, { "Stereo Width", 0.7f },   { "Dry/Wet", 0.8f },
    };
    for (const auto& [name, value] : everyStage)
        setParameter (instance, name, value);

    const auto signal = Lanternmoth::Host::makeDrumLoop (rate, seconds, 2);
    double realTime[2] {};
    const int sizes[2] = { 64, 512 };
    for (int k = 0; k < 2; ++k)
    {
        // Each size gets its own release, rate and size setting, and prepare, as a host does when
        // the buffer size changes.
        instance.releaseResources();
        instance.setRateAndBufferSizeDetails (rate, sizes[k]);
        instance.prepareToPlay (rate, sizes[k]);
        // The real-time factor is signal seconds over CPU seconds, e.g. 4 s processed in 0.05 s
        // gives 80x; the 1e-6 floor avoids a division by zero.
        realTime[k] = seconds / juce::jmax (cpuSecondsFor (instance, signal, sizes[k]), 1e-6);
    }
    instance.releaseResources();
    std::cout << "Every stage:  " << juce::roundToInt (realTime[0]) << "x real time in 64-sample blocks, "
              << juce::roundToInt (realTime[1]) << "x in 512 (64 costs " << juce::String (realTime[1] / realTime[0], 2)
              << " times as much)\n";
}
} // namespace

int main (int argc, char** argv)
{
    // The initialiser sets up the message manager that pumpMessages needs, for the whole of main.
    juce::ScopedJuceInitialiser_GUI juce;

    // A path given as an argument is resolved against the working folder.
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

    // The instance is created at 48 kHz, and each later section prepares it again for its own
    // rate.
    auto instance = host.createInstance (48000.0, blockSize, error);
    if (instance == nullptr)
        return fail ("could not create an instance: " + error);

    // The count is what the hosting wrapper reports, and it includes the bypass parameter.
    std::cout << "Parameters:  " << instance->getParameters().size() << " (including the host's bypass)\n";

    // Tape and compressor on, so the reported latency is not trivially zero.
    setParameter (*instance, "Tape On", 1.0f);
    setParameter (*instance, "Comp On", 1.0f);

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        instance->releaseResources();
        instance->setRateAndBufferSizeDetails (rate, blockSize);
        instance->prepareToPlay (rate, blockSize);
        // Pumping messages lets the plug-in's latency-change notice arrive before
        // getLatencySamples is read.
        BundleHost::pumpMessages (400);
        std::cout << "Latency:     " << instance->getLatencySamples() << " samples at " << rate << " Hz"
                  << " (tape and compressor on)\n";
    }

    // For the signal pass, tape and compressor are off and distortion is on with drive 0.4.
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
        // The last block may be shorter than blockSize; setSize is told to avoid reallocating, so
        // the block keeps its storage.
        block.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, offset, n);
        instance->processBlock (block, midi);
        // Peak and finiteness are checked on every processed sample, so one NaN anywhere fails the
        // run.
        outputPeak = juce::jmax (outputPeak, peakOf (block));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                finite = finite && std::isfinite (block.getSample (c, i));
    }
    // The CPU time includes the peak and finiteness scans, not just processBlock.
    const double cpuSeconds = double (std::clock() - start) / CLOCKS_PER_SEC;
    instance->releaseResources();

    std::cout << "Signal:      " << signalSeconds << " s of drums, stereo, 48 kHz, drive on\n"
              << "Input peak:  " << decibels (inputPeak) << "\n"
              << "Output peak: " << decibels (outputPeak) << "\n"
              << "CPU time:    " << juce::String (cpuSeconds * 1000.0, 1) << " ms ("
              << juce::roundToInt (signalSeconds / juce::jmax (cpuSeconds, 1e-6)) << "x real time)\n";

    // This report changes many parameters, so it runs after the timed pass has used the settings
    // above.
    reportSmallBlocks (*instance, rate, signalSeconds);

    // The checks come after all reports, so the figures print even when the run fails.
    if (! finite)
        return fail ("the output holds NaN or infinite samples");
    // A peak of 0 means every output sample was exactly zero.
    if (outputPeak <= 0.0f)
        return fail ("the output is silent");

    std::cout << "Host check passed." << std::endl;
    return 0;
}

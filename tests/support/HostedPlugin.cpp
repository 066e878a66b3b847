// Only the end-to-end tests host the bundle.
#if JUCE_PLUGINHOST_VST3

#include "tests/support/HostedPlugin.h"

#include "tests/support/MessageLoopWait.h"

namespace Lanternmoth::Testing
{
// The bundle path fixed at build time when it is defined, otherwise the host's default bundle.
juce::File HostedPlugin::builtBundle()
{
#ifdef LANTERNMOTH_BUILT_BUNDLE
    return juce::File (LANTERNMOTH_BUILT_BUNDLE);
#else
    return Lanternmoth::Host::BundleHost::defaultBundle();
#endif
}

// Throws with the host's error text when scanning or instantiation fails, so a constructed object
// always has an instance.
HostedPlugin::HostedPlugin (double sampleRate, int blockSize)
{
    juce::String error;
    if (! host.scan (builtBundle(), error))
        throw std::runtime_error (error.toStdString());
    instance = host.createInstance (sampleRate, blockSize, error);
    if (instance == nullptr)
        throw std::runtime_error (("could not create an instance: " + error).toStdString());
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    // Names are compared after truncation to 256 characters, and the first match in parameter
    // order wins.
    for (auto* param : instance->getParameters())
        if (param->getName (256) == name)
            return param;
    return nullptr;
}

void HostedPlugin::setPlain (const juce::String& name, float plainValue) const
{
    auto* param = findParameter (name);
    if (param == nullptr)
        throw std::runtime_error (("no parameter named " + name).toStdString());

    // The host sees normalised values only: find the one whose text reads
    // back as the plain value (switches and choices are evenly stepped).
    const int steps = param->getNumSteps();
    float normalised = 0.0f;
    // Discrete steps are even: a choice with 5 steps and index 3 gives 3 / 4 = 0.75. A count of
    // 0x7fffffff is treated as continuous.
    if (steps > 1 && steps < 0x7fffffff && param->isDiscrete())
        normalised = plainValue / (float) (steps - 1);
    else
    {
        // Continuous: bisect on the displayed value (the text is the plain value).
        float lo = 0.0f, hi = 1.0f;
        // If the displayed value rises with the normalised one, hi stays at a value that reads at
        // least plainValue and lo stays below it. Forty halvings narrow that gap to 2^-40, finer
        // than float resolution.
        for (int i = 0; i < 40; ++i)
        {
            const float mid = 0.5f * (lo + hi);
            if (param->getText (mid, 64).getFloatValue() < plainValue)
                lo = mid;
            else
                hi = mid;
        }
        normalised = hi;
    }
    // Clamped, so an out-of-range plain value such as index 7 of 5 steps, which gives 1.75, is
    // sent as 1.
    param->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
}

void HostedPlugin::prepare (double sampleRate, int blockSize, int channels)
{
    // Released first so that prepare can be called again with other settings.
    instance->releaseResources();
    juce::AudioProcessor::BusesLayout layout;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    instance->setBusesLayout (layout);
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    // What the plug-in tells the host arrives through its own copy of the
    // framework, which this program's queue cannot see the end of.
    runMessageLoopFor (50);
}

bool HostedPlugin::waitForLatency (int expected) const
{
    return pumpUntil ([this, expected] { return instance->getLatencySamples() == expected; });
}

void HostedPlugin::process (juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;
    const int channels = signal.getNumChannels();
    juce::AudioBuffer<float> block (channels, blockSize);
    // A 1000-sample signal in blocks of 512 runs as 512, then 488; setSize avoids reallocating, so
    // the short last block reuses the same memory.
    for (int offset = 0; offset < signal.getNumSamples(); offset += blockSize)
    {
        const int n = juce::jmin (blockSize, signal.getNumSamples() - offset);
        block.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, signal, c, offset, n);
        instance->processBlock (block, midi);
        for (int c = 0; c < channels; ++c)
            signal.copyFrom (c, offset, block, c, 0, n);
    }
}

int HostedPlugin::measureImpulseDelay (int blockSize, int lengthSamples)
{
    const int channels = instance->getTotalNumInputChannels();
    // At least one channel, so a plug-in without inputs still gets a buffer to fill.
    juce::AudioBuffer<float> signal (juce::jmax (1, channels), lengthSamples);
    signal.clear();
    for (int c = 0; c < signal.getNumChannels(); ++c)
        signal.setSample (c, 0, 0.5f);
    process (signal, blockSize);

    int best = -1;
    // Only magnitudes above 1e-4 count, and a later sample must be strictly larger, so the first
    // of equal peaks wins; an impulse delayed by 64 samples returns 64.
    float bestValue = 1.0e-4f;
    for (int i = 0; i < lengthSamples; ++i)
        if (std::abs (signal.getSample (0, i)) > bestValue)
        {
            bestValue = std::abs (signal.getSample (0, i));
            best = i;
        }
    return best;
}
} // namespace Lanternmoth::Testing

#endif

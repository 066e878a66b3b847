#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Lanternmoth::Host
{
// Loads a VST3 bundle through its exported factory with the framework's VST3
// hosting, exactly as a host does, and makes instances of its plug-in.
class BundleHost
{
public:
    BundleHost();

    // Describes the bundle's plug-in; false with a message when it cannot.
    bool scan (const juce::File& bundle, juce::String& error);

    const juce::PluginDescription& getDescription() const noexcept { return description; }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize, juce::String& error);

    // Lets the plug-in's asynchronous notices (latency changes) reach the host.
    static void pumpMessages (int milliseconds);

    // The installed bundle, or the freshly built one when given.
    static juce::File defaultBundle();

private:
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
} // namespace Lanternmoth::Host

#pragma once

#include "tests/support/TempHome.h"
#include "tools/host/BundleHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace Lanternmoth::Testing
{
// The freshly built bundle, loaded through the framework's VST3 hosting in a
// temporary HOME, as a host would load it.
class HostedPlugin
{
public:
    explicit HostedPlugin (double sampleRate = 48000.0, int blockSize = 512);

    juce::AudioPluginInstance& operator*() const { return *instance; }
    juce::AudioPluginInstance* operator->() const { return instance.get(); }
    juce::AudioPluginInstance* get() const { return instance.get(); }

    static juce::File builtBundle();

    // The host-side parameter with this display name, or nullptr.
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    // Sets a parameter by display name to a plain value in its own units
    // (switches: 0 or 1; choices: the index), as a host automates it.
    void setPlain (const juce::String& name, float plainValue) const;

    // Releases, then prepares at the rate and block size, with the bus layout
    // given (stereo by default), and lets the messages run a while.
    void prepare (double sampleRate, int blockSize, int channels = 2);

    // Waits, pumping messages, until the host has heard the expected latency;
    // false when it has not by a deadline only a fault reaches (a loaded
    // machine runs the plug-in's timer late).
    bool waitForLatency (int expected) const;

    // Sends an impulse through and returns the sample index of the output's
    // largest magnitude (in the first channel), or -1 when the output is silent.
    int measureImpulseDelay (int blockSize, int lengthSamples);

    // Runs the signal through in blocks of the given size, in place.
    void process (juce::AudioBuffer<float>& signal, int blockSize);

    TempHome home;

private:
    Lanternmoth::Host::BundleHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace Lanternmoth::Testing

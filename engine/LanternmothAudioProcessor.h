#pragma once

#include "engine/DrumBussModule.h"
#include "engine/EQModule.h"
#include "engine/LastResult.h"
#include "engine/ResamplerModule.h"
#include "engine/TapeModule.h"
#include "engine/WholeSampleDelay.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#if LANTERNMOTH_TEARDOWN_PROBE
#include "tests/probe/StubbornWorkerProbe.h"
#endif

#include <atomic>
#include <cmath>

class LanternmothAudioProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    LanternmothAudioProcessor();
    ~LanternmothAudioProcessor() override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // One program, with a name, so that hosts and validators see a valid list.
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    // Total latency in samples: the tape's base delay while it is on plus the
    // drum buss's while any of its sections is on.
    int computeLatencySamples() const;
    int drumBussLatencySamples() const;

    // Instances alive in this process.
    static int getLiveInstanceCount() noexcept;

    // The tape's modulation seeds itself from the clock; tests fix it here.
    void setTapeRandomSeed (juce::int64 seed) noexcept { tapeModule.setRandomSeed (seed); }

private:
    struct SessionCloser
    {
        ~SessionCloser();
    };

    // A parameter's raw value, read at the point of use. A value that is not
    // finite (a host can send NaN) reads as the parameter's default.
    struct RawParameter
    {
        std::atomic<float>* value = nullptr;
        float fallback = 0.0f;

        float get() const noexcept
        {
            const float v = value->load (std::memory_order_relaxed);
            return std::isfinite (v) ? v : fallback;
        }
        bool isOn() const noexcept { return get() >= 0.5f; }
    };

    static BusesProperties makeBuses();
    void timerCallback() override;
    void renderBlock (juce::AudioBuffer<float>& buffer);
    void renderFullPath (const juce::dsp::AudioBlock<float>& block, int ch, bool tapeOn);
    void copyDry (const juce::dsp::AudioBlock<float>& block, int ch);
    void applyInputGain (const juce::dsp::AudioBlock<float>& block, int ch) noexcept;
    void applyEqSettings() noexcept;
    bool applyDrumBussSettings (float intensity) noexcept;
    void applyTapeSettings (float intensity) noexcept;
    void applyResamplerSettings (float intensity) noexcept;
    void setOutputTargets() noexcept;
    void renderBypassPath (const juce::dsp::AudioBlock<float>& block, bool tapeOn);
    void guardAndMeter (juce::AudioBuffer<float>& buffer, const juce::dsp::AudioBlock<float>& block);
    void resetAfterNonFiniteAudio (juce::AudioBuffer<float>& buffer);
    void delayDry (const juce::dsp::AudioBlock<float>& block);
    void mixStereo (const juce::dsp::AudioBlock<float>& block, float outputGain, float wet, float width) noexcept;
    void mixPerSample (const juce::dsp::AudioBlock<float>& block, int channels) noexcept;
    RawParameter raw (const char* id) const;
    void bindParameters();

    SessionCloser sessionCloser;

public:
    juce::AudioProcessorValueTreeState parameters;
    Lanternmoth::PresetManager presetManager;

    // Output peak follower: written by the audio thread once per block, read
    // by the editor's meter.
    std::atomic<float> outputPeak { 0.0f };

private:
    juce::SmoothedValue<float> outputGainSmoother { 0.0f };
    juce::SmoothedValue<float> dryWetSmoother { 0.0f };
    juce::SmoothedValue<float> widthSmoother { 0.0f };
    juce::SmoothedValue<float> inputGainSmoother { 0.0f };
    Lanternmoth::LastResult<float> inputGain, outputGain; // the gain law's results

    Lanternmoth::EQModule eqModule;

public:
    Lanternmoth::DrumBussModule drumBussModule;

private:
    Lanternmoth::TapeModule tapeModule;
    Lanternmoth::ResamplerModule resamplerModule;

    bool drumBussWasActive = false;
    bool tapeWasEnabled = false;
    bool hostBypassActive = false;

    juce::AudioBuffer<float> dryBuffer;
    Lanternmoth::WholeSampleDelay dryDelay;

    // Written by the audio thread every block and by prepareToPlay; read by
    // the timer, which reports it to the host.
    std::atomic<int> currentLatency { 0 };
    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    int preparedChannels = 0;

    // The parameters the chain reads, each bound to its ID by name (bindParameters).
    struct Parameters
    {
        RawParameter bypass, magnitude, drumBussMagnitude, tapeMagnitude, resMagnitude, outMagnitude, inputGain;
        RawParameter eqHpfFreq, eqLpfFreq, eqLowMode, eqHighMode;
        RawParameter compEnabled, compAmount, compTransients, compAttack, compRelease;
        RawParameter boomEnabled, compBoomAmount, compBoomFreq, compBoomDecay, compBoomSolo;
        RawParameter distEnabled, distDrive, distMode, distCrunch, distDamp;
        RawParameter tapeEnabled, tapeSat, tapeWow, tapeFlutter, tapeWear, tapeFlux;
        RawParameter resEnabled, resSampleRate, resBitDepth, resMix;
        RawParameter outputGain, masterDryWet, stereoWidth;
    };
    Parameters p;

#if LANTERNMOTH_TEARDOWN_PROBE
    // Test builds of the bundle only: a worker that can outlive this instance.
    Lanternmoth::StubbornWorkerProbe stubbornWorkerProbe;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanternmothAudioProcessor)
};

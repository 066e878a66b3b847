// The chain's cost as a real-time factor: seconds of stereo audio processed
// per second of CPU ("realtime" column), per configuration, rate and block.
#include "engine/LanternmothAudioProcessor.h"
#include "engine/ParameterIDs.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{
namespace ID = Lanternmoth::ParameterIDs;
using Settings = std::vector<std::pair<const char*, float>>;

void apply (LanternmothAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* param = processor.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
}

// Each list is one configuration; any parameter it does not name keeps its default.
const Settings compressor {
    { ID::compEnabled, 1 }, { ID::compAmount, 70 }, { ID::compAttack, 5 }, { ID::compRelease, 120 }
};
const Settings bandSection { { ID::compEnabled, 1 },     { ID::compTransients, 60 }, { ID::boomEnabled, 1 },
                             { ID::compBoomAmount, 70 }, { ID::distEnabled, 1 },     { ID::distCrunch, 70 } };
const Settings drumBussFull { { ID::compEnabled, 1 }, { ID::compAmount, 100 },     { ID::compTransients, 100 },
                              { ID::boomEnabled, 1 }, { ID::compBoomAmount, 100 }, { ID::distEnabled, 1 },
                              { ID::distDrive, 100 }, { ID::distCrunch, 100 },     { ID::distDamp, 6000 } };
const Settings eq { { ID::eqHpfFreq, 80 }, { ID::eqLpfFreq, 9000 }, { ID::eqLowMode, 0 }, { ID::eqHighMode, 1 } };
const Settings tapeHalf { { ID::tapeEnabled, 1 },  { ID::tapeSat, 50 },  { ID::tapeWow, 50 },
                          { ID::tapeFlutter, 50 }, { ID::tapeWear, 50 }, { ID::tapeFlux, 50 } };
const Settings resampler {
    { ID::resEnabled, 1 }, { ID::resSampleRate, 11025 }, { ID::resBitDepth, 8 }, { ID::resMix, 60 }
};

// `mode` is the distortion choice index, 0 to 3, as the registrations in main use it.
Settings drive (int mode) { return { { ID::distEnabled, 1 }, { ID::distDrive, 70 }, { ID::distMode, (float) mode } }; }

// Joins the full drum buss, EQ, tape and resampler lists, then adds width and dry/wet. No
// parameter appears twice, since those four lists share no ids.
Settings everyStage()
{
    Settings all;
    for (const auto* part : { &drumBussFull, &eq, &tapeHalf, &resampler })
        all.insert (all.end(), part->begin(), part->end());
    all.push_back ({ ID::stereoWidth, 140 });
    all.push_back ({ ID::masterDryWet, 80 });
    return all;
}

void runChain (benchmark::State& state, const Settings& settings)
{
    // The two ranges are the rate and block pair chosen by ArgsProduct in registerChain.
    const double sampleRate = (double) state.range (0);
    const int blockSize = (int) state.range (1);

    LanternmothAudioProcessor processor;
    apply (processor, settings);
    // The settings go in before prepareToPlay, so preparation already sees the enabled stages.
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1234);
    // Sixty-four blocks of half-scale noise are made once, from a fixed seed, outside the timed
    // loop, so runs are comparable. `position` walks through it and wraps; e.g. a block of 64
    // gives 4096 samples and positions 0, 64, …, 4032, then 0.
    juce::AudioBuffer<float> source (2, blockSize * 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);

    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, position, blockSize);
        position = (position + blockSize) % source.getNumSamples();
        processor.processBlock (buffer, midi);
        // Marks the output as used, so the processing is not discarded.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // kIsRate divides the seconds of audio by the measured time. For example, 1000 iterations of
    // 512 samples at 48 kHz are about 10.67 s of audio; if they took 0.1 s, realtime reads about
    // 107.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
    processor.releaseResources();
}

void registerChain (const char* name, Settings settings)
{
    // Each name becomes four runs: 48 and 96 kHz, each at blocks of 64 and 512. The lambda holds
    // its own copy of the settings for when the run happens later.
    benchmark::RegisterBenchmark (name, [settings] (benchmark::State& s) { runChain (s, settings); })
        ->ArgsProduct ({ { 48000, 96000 }, { 64, 512 } })
        ->ArgNames ({ "rate", "block" })
        ->Unit (benchmark::kMicrosecond);
}
} // namespace

int main (int argc, char** argv)
{
    // What the processors log goes to a temporary folder, not the user's.
    const Lanternmoth::Testing::TempHome processHome;
    juce::ScopedJuceInitialiser_GUI juce;

    registerChain ("Default", {});
    registerChain ("EveryStageOn", everyStage());
    registerChain ("CompressorOnly", compressor);
    registerChain ("DriveSoft", drive (0));
    registerChain ("DriveMedium", drive (1));
    registerChain ("DriveHard", drive (2));
    registerChain ("DriveThickTube", drive (3));
    registerChain ("BandSection", bandSection);
    registerChain ("DrumBussFull", drumBussFull);
    registerChain ("EQ", eq);
    registerChain ("TapeHalf", tapeHalf);
    registerChain ("Resampler", resampler);

    // Every configuration is registered before Initialize, so command-line filters can choose
    // among them. Unrecognised arguments end the program with status 1.
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

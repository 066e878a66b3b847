// What the editor costs: opening it (construction, art decoding and the first
// paint), a full repaint from the layer cache, one timer tick with and without
// something to animate, and the message thread's share of a core while audio
// plays with the editor open.

#include "editor/GuiPrefs.h"
#include "editor/LanternmothAudioProcessorEditor.h"
#include "engine/LanternmothAudioProcessor.h"
#include "engine/ParameterIDs.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

namespace juce
{
// The framework's own step of its message loop (juce_events); with false it
// blocks until something arrives, as a host's loop does.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
namespace ID = Lanternmoth::ParameterIDs;

// Runs the message loop for a while the way a host does: waiting for the
// next event. runDispatchLoopUntil polls and sleeps a millisecond at a time
// instead, which would count a thousand wake-ups a second as the editor's.
void runMessageLoopLikeAHost (int milliseconds)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

void quietX11()
{
    static std::once_flag once;
    std::call_once (once, [] { XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; }); });
}

struct TempHome
{
    TempHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    }
    ~TempHome() { folder.deleteRecursively(); }
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("lanternmoth-bench", "");
};

void setPlain (LanternmothAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

double threadCpuMs()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec * 1000.0 + (double) ts.tv_nsec / 1.0e6;
}

// The CPU time of the framework's timer thread, which wakes for the editor's
// timer and the window's refresh timer; 0 when there is none.
double frameworkTimerThreadCpuMs()
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == "JUCE Timer")
            return task.getChildFile ("schedstat")
                       .loadFileAsString()
                       .upToFirstOccurrenceOf (" ", false, false)
                       .getLargeIntValue()
                   / 1.0e6;
    return 0.0;
}

// Paints what is due now, after the window system has taken the previous
// paint (the framework waits for that before it paints again).
void settle (juce::ComponentPeer& peer)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    peer.performAnyPendingRepaintsNow();
}

// Construction, stack-art decoding and the first paint at a width, with the
// image cache emptied before each round (cold) or kept (warm).
void editorOpen (benchmark::State& state)
{
    quietX11();
    TempHome home;
    LanternmothAudioProcessor processor;
    const int width = (int) state.range (0);
    const bool cold = state.range (1) != 0;
    juce::Image target (juce::Image::ARGB, width, Lanternmoth::GuiPrefs::heightForWidth (width), true);

    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            juce::ImageCache::releaseUnusedImages();
            state.ResumeTiming();
        }
        auto editor = std::make_unique<LanternmothAudioProcessorEditor> (processor);
        editor->setSize (width, Lanternmoth::GuiPrefs::heightForWidth (width));
        {
            juce::Graphics g (target);
            editor->paintEntireComponent (g, true);
        }
        benchmark::DoNotOptimize (target.getPixelAt (10, 10));
        state.PauseTiming();
        editor.reset(); // closing is not part of opening
        state.ResumeTiming();
    }
}

// A full repaint served from the layer cache.
void repaintFromCache (benchmark::State& state)
{
    quietX11();
    TempHome home;
    LanternmothAudioProcessor processor;
    const int width = 1200, height = 1600;
    const float scale = (float) state.range (0);
    LanternmothAudioProcessorEditor editor (processor);
    editor.setSize (width, height);
    juce::Image target (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);

    auto paintOnce = [&]
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
    };
    paintOnce();
    paintOnce();
    if (! editor.getPaintCache().hasImage())
        state.SkipWithError ("the layer cache was not built");

    for (auto _ : state)
        paintOnce();
}

// One timer step of an editor on screen: idle, or with a reel step and a VU
// move, including painting what the step asked to repaint.
void timerTick (benchmark::State& state)
{
    quietX11();
    TempHome home;
    LanternmothAudioProcessor processor;
    const bool animate = state.range (0) != 0;
    setPlain (processor, ID::tapeEnabled, animate ? 1.0f : 0.0f);

    LanternmothAudioProcessorEditor editor (processor);
    editor.setSize (600, 800);
    editor.addToDesktop (0);
    editor.setVisible (true);
    double now = 1.0e6;
    editor.clock = [&now] { return now; };

    auto* peer = editor.getPeer();
    for (int i = 0; i < 4; ++i)
    {
        editor.runTimerStep();
        settle (*peer);
    }

    bool high = false;
    for (auto _ : state)
    {
        if (animate)
        {
            now += 33.0;
            high = ! high;
            processor.outputPeak.store (high ? 0.8f : 0.1f);
        }
        editor.runTimerStep();
        settle (*peer);
    }
    editor.removeFromDesktop();
}

// Ten seconds of drums played in real time on an audio thread with the
// editor open and its timer running: the message thread's CPU time against
// the wall clock, with the message loop waiting for events as a host's does.
void liveEditorLoad (benchmark::State& state)
{
    quietX11();
    TempHome home;
    LanternmothAudioProcessor processor;
    setPlain (processor, ID::tapeEnabled, 1.0f);
    setPlain (processor, ID::compEnabled, 1.0f);
    setPlain (processor, ID::compAmount, 70.0f);
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    LanternmothAudioProcessorEditor editor (processor);
    editor.setSize (600, 800);
    editor.addToDesktop (0);
    editor.setVisible (true);

    for (auto _ : state)
    {
        std::atomic<bool> stop { false };
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, block);
                juce::MidiBuffer midi;
                juce::Random random (1);
                auto next = std::chrono::steady_clock::now();
                int n = 0;
                while (! stop.load())
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < block; ++i)
                            buffer.setSample (c, i,
                                              ((n + i) % 24000) < 2400 ? (random.nextFloat() * 1.6f - 0.8f) : 0.0f);
                    n += block;
                    processor.processBlock (buffer, midi);
                    next += std::chrono::microseconds ((long) (1.0e6 * block / rate));
                    std::this_thread::sleep_until (next);
                }
            });

        // The opening's first paint and the reels' first turn are the
        // opening's cost, not the steady state's.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2500);

        const double cpuStart = threadCpuMs();
        const double timerStart = frameworkTimerThreadCpuMs();
        const double wallStart = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopLikeAHost ((int) state.range (0) * 1000);
        const double cpu = threadCpuMs() - cpuStart;
        const double timerCpu = frameworkTimerThreadCpuMs() - timerStart;
        const double wall = juce::Time::getMillisecondCounterHiRes() - wallStart;
        stop.store (true);
        audio.join();
        state.counters["core_percent"] = 100.0 * cpu / wall;
        // Not the editor's own code, but there because of it.
        state.counters["timer_thread_percent"] = 100.0 * timerCpu / wall;
    }
    editor.removeFromDesktop();
}
} // namespace

BENCHMARK (editorOpen)
    ->ArgsProduct ({ { 600, 1200 }, { 1, 0 } })
    ->ArgNames ({ "width", "cold" })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (8);
BENCHMARK (repaintFromCache)->Arg (1)->Arg (2)->ArgName ("scale")->Unit (benchmark::kMillisecond);
BENCHMARK (timerTick)->Arg (0)->Arg (1)->ArgName ("animate")->Unit (benchmark::kMicrosecond);
BENCHMARK (liveEditorLoad)->Arg (10)->ArgName ("seconds")->Iterations (1)->Unit (benchmark::kMillisecond);

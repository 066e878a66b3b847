// The settings window at the editor's largest size (1200 x 1600, art tier
// 0.7): opening it from cold (its art decoded, then the first paint), and
// one repaint of the whole window as a hover change asks for, per tab and
// in the drawn form. Targets: opening under 100 ms, a repaint under 4 ms.
#include "overlays/SettingsOverlays.h"
#include "services/ActivityLog.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
using namespace Lanternmoth;

constexpr int width = 1200, height = 1600;
constexpr float tierAt1200 = 0.7f;

struct Scene
{
    Scene() : log (juce::File()), overlays (editor, desktop, hooks(), services (log))
    {
        editor.setSize (width, height);
    }

    static SettingsOverlays::EditorHooks hooks()
    {
        SettingsOverlays::EditorHooks h;
        h.currentArtTier = [] { return tierAt1200; };
        return h;
    }

    static SettingsOverlays::Services services (Diagnostics::ActivityLog& activityLog)
    {
        SettingsOverlays::Services s;
        s.log = &activityLog;
        return s;
    }

    void paintWindow()
    {
        juce::Graphics g (target);
        overlays.getSettingsWindow().paintEntireComponent (g, false);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    Diagnostics::ActivityLog log; // no file: nothing written
    juce::Component editor;
    DesktopBridge desktop;
    SettingsOverlays overlays;
    juce::Image target { juce::Image::ARGB, width, height, true };
};

// CPU time of the whole process (every decoding thread), in milliseconds.
double processCpuMs() { return 1000.0 * (double) std::clock() / (double) CLOCKS_PER_SEC; }

void openSettingsFromCold (benchmark::State& state)
{
    Scene scene;
    double cpuMs = 0.0, showMs = 0.0, paintMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.overlays.releaseSettingsArt();
        scene.overlays.getSettingsWindow().setVisible (false);
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();

        const double cpuStart = processCpuMs();
        const double start = juce::Time::getMillisecondCounterHiRes();
        scene.overlays.showSettings();
        const double shown = juce::Time::getMillisecondCounterHiRes();
        scene.paintWindow();
        const double painted = juce::Time::getMillisecondCounterHiRes();
        cpuMs += processCpuMs() - cpuStart;
        showMs += shown - start;
        paintMs += painted - shown;
    }

    // Where the time goes: the art and the state (show), the first paint
    // (which composes the layers), and the work of every thread.
    const auto n = (double) state.iterations();
    state.counters["show_ms"] = benchmark::Counter (showMs / n);
    state.counters["first_paint_ms"] = benchmark::Counter (paintMs / n);
    state.counters["cpu_all_threads_ms"] = benchmark::Counter (cpuMs / n);
}

// The art alone: what opening costs before the first paint.
void loadSettingsArt (benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.overlays.releaseSettingsArt();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();

        scene.overlays.loadSettingsArt();
    }
}

void repaintSettings (benchmark::State& state)
{
    Scene scene;
    const auto form = state.range (0);
    if (form == 2)
    {
        // The drawn form: the window without its art.
        scene.overlays.getSettingsWindow().setState (scene.overlays.makeSettingsState());
        scene.overlays.getSettingsWindow().setVisible (true);
    }
    else
    {
        scene.overlays.showSettings();
        if (form == 1)
            scene.overlays.getSettingsWindow().setTab (SettingsWindow::Tab::About);
    }

    // Steady state: the first paint composes the layers.
    scene.paintWindow();
    for (auto _ : state)
        scene.paintWindow();
}
} // namespace

// Decoding runs on several threads: wall-clock time.
BENCHMARK (openSettingsFromCold)->Unit (benchmark::kMillisecond)->Iterations (20)->UseRealTime();
BENCHMARK (loadSettingsArt)->Unit (benchmark::kMillisecond)->Iterations (20)->UseRealTime();
// 0: General tab with art, 1: About tab with art, 2: drawn General tab.
BENCHMARK (repaintSettings)->Arg (0)->Arg (1)->Arg (2)->ArgName ("form")->Unit (benchmark::kMillisecond);

// What opening the editor costs in art: the stack layers decoded cold at the
// tier a window size needs, the art an opening editor loads before its first
// paint, closing an editor that has just opened, and a full repaint from the
// composed static-layer image.
//
// Wall-clock times: the stack is decoded on several threads.
#include "editor/EditorArt.h"
#include "editor/EditorSwitches.h"
#include "editor/StaticLayerCache.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <memory>
#include <vector>

namespace
{
using Lanternmoth::EditorArt;
using Lanternmoth::PaintKey;
using Lanternmoth::StaticLayerCache;

// The pixel memory an image holds, in MB.
double megabytesOf (const juce::Image& image)
{
    if (! image.isValid())
        return 0.0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return (double) pixels.lineStride * (double) image.getHeight() / 1.0e6;
}

// The static layers as the editor stacks them, every module on at full
// magnitude (each panel's off layer under its on layer).
void drawStack (juce::Graphics& g, const EditorArt& art, juce::Rectangle<float> area)
{
    using Lanternmoth::Art::drawSprite;
    drawSprite (g, art.editorBackgroundSprite, area);
    drawSprite (g, art.ioSprite, area);
    const auto panel = [&] (const auto& off, const auto& on)
    {
        drawSprite (g, off, area);
        drawSprite (g, on, area);
    };
    panel (art.resamplerOffSprite, art.resamplerOnSprite);
    panel (art.compressorOffSprite, art.compressorOnSprite);
    panel (art.driveOffSprite, art.driveOnSprite);
    drawSprite (g, art.vuSprite, area);
    panel (art.tapeOffSprite, art.tapeOnSprite);
    panel (art.boomOffSprite, art.boomOnSprite);
    drawSprite (g, art.topBarSprite, area);
}

float scaleOf (const benchmark::State& state) { return (float) state.range (1) / 10.0f; }

// The process's user and system time so far, in ms.
std::pair<double, double> processTimes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto ms = [] (const timeval& t) { return (double) t.tv_sec * 1000.0 + (double) t.tv_usec / 1000.0; };
    return { ms (usage.ru_utime), ms (usage.ru_stime) };
}

// loadStackArt with nothing decoded beforehand, at the tier of a window of
// the given width and display scale.
void loadStackArtCold (benchmark::State& state)
{
    const float tier = EditorArt::computeArtTier ((int) state.range (0), scaleOf (state));
    EditorArt art;
    juce::ImageCache::releaseUnusedImages();

    double user = 0.0, system = 0.0;
    for (auto _ : state)
    {
        const auto before = processTimes();
        art.loadStackArt (tier);
        benchmark::DoNotOptimize (art.editorBackgroundSprite.image.getWidth());
        const auto after = processTimes();
        user += after.first - before.first;
        system += after.second - before.second;

        state.PauseTiming();
        double megabytes = 0.0;
        for (const auto* sprite : art.getStackSprites())
            megabytes += megabytesOf (sprite->image);
        state.counters["stack_MB"] = megabytes;
        art.releaseStackArt();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
    }
    state.counters["tier"] = tier;
    state.counters["user_ms"] = user / (double) state.iterations();
    state.counters["sys_ms"] = system / (double) state.iterations();
}

// The fifteen stack layers through the group loader on a given number of
// threads, to weigh decoding side by side against one thread (the CPU time it
// costs as well as the wall time).
void loadStackGroupCold (benchmark::State& state)
{
    const auto threads = (int) state.range (0);
    const float tier = (float) state.range (1) / 100.0f;
    std::vector<Lanternmoth::Art::ArtSource> sources;
    for (const auto* name : EditorArt::getStackLayerNames())
        sources.push_back (Lanternmoth::Art::makeArtSource (name));
    juce::ImageCache::releaseUnusedImages();

    double user = 0.0, system = 0.0;
    for (auto _ : state)
    {
        std::vector<juce::Image> images (sources.size());
        const auto before = processTimes();
        Lanternmoth::Art::loadArtImagesScaled (sources.data(), images.data(), (int) sources.size(), tier, threads);
        const auto after = processTimes();
        user += after.first - before.first;
        system += after.second - before.second;

        state.PauseTiming();
        images.clear();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
    }
    state.counters["user_ms"] = user / (double) state.iterations();
    state.counters["sys_ms"] = system / (double) state.iterations();
}

// An editor's art from nothing to its first paint: the constructor art, the
// dynamic art, the stack at the window's tier, and the stack drawn directly
// (a first paint never composes the cache image).
void openArtCold (benchmark::State& state)
{
    const int width = (int) state.range (0), height = width * 4 / 3;
    const float scale = scaleOf (state);
    juce::Image window (juce::Image::RGB, juce::roundToInt ((float) width * scale),
                        juce::roundToInt ((float) height * scale), true);
    juce::ImageCache::releaseUnusedImages();

    for (auto _ : state)
    {
        {
            EditorArt art;
            art.loadDynamicArt();
            art.loadStackArt (EditorArt::computeArtTier (width, scale));

            juce::Graphics g (window);
            g.addTransform (juce::AffineTransform::scale (scale));
            drawStack (g, art, { 0.0f, 0.0f, (float) width, (float) height });
        }
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
    }
}

// An editor closed right after it opened, with nothing decoded yet: the time
// its art takes to go while the prefetch for the window's tier runs.
void closeRightAfterOpen (benchmark::State& state)
{
    const float tier = EditorArt::computeArtTier ((int) state.range (0), scaleOf (state));
    for (auto _ : state)
    {
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages();
        auto art = std::make_unique<EditorArt>();
        art->prefetch (tier);
        state.ResumeTiming();

        art.reset();
    }
    state.counters["tier"] = tier;
}

// A full repaint of a window from the composed image, as the X11 window does
// it: its backing image (ARGB, sides rounded up to 32 pixels) cleared where it
// repaints, then painted through a context scaled by the display scale.
void repaintFromCache (benchmark::State& state)
{
    const int width = (int) state.range (0), height = width * 4 / 3;
    const float scale = scaleOf (state);

    EditorArt art;
    art.loadStackArt (EditorArt::computeArtTier (width, scale));
    const juce::Rectangle<float> area { 0.0f, 0.0f, (float) width, (float) height };

    StaticLayerCache cache (true, Lanternmoth::EditorSwitches::defaultPaintCacheBudget);
    const auto key = PaintKey::make (width, height, scale, 0.0f, 100.0f, 0x1f);
    const juce::Rectangle<int> repainted (juce::roundToInt ((float) width * scale),
                                          juce::roundToInt ((float) height * scale));
    juce::Image window (juce::Image::ARGB, (repainted.getWidth() + 31) & ~31, (repainted.getHeight() + 31) & ~31, true);

    const auto paint = [&]
    {
        window.clear (repainted);
        juce::Graphics g (window);
        g.addTransform (juce::AffineTransform::scale (scale));
        cache.paint (g, key, {}, [&] (juce::Graphics& cg) { drawStack (cg, art, area); });
    };

    paint();
    paint();
    if (cache.getLastOutcome() != StaticLayerCache::Outcome::built)
    {
        state.SkipWithError ("the cache image was not built");
        return;
    }

    for (auto _ : state)
    {
        paint();
        benchmark::DoNotOptimize (window.getPixelAt (0, 0));
    }

    if (cache.getLastOutcome() != StaticLayerCache::Outcome::used)
        state.SkipWithError ("the cache image did not serve");
    state.counters["cache_MB"] = megabytesOf (cache.getImage());
}
} // namespace

BENCHMARK (loadStackArtCold)
    ->ArgsProduct ({ { 600, 900, 1200 }, { 10, 20 } })
    ->ArgNames ({ "width", "scale10" })
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

BENCHMARK (loadStackGroupCold)
    ->ArgsProduct ({ { 1, 4 }, { 35, 50, 70, 100 } })
    ->ArgNames ({ "threads", "tier" })
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

BENCHMARK (openArtCold)
    ->Args ({ 600, 10 })
    ->ArgNames ({ "width", "scale10" })
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

BENCHMARK (closeRightAfterOpen)
    ->Args ({ 1200, 20 })
    ->ArgNames ({ "width", "scale10" })
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

BENCHMARK (repaintFromCache)
    ->Args ({ 1200, 10 })
    ->Args ({ 1200, 20 })
    ->ArgNames ({ "width", "scale10" })
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

// What opening the editor costs in art: the stack layers decoded cold at the
// tier a window size needs, the art an opening editor loads before its first
// paint, and a full repaint from the composed static-layer image.
//
// Wall-clock times: the stack is decoded on several threads.
#include "editor/EditorArt.h"
#include "editor/EditorSwitches.h"
#include "editor/StaticLayerCache.h"

#include <benchmark/benchmark.h>

namespace
{
using Lanternmoth::EditorArt;
using Lanternmoth::PaintKey;
using Lanternmoth::StaticLayerCache;

void dropStack (EditorArt& art)
{
    for (auto* sprite : { &art.editorBackgroundSprite, &art.driveOnSprite, &art.driveOffSprite, &art.tapeOnSprite,
                          &art.tapeOffSprite, &art.boomOnSprite, &art.boomOffSprite, &art.resamplerOnSprite,
                          &art.resamplerOffSprite, &art.compressorOnSprite, &art.compressorOffSprite, &art.vuSprite,
                          &art.ioSprite, &art.ioOffSprite, &art.topBarSprite })
        *sprite = {};
    art.stackTier = 0.0f;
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

// loadStackArt with nothing decoded beforehand, at the tier of a window of
// the given width and display scale.
void loadStackArtCold (benchmark::State& state)
{
    const float tier = EditorArt::computeArtTier ((int) state.range (0), scaleOf (state));
    EditorArt art;
    juce::ImageCache::releaseUnusedImages();

    for (auto _ : state)
    {
        art.loadStackArt (tier);
        benchmark::DoNotOptimize (art.editorBackgroundSprite.image.getWidth());

        state.PauseTiming();
        dropStack (art);
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
    }
    state.counters["tier"] = tier;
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
    juce::Image window (juce::Image::ARGB, (repainted.getWidth() + 31) & ~31, (repainted.getHeight() + 31) & ~31,
                        true);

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
}
} // namespace

BENCHMARK (loadStackArtCold)
    ->ArgsProduct ({ { 600, 900, 1200 }, { 10, 20 } })
    ->ArgNames ({ "width", "scale10" })
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

BENCHMARK (openArtCold)->Args ({ 600, 10 })->ArgNames ({ "width", "scale10" })->UseRealTime()->Unit (benchmark::kMillisecond);

BENCHMARK (repaintFromCache)
    ->Args ({ 1200, 10 })
    ->Args ({ 1200, 20 })
    ->ArgNames ({ "width", "scale10" })
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

// Decoding the main window's static layers (the stack the editor composes:
// background, the ten module panels, VU, input/output strip lit and unlit,
// top bar) from the embedded set, cold, at a given art tier.
#include "editor/Sprite.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Lanternmoth::Art;

const char* const stackLayers[] { "background_jpg",   "driveon_png",      "driveoff_png",      "tapeon_png",
                                  "tapeoff_png",      "boomon_png",       "boomoff_png",       "resampleron_png",
                                  "resampleroff_png", "compressoron_png", "compressoroff_png", "VU_png",
                                  "IO_png",           "IOoff_png",        "topbar_new_png" };

void decodeStack (benchmark::State& state)
{
    const float tier = (float) state.range (0) / 100.0f;
    for (auto _ : state)
    {
        std::vector<Sprite> sprites;
        for (const auto* name : stackLayers)
            sprites.push_back (makeSpriteAtScale (makeArtSource (name), *findSpriteSpec (name), tier));
        benchmark::DoNotOptimize (sprites.data());

        // Let go of everything so that the next round decodes again.
        sprites.clear();
        juce::ImageCache::releaseUnusedImages();
    }
}
} // namespace

BENCHMARK (decodeStack)->Arg (100)->Arg (50)->ArgName ("tier")->Unit (benchmark::kMillisecond);

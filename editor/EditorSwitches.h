#pragma once

// The editor's debug switches: environment variables read through the
// saturating parser (trimmed, leading digits, anything unreadable is 0).
// The process-wide ones are read once per process; reread() forgets them so
// a test can change the environment.

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
class EditorSwitches
{
public:
    // LANTERNMOTH_ART_TIER: a fixed art tier in percent (0: follow the window).
    static int artTierPercent();

    // LANTERNMOTH_MAX_PAINT_CACHE_BYTES: the static-layer cache budget
    // (unset, empty or negative: 64 MiB).
    static juce::int64 paintCacheBudgetBytes();

    // LANTERNMOTH_HEADLESS_RENDER, LANTERNMOTH_FORCE_HOVER,
    // LANTERNMOTH_FORCE_SETTINGS, LANTERNMOTH_FORCE_PRESETS.
    static int headlessRender();
    static int forceHover();
    static int forceSettings();
    static int forcePresets();

    // Read at each call (each editor reads them once, when it is built): any
    // non-empty value of LANTERNMOTH_NO_PAINT_CACHE / LANTERNMOTH_NO_ART_RELEASE
    // switches the cache / the release of hidden art off.
    static bool noPaintCache();
    static bool noArtRelease();

    static constexpr juce::int64 defaultPaintCacheBudget = 67108864;

    // Forget the process-wide readings (tests).
    static void reread();
};
} // namespace Lanternmoth

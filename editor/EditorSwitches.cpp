/*
 * Reads the editor's debug environment variables. The six numeric ones are read together into one
 * Readings snapshot, which a function-local static caches behind a mutex; each accessor returns
 * one field of a copy of that snapshot. reread() only clears the valid flag, so the next accessor
 * call, from any thread, reads all six variables again at once. The two boolean switches skip the
 * cache and query the environment on every call.
 */
#include "editor/EditorSwitches.h"

#include "services/SaturatingDecimalParser.h"

#include <mutex>

namespace Lanternmoth
{
namespace
{
juce::String environment (const char* name) { return juce::SystemStats::getEnvironmentVariable (name, {}); }

// The value is trimmed before parsing, so whitespace around a number does not change the reading.
int readInt (const char* name) { return parseSaturatingDecimalInt (environment (name).trim()); }

struct Readings
{
    int artTierPercent = 0;
    juce::int64 paintCacheBudgetBytes = EditorSwitches::defaultPaintCacheBudget;
    int headlessRender = 0, forceHover = 0, forceSettings = 0, forcePresets = 0;
};

Readings readAll()
{
    Readings r;
    r.artTierPercent = readInt ("LANTERNMOTH_ART_TIER");

    // Unset, empty or negative: the default.
    if (const auto budget = environment ("LANTERNMOTH_MAX_PAINT_CACHE_BYTES").trim(); budget.isNotEmpty())
        if (const auto bytes = parseSaturatingDecimal (budget); bytes >= 0)
            r.paintCacheBudgetBytes = bytes;

    r.headlessRender = readInt ("LANTERNMOTH_HEADLESS_RENDER");
    r.forceHover = readInt ("LANTERNMOTH_FORCE_HOVER");
    r.forceSettings = readInt ("LANTERNMOTH_FORCE_SETTINGS");
    r.forcePresets = readInt ("LANTERNMOTH_FORCE_PRESETS");
    return r;
}

// Read on first use by any thread; reread() makes the next use read again.
struct ProcessReadings
{
    std::mutex lock;
    bool valid = false;
    Readings readings;

    Readings get()
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (! valid)
        {
            readings = readAll();
            valid = true;
        }
        // Returned by value, so a caller keeps a consistent copy even if forget() and a fresh read
        // follow at once.
        return readings;
    }

    void forget()
    {
        const std::lock_guard<std::mutex> guard (lock);
        valid = false;
    }
};

ProcessReadings& processReadings()
{
    // A function-local static, so the mutex and snapshot are constructed thread-safely on the
    // first call and shared by every later one.
    static ProcessReadings instance;
    return instance;
}
} // namespace

int EditorSwitches::artTierPercent() { return processReadings().get().artTierPercent; }

juce::int64 EditorSwitches::paintCacheBudgetBytes() { return processReadings().get().paintCacheBudgetBytes; }

int EditorSwitches::headlessRender() { return processReadings().get().headlessRender; }

int EditorSwitches::forceHover() { return processReadings().get().forceHover; }

int EditorSwitches::forceSettings() { return processReadings().get().forceSettings; }

int EditorSwitches::forcePresets() { return processReadings().get().forcePresets; }

bool EditorSwitches::noPaintCache() { return environment ("LANTERNMOTH_NO_PAINT_CACHE").isNotEmpty(); }

bool EditorSwitches::noArtRelease() { return environment ("LANTERNMOTH_NO_ART_RELEASE").isNotEmpty(); }

void EditorSwitches::reread() { processReadings().forget(); }
} // namespace Lanternmoth

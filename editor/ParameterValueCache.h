#pragma once

// The raw values of the parameters the editor reads at every tick and paint,
// each found once: the framework's lookup by ID builds a string and searches
// a map, which the timer and the paints would otherwise do dozens of times a
// frame. Keyed by a small enum, which cannot dangle. Any thread may read.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>

namespace Lanternmoth
{
class ParameterValueCache
{
public:
    enum class Key
    {
        bypass,
        magnitude,
        eqHpfFreq,
        eqLpfFreq,
        compEnabled,
        compAmount,
        boomEnabled,
        compBoomSolo,
        distEnabled,
        distMode,
        tapeEnabled,
        resEnabled,
        resSampleRate,
        resBitDepth,
        count
    };

    explicit ParameterValueCache (juce::AudioProcessorValueTreeState& parameters);

    // The raw (plain) value; 0 for a parameter the tree does not have.
    float get (Key key) const noexcept;
    bool isOn (Key key) const noexcept { return get (key) >= 0.5f; }

    static const char* idOf (Key key) noexcept;
    // The key of an ID the cache holds (module tables name parameters by ID).
    static std::optional<Key> keyOf (const char* parameterId) noexcept;

private:
    std::array<const std::atomic<float>*, (size_t) Key::count> slots {};
};
} // namespace Lanternmoth

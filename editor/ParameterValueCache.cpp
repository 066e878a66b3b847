/*
 * Looks up the raw atomic value of each keyed parameter once, at construction, so get is a single
 * atomic load with no search. idOf and keyOf translate between keys and IDs through the same
 * keyIds table.
 */
#include "editor/ParameterValueCache.h"

#include "engine/ParameterIDs.h"

#include <cstring>

namespace Lanternmoth
{
namespace
{
namespace ID = ParameterIDs;

// In the order of the keys.
const char* const keyIds[] { ID::bypass,      ID::magnitude,   ID::eqHpfFreq,     ID::eqLpfFreq,   ID::compEnabled,
                             ID::compAmount,  ID::boomEnabled, ID::compBoomSolo,  ID::distEnabled, ID::distMode,
                             ID::tapeEnabled, ID::resEnabled,  ID::resSampleRate, ID::resBitDepth };
// Adding a Key without its ID, or an ID without its Key, fails to compile here.
static_assert (std::size (keyIds) == (size_t) ParameterValueCache::Key::count);
} // namespace

ParameterValueCache::ParameterValueCache (juce::AudioProcessorValueTreeState& parameters)
{
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = parameters.getRawParameterValue (keyIds[i]);
}

float ParameterValueCache::get (Key key) const noexcept
{
    const auto* slot = slots[(size_t) key];
    // A parameter that was missing at construction reads as 0.
    return slot != nullptr ? slot->load() : 0.0f;
}

const char* ParameterValueCache::idOf (Key key) noexcept { return keyIds[(size_t) key]; }

std::optional<ParameterValueCache::Key> ParameterValueCache::keyOf (const char* parameterId) noexcept
{
    // Linear over the fourteen IDs with strcmp; a null or unknown ID gives nullopt, and distMode
    // gives key 9.
    for (size_t i = 0; i < std::size (keyIds); ++i)
        if (parameterId != nullptr && std::strcmp (keyIds[i], parameterId) == 0)
            return (Key) i;
    return std::nullopt;
}
} // namespace Lanternmoth

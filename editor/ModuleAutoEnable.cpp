/*
 * Turns parameter changes into deferred module switches. The constructor registers one listener
 * per distinct watched ID. parameterChanged, on any thread, records which module was touched and
 * whether bypass should drop. applyPending, on the message thread, drains those flags and writes
 * the enable and bypass parameters. Nothing is recorded before start or after stop, and the
 * destructor detaches unless detach already ran.
 */
#include "editor/ModuleAutoEnable.h"

#include "editor/MainLayout.h"
#include "engine/ParameterIDs.h"

#include <algorithm>

namespace Lanternmoth
{
namespace
{
namespace ID = ParameterIDs;
namespace Layout = MainLayout;

// Parameters of no module whose changes still switch bypass off.
const char* const globalParameterIds[] { ID::inputGain, ID::outputGain, ID::masterDryWet, ID::magnitude,
                                         ID::eqHpfFreq, ID::eqLpfFreq,  ID::eqLowMode,    ID::eqHighMode };
const char* const otherWatchedIds[] { ID::resSampleRate, ID::resBitDepth, ID::distMode, ID::compBoomSolo, ID::bypass };
} // namespace

ModuleAutoEnable::ModuleAutoEnable (juce::AudioProcessorValueTreeState& parametersToUse,
                                    PresetManager& presetManagerToUse)
    : parameters (parametersToUse)
    , presetManager (presetManagerToUse)
{
    // Skips IDs already listened to, so resSampleRate, resBitDepth, distMode and compBoomSolo, met
    // first in their modules, are not added again from otherWatchedIds.
    const auto watch = [this] (const juce::String& id)
    {
        if (std::find (watched.begin(), watched.end(), id) != watched.end())
            return;
        watched.push_back (id);
        parameters.addParameterListener (id, this);
    };

    for (const auto& module : Layout::modules)
    {
        for (int i = 0; i < module.numParameters; ++i)
            watch (module.parameterIds[i]);
        // Enable IDs are watched but belong to no module's parameterIds, so switching a module by
        // hand only clears bypass and never marks a module.
        watch (module.enableId);
    }
    for (const auto* id : globalParameterIds)
        watch (id);
    for (const auto* id : otherWatchedIds)
        watch (id);
}

ModuleAutoEnable::~ModuleAutoEnable() { detach(); }

void ModuleAutoEnable::detach()
{
    if (! attached)
        return;
    attached = false;
    for (const auto& id : watched)
        parameters.removeParameterListener (id, this);
}

void ModuleAutoEnable::parameterChanged (const juce::String& parameterId, float)
{
    if (! ready.load())
        return;

    // Writes made by applyPending come back here on its own thread. They still set pending below
    // but mark nothing, so the next tick reports a change and acts on none.
    const bool ownEcho = applyingThread.load() == juce::Thread::getCurrentThreadId();
    if (! ownEcho && ! presetManager.isLoading())
    {
        for (size_t i = 0; i < Layout::numModules && i < 32; ++i)
        {
            const auto& module = Layout::modules[i];
            const auto* end = module.parameterIds + module.numParameters;
            if (std::find_if (module.parameterIds, end, [&parameterId] (const char* id) { return parameterId == id; })
                != end)
            {
                // Only the first module listing the ID is marked; for example, tapeWow sets bit 1.
                touchedModules.fetch_or ((juce::uint32) 1 << i);
                break;
            }
        }
        if (parameterId != ID::bypass)
            clearBypassPending.store (true);
    }
    pending.store (true);
}

void ModuleAutoEnable::switchOn (const char* parameterId, bool on)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

bool ModuleAutoEnable::applyPending()
{
    if (! pending.exchange (false))
        return false;

    // exchange takes and clears the whole mask at once, so a bit another thread sets after this
    // line waits for the next tick instead of being lost.
    const auto touched = touchedModules.exchange (0);
    const bool clear = clearBypassPending.exchange (false);
    if (touched == 0 && ! clear)
        return true;

    const auto isOn = [this] (const char* id)
    {
        const auto* value = parameters.getRawParameterValue (id);
        return value != nullptr && value->load() >= 0.5f;
    };

    applyingThread.store (juce::Thread::getCurrentThreadId());
    for (size_t i = 0; i < Layout::numModules && i < 32; ++i)
        if ((touched & ((juce::uint32) 1 << i)) != 0 && ! isOn (Layout::modules[i].enableId))
            switchOn (Layout::modules[i].enableId, true);
    // Runs after the modules are switched on, and only while bypass is on, so a bypass that is
    // already off is not written again.
    if (clear && isOn (ID::bypass))
        switchOn (ID::bypass, false);
    applyingThread.store (nullptr);
    return true;
}
} // namespace Lanternmoth

#pragma once

// Module auto-enable: while an editor is open, a change of one of a module's
// parameters, from the host, the user or anywhere but a preset load or a
// state restore, switches that module on at the editor's next timer tick,
// and any watched change but of bypass itself switches bypass off.
//
// Threads: parameterChanged runs on whichever thread changed the parameter
// (the audio thread for automation in the process call, the host's or the
// message thread otherwise) and only sets the atomic flags below, without a
// lock of its own. applyPending runs on the message thread, once per tick,
// and is the only place that acts on the flags and writes parameters; while
// it writes, the changes it causes come back through parameterChanged on its
// own thread and are ignored, and a change another thread makes meanwhile is
// taken as any other. The flags use the default (sequentially consistent)
// order.

#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace Lanternmoth
{
class ModuleAutoEnable : private juce::AudioProcessorValueTreeState::Listener
{
public:
    // Listens to every watched parameter; acts only between start and stop.
    ModuleAutoEnable (juce::AudioProcessorValueTreeState& parameters, PresetManager& presetManager);
    ~ModuleAutoEnable() override;

    void start() noexcept { ready.store (true); }
    void stop() noexcept { ready.store (false); }

    // Stops listening (the editor's destructor, at the point it always did).
    void detach();

    // Message thread, each tick: switches on the modules touched and bypass
    // off as asked. True when any change arrived since the last tick, acted
    // on or not (the editor then repaints).
    bool applyPending();

    // The parameters listened to, in the order they were watched.
    const std::vector<juce::String>& getWatchedParameterIds() const noexcept { return watched; }

private:
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void switchOn (const char* parameterId, bool on);

    juce::AudioProcessorValueTreeState& parameters;
    PresetManager& presetManager;
    std::vector<juce::String> watched;
    bool attached = true;

    std::atomic<bool> ready { false }; // message thread writes; any thread reads
    // The thread applyPending writes parameters on, while it does; else null.
    std::atomic<juce::Thread::ThreadID> applyingThread { nullptr };
    std::atomic<juce::uint32> touchedModules { 0 }; // bit i: module i of the layout was touched
    std::atomic<bool> clearBypassPending { false };
    std::atomic<bool> pending { false }; // any watched change since the last tick
};
} // namespace Lanternmoth

#pragma once

#include "presets/PresetManager.h"

#include <atomic>

namespace Lanternmoth
{
// One import on its own thread: reads the source into a fresh staging folder
// in the preset root and leaves the outcome in result. It shares nothing
// with the manager but its cancel flag and, once ended, its result.
struct PresetManager::ImportJob : public juce::Thread
{
    static constexpr const char* threadName = "Lanternmoth preset import";

    ImportJob (const juce::File& sourceToImport, const juce::File& stagingFolder, ImportWork workToRun);

    // Waits for the thread if it still runs (it is only deleted once it has
    // ended, so this does not block), then deletes the staging folder.
    ~ImportJob() override;

    void run() override;

    const juce::File source;
    const juce::File tempFolder;

    // Written by the owner to stop the job; read by the job before every
    // file, entry and piece of text.
    std::atomic<bool> cancel { false };

    // Written by the job before it ends; read by the message thread only
    // after ended reads true.
    ImportResult result;

    // Stored by the job with release once result is final; loaded by the
    // message thread with acquire.
    std::atomic<bool> ended { false };

private:
    const ImportWork work;

    JUCE_DECLARE_NON_COPYABLE (ImportJob)
};
} // namespace Lanternmoth

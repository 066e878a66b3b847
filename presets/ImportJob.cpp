#include "presets/ImportJob.h"

namespace Lanternmoth
{
PresetManager::ImportJob::ImportJob (const juce::File& sourceToImport, const juce::File& stagingFolder,
                                     ImportWork workToRun)
    : juce::Thread (threadName)
    , source (sourceToImport)
    , tempFolder (stagingFolder)
    , work (std::move (workToRun))
{
    result.folder = tempFolder;
}

PresetManager::ImportJob::~ImportJob()
{
    // Only ever waited for, never killed.
    cancel.store (true);
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    tempFolder.deleteRecursively();
}

void PresetManager::ImportJob::run()
{
    // Nothing may escape the thread: running out of memory fails the import.
    ImportResult outcome;
    try
    {
        if (work != nullptr)
            outcome = work (source, tempFolder, cancel);
    }
    catch (...)
    {
        outcome = {};
    }

    if (cancel.load())
        outcome.ok = false;
    if (! outcome.ok)
        tempFolder.deleteRecursively();

    result = std::move (outcome);
    ended.store (true, std::memory_order_release);
}
} // namespace Lanternmoth

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <set>

// Reading an import source (one preset file, a folder of them or a zip
// archive) into a staging folder. Runs on the import thread: it touches only
// the source, the staging folder and the cancel flag.
namespace Lanternmoth
{
// What an import job leaves for the message thread.
struct ImportResult
{
    juce::File folder;           // the staging folder with the imported files
    juce::String name;           // the source's file name without extension, or its folder name
    bool isSinglePreset = false; // the source is a ".preset" file
    bool ok = false;
    juce::StringArray packNames; // packs of a zip in "Packs/<pack>/<file>" layout, first appearance first
};

inline constexpr juce::int64 maxImportArchiveBytes = 16 * 1024 * 1024;
inline constexpr int maxImportArchiveEntries = 1024;
inline constexpr int maxImportedPresets = 1024;
inline constexpr juce::int64 maxImportedBytes = 16 * 1024 * 1024;

// The running state of one import while it installs presets into its
// staging folder.
struct ImportRun
{
    ImportRun (const std::atomic<bool>& cancelFlag, const juce::File& stagingFolder, ImportResult& resultBeingBuilt)
        : cancel (cancelFlag)
        , temp (stagingFolder)
        , result (resultBeingBuilt)
    {
    }

    const std::atomic<bool>& cancel;
    const juce::File temp;
    ImportResult& result;
    std::set<juce::String> keys; // pack + "/" + file name, in lower case
    int installed = 0;
    juce::int64 bytes = 0;
};

// A name that can stand as one path segment inside the staging folder and
// the preset root: one that passes the file layer's rule for outside names
// (Platform::isPlainPathSegment: no leading "~", no slash of either kind, no
// control character, at most 255 bytes of UTF-8), with no blanks at either
// end, no leading or trailing ".", no "..", and nothing the framework's
// legal form changes.
bool isSafePathSegment (const juce::String& name);

// Writes one checked preset text into the staging folder (into the pack's
// sub-folder when a pack is given), with "\r\n" line breaks. Fails when
// cancelled, on an unsafe name, on a second preset of the same pack and file
// name ignoring case, on two packs differing only in case, past the limits,
// or when the write fails.
bool installImportedPreset (ImportRun& run, const juce::String& fileName, const juce::String& text,
                            const juce::String& pack);

// Reads the whole source into the staging folder, which it creates and, on
// any failure, deletes again. One bad preset fails the whole import.
ImportResult importPresetSource (const juce::File& source, const juce::File& temp, const std::atomic<bool>& cancel);
} // namespace Lanternmoth

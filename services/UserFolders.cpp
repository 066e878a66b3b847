/*
 * Derives the per-user folders from the system's base folders and drops empty and repeated paths.
 * It then resolves a file name to its newest existing copy, or else to a path in the first folder
 * that exists or can be made writable. Every call queries the file system afresh, and resolving a
 * name that has no copy may create candidate folders on the way.
 */
#include "services/UserFolders.h"

#include "platform/SpecialFolders.h"

namespace Lanternmoth
{
namespace
{
const char* const companyFolder = "Lanternmoth Audio";
const char* const productFolder = "Lanternmoth";
const char* const profileFolder = ".lanternmoth";

// A base the system could not supply stays empty instead of becoming a
// folder at the root.
juce::File below (const juce::File& base, const char* first, const char* second = nullptr)
{
    if (base == juce::File())
        return {};
    const auto folder = base.getChildFile (first);
    return second != nullptr ? folder.getChildFile (second) : folder;
}
} // namespace

juce::File getLocalAppDataFolder() { return below (Platform::getLocalAppDataFolder(), companyFolder, productFolder); }

juce::File getRoamingAppDataFolder()
{
    return below (Platform::getRoamingAppDataFolder(), companyFolder, productFolder);
}

juce::File getProfileFallbackFolder() { return below (Platform::getUserProfileFolder(), profileFolder); }

juce::Array<juce::File> getUserFolderCandidates()
{
    juce::Array<juce::File> candidates;
    // A repeat arises when two bases give the same path; the first occurrence keeps its place.
    for (const auto& folder : { getLocalAppDataFolder(), getRoamingAppDataFolder(), getProfileFallbackFolder() })
    {
        // Linux paths are case-sensitive: the same folder has the same path.
        if (folder.getFullPathName().isNotEmpty() && ! candidates.contains (folder))
            candidates.add (folder);
    }
    return candidates;
}

juce::File findNewestExistingFile (const juce::String& name)
{
    juce::File result;
    juce::int64 best = 0;
    for (const auto& folder : getUserFolderCandidates())
    {
        const auto file = folder.getChildFile (name);
        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            continue;
        const auto time = file.getLastModificationTime().toMilliseconds();
        // The empty-result test lets the first copy win whatever its time; the strict greater-than
        // keeps the earlier candidate on equal times.
        if (result == juce::File() || time > best)
        {
            result = file;
            best = time;
        }
    }
    return result;
}

juce::String ensureWritableFolder (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return "cannot create";

    if (! folder.isDirectory())
    {
        const auto created = folder.createDirectory();
        if (created.failed())
            return "cannot create (" + created.getErrorMessage().trim() + ")";
        // A creation reported as successful is checked again before the folder counts as existing.
        if (! folder.isDirectory())
            return "cannot create";
    }
    return folder.hasWriteAccess() ? juce::String() : juce::String ("not writable");
}

juce::File getFirstWritableUserFolder()
{
    for (const auto& folder : getUserFolderCandidates())
        if (ensureWritableFolder (folder).isEmpty())
            return folder;
    // This fallback may be unwritable, or empty when the system has no local base, in which case
    // resolveUserFile returns an empty file.
    return getLocalAppDataFolder();
}

juce::File resolveUserFile (const juce::String& name)
{
    if (const auto existing = findNewestExistingFile (name); existing.getFullPathName().isNotEmpty())
        return existing;
    if (const auto folder = getFirstWritableUserFolder(); folder.getFullPathName().isNotEmpty())
        return folder.getChildFile (name);
    return {};
}
} // namespace Lanternmoth

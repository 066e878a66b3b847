#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
// Where the support services keep their small per-user files
// ("diagnostics.log", "diagnostics-consent.txt", "update-skip.txt"). Nothing
// is cached: every call looks at the folders as they are now.

// Candidate folders before filtering: local application data, roaming
// application data (each + "Lanternmoth Audio/Lanternmoth"), and the profile
// folder + ".lanternmoth". Empty when the system supplies no base folder.
juce::File getLocalAppDataFolder();
juce::File getRoamingAppDataFolder();
juce::File getProfileFallbackFolder();

// The three in that order, without empty paths and without repeats.
juce::Array<juce::File> getUserFolderCandidates();

// The most recently modified existing copy of the file among the candidates
// (the earlier candidate on equal times); an empty file when there is none.
// A folder of that name is not a copy.
juce::File findNewestExistingFile (const juce::String& name);

// Empty when the folder exists (created here with its parents if need be)
// and is writable; otherwise the reason.
juce::String ensureWritableFolder (const juce::File& folder);

// The first candidate that exists or can be created and is writable; the
// local application-data folder when none is.
juce::File getFirstWritableUserFolder();

// The file to read and write: the newest existing copy, else the name in the
// first writable folder. An empty file means there is nowhere to keep it.
juce::File resolveUserFile (const juce::String& name);
} // namespace Lanternmoth

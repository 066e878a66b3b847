/*
 * Finds the user's folders by role. Each of the two application-data folders comes from an XDG
 * variable when that variable holds an absolute path, and otherwise from a folder under home. The
 * Music folder falls back to home.
 */
#include "platform/SpecialFolders.h"

#include "platform/Environment.h"

namespace Lanternmoth::Platform
{
namespace
{
juce::File fromVariableOr (const char* variable, const char* homeRelativeFallback)
{
    const auto value = getEnvironmentVariable (variable);
    // A relative value such as relative/data is ignored, as if the variable were unset.
    if (juce::File::isAbsolutePath (value))
        return juce::File (value);
    // Without a home there is no fallback: never build one on the root.
    const auto home = getUserProfileFolder();
    if (home == juce::File())
        return {};
    return home.getChildFile (homeRelativeFallback);
}
} // namespace

juce::File getRoamingAppDataFolder() { return fromVariableOr ("XDG_CONFIG_HOME", ".config"); }

juce::File getLocalAppDataFolder() { return fromVariableOr ("XDG_DATA_HOME", ".local/share"); }

juce::File getUserProfileFolder() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

juce::File getMusicFolder()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return music.isDirectory() ? music : getUserProfileFolder();
}
} // namespace Lanternmoth::Platform

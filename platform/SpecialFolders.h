#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Platform
{
// The user's folders, by their roles. On Linux the roaming and local
// application-data folders follow the XDG variables (which the framework's
// own special locations ignore).

// $XDG_CONFIG_HOME when set and absolute, else ~/.config
juce::File getRoamingAppDataFolder();

// $XDG_DATA_HOME when set and absolute, else ~/.local/share
juce::File getLocalAppDataFolder();

// $HOME (empty when there is none; the two folders above are then empty too)
juce::File getUserProfileFolder();

// The user's Music folder (home when there is none).
juce::File getMusicFolder();
} // namespace Lanternmoth::Platform

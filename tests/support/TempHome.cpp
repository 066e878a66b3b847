#include "tests/support/TempHome.h"

#include <cstdlib>

namespace Lanternmoth::Testing
{
namespace
{
const char* const variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" };
}

TempHome::TempHome()
{
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("lanternmoth-home", "", false);
    home.createDirectory();
    for (auto* name : variables)
    {
        if (const char* value = std::getenv (name))
            saved.set (name, value);
    }
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_DATA_HOME");
}

TempHome::~TempHome()
{
    for (auto* name : variables)
    {
        if (saved.containsKey (name))
            setenv (name, saved[name].toRawUTF8(), 1);
        else
            unsetenv (name);
    }
    home.setReadOnly (false, true);
    home.deleteRecursively();
}
} // namespace Lanternmoth::Testing

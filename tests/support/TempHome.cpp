#include "tests/support/TempHome.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Lanternmoth::Testing
{
namespace
{
const char* const variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" };
}

TempHome::TempHome()
{
    // mkdtemp creates a folder no other test process can also be given (CTest
    // runs many at once; a name merely unused a moment ago may be taken twice).
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("lanternmoth-home-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary home folder");
    home = juce::File (pattern);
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

#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Testing
{
// Points HOME and the XDG folders at a fresh temporary folder for the life of
// the object, so tests write real files without touching the user's.
class TempHome
{
public:
    TempHome();
    ~TempHome();

    const juce::File& getHome() const noexcept { return home; }
    juce::File getConfigFolder() const { return home.getChildFile (".config"); }
    juce::File getDataFolder() const { return home.getChildFile (".local/share"); }

private:
    juce::File home;
    juce::StringPairArray saved;
};
} // namespace Lanternmoth::Testing

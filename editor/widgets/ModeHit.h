#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Lanternmoth
{
// An invisible, non-toggling hit area over one drive-mode row.
class ModeHit : public juce::Button
{
public:
    ModeHit (const juce::String& name, int modeIndex);

    int getModeIndex() const noexcept { return modeIndex; }

    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    const int modeIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeHit)
};
} // namespace Lanternmoth

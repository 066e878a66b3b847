#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Lanternmoth
{
// An invisible hit area over a module's title badge.
class InvisibleHit : public juce::Button
{
public:
    explicit InvisibleHit (const juce::String& name);

    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InvisibleHit)
};
} // namespace Lanternmoth

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Lanternmoth
{
// An invisible hit area over a painted key (sample-rate and bit-depth keys).
class InvisibleHitButton : public juce::Button
{
public:
    explicit InvisibleHitButton (const juce::String& name);

    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InvisibleHitButton)
};
} // namespace Lanternmoth

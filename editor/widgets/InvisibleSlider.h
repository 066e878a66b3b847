#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Lanternmoth
{
// A horizontal slider that draws nothing (the magnitude handle is painted by
// the editor).
class InvisibleSlider : public juce::Slider
{
public:
    InvisibleSlider();

    void paint (juce::Graphics&) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InvisibleSlider)
};
} // namespace Lanternmoth

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Lanternmoth
{
// A toggling hit area over a painted LED (boom solo, global power). It has no
// component name and draws nothing: the editor paints the LED.
class LedHitbox : public juce::TextButton
{
public:
    LedHitbox();

    void paintButton (juce::Graphics&, bool, bool) override {}

    // Button, button-on, text-on and text-off colours (and the combo outline)
    // transparent black: a look-and-feel then draws neither face nor text.
    static void makeTransparent (juce::Button& button);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedHitbox)
};
} // namespace Lanternmoth

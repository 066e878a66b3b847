/*
 * A clickable, toggling button with every face and text colour transparent, leaving the LED's look
 * to the editor.
 */
#include "editor/widgets/LedHitbox.h"

namespace Lanternmoth
{
LedHitbox::LedHitbox()
{
    setClickingTogglesState (true);
    makeTransparent (*this);
}

void LedHitbox::makeTransparent (juce::Button& button)
{
    // setColour takes any colour id, so the combo box's outline id is set in the same loop as the
    // button ids.
    for (const int id : { (int) juce::TextButton::buttonColourId, (int) juce::TextButton::buttonOnColourId,
                          (int) juce::TextButton::textColourOffId, (int) juce::TextButton::textColourOnId,
                          (int) juce::ComboBox::outlineColourId })
        button.setColour (id, juce::Colours::transparentBlack);
}
} // namespace Lanternmoth

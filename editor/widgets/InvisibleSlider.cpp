/*
 * Builds the slider horizontal with no text box; painting is left to the editor.
 */
#include "editor/widgets/InvisibleSlider.h"

namespace Lanternmoth
{
InvisibleSlider::InvisibleSlider() : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox) {}
} // namespace Lanternmoth

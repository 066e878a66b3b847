/*
 * Constructs the invisible key button; its only setup is the pointing-hand cursor over it.
 */
#include "editor/widgets/InvisibleHitButton.h"

namespace Lanternmoth
{
InvisibleHitButton::InvisibleHitButton (const juce::String& name) : juce::Button (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
} // namespace Lanternmoth

/*
 * Builds the invisible title-badge button, giving it a pointing-hand cursor to show it is
 * clickable.
 */
#include "editor/widgets/InvisibleHit.h"

namespace Lanternmoth
{
InvisibleHit::InvisibleHit (const juce::String& name) : juce::Button (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
} // namespace Lanternmoth

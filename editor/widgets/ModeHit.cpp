/*
 * Builds a drive-mode row's hit area, storing its fixed mode index and a pointing-hand cursor.
 */
#include "editor/widgets/ModeHit.h"

namespace Lanternmoth
{
ModeHit::ModeHit (const juce::String& name, int index) : juce::Button (name), modeIndex (index)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
} // namespace Lanternmoth

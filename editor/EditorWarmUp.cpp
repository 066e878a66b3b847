#include "editor/EditorWarmUp.h"

#include "editor/ArtSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Lanternmoth
{
void EditorWarmUp::request()
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([] { run(); });
}

void EditorWarmUp::run()
{
    juce::ignoreUnused (juce::Desktop::getInstance().getDisplays());
    // The default face the editor's text uses, and the embedded display face.
    juce::ignoreUnused (juce::Font (14.0f, juce::Font::bold).getTypefacePtr());
    juce::ignoreUnused (Art::makeDisplayTypeface());
}
} // namespace Lanternmoth

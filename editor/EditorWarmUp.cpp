#include "editor/EditorWarmUp.h"

#include "editor/ArtSource.h"

// The framework's own X11 display, opened (or found missing) as its desktop
// would open it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace Lanternmoth
{
void EditorWarmUp::request()
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([] { run(); });
}

bool EditorWarmUp::canOpenDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem != nullptr && windowSystem->isX11Available() && windowSystem->getDisplay() != nullptr;
}

void EditorWarmUp::run()
{
    // Without a display no editor can open, and building the desktop would
    // only start the framework's dark-mode and scale queries.
    if (! canOpenDisplay())
        return;

    juce::ignoreUnused (juce::Desktop::getInstance().getDisplays());
    // The default face the editor's text uses, and the embedded display face.
    juce::ignoreUnused (juce::Font (14.0f, juce::Font::bold).getTypefacePtr());
    juce::ignoreUnused (Art::makeDisplayTypeface());
}
} // namespace Lanternmoth

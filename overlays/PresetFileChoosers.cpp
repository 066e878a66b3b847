/*
 * Builds the preset browser's two choosers on the heap, each with its title, start location and
 * file pattern: import from a given folder, export to a default zip file.
 */
#include "overlays/PresetFileChoosers.h"

namespace Lanternmoth
{
std::unique_ptr<juce::FileChooser> makeImportChooser (const juce::File& startLocation)
{
    return std::make_unique<juce::FileChooser> ("Import preset pack", startLocation, "*.zip;*.preset", false);
}

std::unique_ptr<juce::FileChooser> makeExportChooser (const juce::File& defaultTarget)
{
    return std::make_unique<juce::FileChooser> ("Export preset pack", defaultTarget, "*.zip", true);
}
} // namespace Lanternmoth

#pragma once

// The file choosers of the preset browser: where an import comes from and
// where an exported pack goes.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Lanternmoth
{
// "Import preset pack" for zip archives, preset files and folders. The
// framework's own browser: the desktop's dialogs here cannot offer files and
// folders at once.
std::unique_ptr<juce::FileChooser> makeImportChooser (const juce::File& startLocation);

// "Export preset pack" for a zip archive, in the desktop's own dialog.
std::unique_ptr<juce::FileChooser> makeExportChooser (const juce::File& defaultTarget);

// How the choosers are launched: open a file or folder, or save a file with
// the chooser's warning about replacing one.
inline constexpr int importChooserFlags = juce::FileBrowserComponent::openMode
                                          | juce::FileBrowserComponent::canSelectFiles
                                          | juce::FileBrowserComponent::canSelectDirectories;
inline constexpr int exportChooserFlags = juce::FileBrowserComponent::saveMode
                                          | juce::FileBrowserComponent::canSelectFiles
                                          | juce::FileBrowserComponent::warnAboutOverwriting;
} // namespace Lanternmoth

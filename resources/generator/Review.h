#pragma once

// Review pictures written beside the art: a contact sheet of every resource
// and composites of the windows with every layer in place.

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace Lanternmoth::ArtGen
{
using ImageSet = std::map<juce::String, juce::Image>;

juce::Image makeContactSheet (const ImageSet& images, juce::Typeface::Ptr displayFace);
juce::Image makeMainComposite (const ImageSet& images, bool bypassed, bool hovered = false);
juce::Image makeSettingsComposite (const ImageSet& images, bool aboutTab);
juce::Image makePresetWindowComposite (const ImageSet& images);
} // namespace Lanternmoth::ArtGen

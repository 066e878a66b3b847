#pragma once

// "glow_layout.json": the user's overrides of where each sample-rate and
// bit-depth key's glow is taken from inside buttons_glow_png (552 x 351).

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace Lanternmoth
{
class GlowLayout
{
public:
    // "glow_layout.json" in the editor's user folder (created when missing).
    static juce::File getFile();

    // The valid overrides of a parsed file, by button name: "x", "y", "w",
    // "h" truncated toward zero, kept only when finite, w > 0 and h > 0, and
    // clipped to the atlas (an override that ends up empty is dropped).
    static std::map<juce::String, juce::Rectangle<int>> readOverrides (const juce::var& json);

    // The same from getFile() (bounded like every editor JSON file).
    static std::map<juce::String, juce::Rectangle<int>> load();
};
} // namespace Lanternmoth

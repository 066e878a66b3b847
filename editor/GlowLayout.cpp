/*
 * Turns the user's glow_layout.json into one rectangle per rate button inside the glow atlas.
 * load() reads the bounded file from the editor's user folder and passes the parsed value to
 * readOverrides(). readOverrides() looks up each known rate button by its name, reads x, y, w and
 * h through readTruncated(), and keeps only rectangles that are non-empty once clipped. Keys in
 * the file that match no rate button are ignored.
 */
#include "editor/GlowLayout.h"

#include "editor/BoundedJsonFile.h"
#include "editor/LayoutStore.h"
#include "editor/MainLayout.h"

#include <cmath>
#include <limits>

namespace Lanternmoth
{
namespace
{
constexpr juce::int64 atlasWidth = MainLayout::glowAtlasWidth, atlasHeight = MainLayout::glowAtlasHeight;

// A member truncated toward zero; false when it is not finite. Values
// beyond the int range saturate (they end up outside the atlas either way).
bool readTruncated (const juce::DynamicObject& object, const char* name, juce::int64& result)
{
    const auto value = readJsonNumber (object.getProperty (name));
    if (! std::isfinite (value))
        return false;
    // Clamping before trunc keeps the cast defined; for example 1e12 becomes the int maximum and
    // -3.7 becomes -3.
    result = (juce::int64) std::trunc (
        juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), value));
    return true;
}
} // namespace

juce::File GlowLayout::getFile()
{
    const auto folder = getEditorUserFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("glow_layout.json");
}

std::map<juce::String, juce::Rectangle<int>> GlowLayout::readOverrides (const juce::var& json)
{
    std::map<juce::String, juce::Rectangle<int>> overrides;
    const auto* root = json.getDynamicObject();
    if (root == nullptr)
        return overrides;

    for (const auto& button : MainLayout::rateButtons)
    {
        const auto* value = root->getProperty (button.name).getDynamicObject();
        juce::int64 x = 0, y = 0, w = 0, h = 0;
        if (value == nullptr || ! readTruncated (*value, "x", x) || ! readTruncated (*value, "y", y)
            || ! readTruncated (*value, "w", w) || ! readTruncated (*value, "h", h))
            continue;

        // A size over twice the atlas is dropped rather than clipped. Since x and w each fit in an
        // int, x + w below cannot overflow int64.
        if (w <= 0 || h <= 0 || w > 2 * atlasWidth || h > 2 * atlasHeight)
            continue;

        // Only what lies inside the atlas can be drawn from.
        const auto left = juce::jmax<juce::int64> (x, 0), top = juce::jmax<juce::int64> (y, 0);
        const auto right = juce::jmin (x + w, atlasWidth), bottom = juce::jmin (y + h, atlasHeight);
        if (right > left && bottom > top)
            overrides[button.name] = { (int) left, (int) top, (int) (right - left), (int) (bottom - top) };
    }
    return overrides;
}

std::map<juce::String, juce::Rectangle<int>> GlowLayout::load()
{
    return readOverrides (readBoundedJsonFile (getFile()));
}
} // namespace Lanternmoth

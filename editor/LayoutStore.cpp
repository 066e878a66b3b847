/*
 * Keeps the named rectangles in registration order, with a name-to-position map for lookups, and
 * lays the user's JSON over them. load reads the file that getFile finds and passes the parsed
 * value to applyOverrides. applyOverrides replaces a rectangle only when all four of its numbers
 * pass the checks below. It walks the entries already added, so an override for a name added after
 * load is never applied.
 */
#include "editor/LayoutStore.h"

#include "editor/BoundedJsonFile.h"
#include "services/UserFolders.h"

#include <cmath>
#include <limits>

namespace Lanternmoth
{
namespace
{
// Positions and sizes beyond this are typing mistakes, not layouts.
constexpr float maxCoordinate = 100000.0f;

// A member as float; NaN when it is not a finite float.
float readCoordinate (const juce::DynamicObject& object, const char* name)
{
    // A value outside float range becomes NaN here, so the cast below never overflows to infinity.
    const auto value = readJsonNumber (object.getProperty (name));
    if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
        return std::numeric_limits<float>::quiet_NaN();
    return (float) value;
}
} // namespace

LayoutStore::LayoutStore (const juce::String& newFileName, float width, float height)
    : fileName (newFileName)
    , canvasWidth (width)
    , canvasHeight (height)
{
}

void LayoutStore::setFileName (const juce::String& newFileName) { fileName = newFileName; }

void LayoutStore::add (const juce::String& name, juce::Component* component, juce::Rectangle<float> defaultRect)
{
    // entries only grows, so a stored position stays valid. A later duplicate still gets its own
    // entry, which applyOverrides updates too but getRect never reaches.
    index.emplace (name, (int) entries.size()); // keeps an earlier registration
    entries.push_back ({ name, component, defaultRect });
}

juce::Rectangle<float> LayoutStore::getRect (const juce::String& name) const
{
    const auto found = index.find (name);
    return found != index.end() ? entries[(size_t) found->second].rect : juce::Rectangle<float>();
}

juce::File LayoutStore::getFile() const
{
    const auto folder = getEditorUserFolder();
    if (folder == juce::File() || fileName.isEmpty())
        return {};
    return folder.getChildFile (fileName);
}

void LayoutStore::load() { applyOverrides (readBoundedJsonFile (getFile())); }

void LayoutStore::applyOverrides (const juce::var& json)
{
    const auto* root = json.getDynamicObject();
    if (root == nullptr)
        return;

    for (auto& entry : entries)
    {
        if (entry.name.isEmpty())
            continue;
        const auto* value = root->getProperty (juce::Identifier (entry.name)).getDynamicObject();
        if (value == nullptr)
            continue;

        const auto x = readCoordinate (*value, "x");
        const auto y = readCoordinate (*value, "y");
        const auto w = readCoordinate (*value, "w");
        const auto h = readCoordinate (*value, "h");

        // NaN fails every comparison: each test is written to pass only for
        // a usable value.
        const bool usable = std::abs (x) <= maxCoordinate && std::abs (y) <= maxCoordinate && w <= maxCoordinate
                            && h <= maxCoordinate && w <= 2.0f * canvasWidth && h <= 2.0f * canvasHeight;
        // For an 1800 x 2400 canvas, w may reach 3600 and h 4800. x and y may be negative, which
        // puts the rectangle partly off the canvas. A zero or negative size keeps the old
        // rectangle.
        if (usable && w > 0.0f && h > 0.0f)
            entry.rect = { x, y, w, h };
    }
}

juce::File getEditorUserFolder()
{
    const auto folder = getRoamingAppDataFolder();
    if (folder == juce::File())
        return {};
    // The result of createDirectory is ignored, so the folder is returned even when creating it
    // failed.
    if (! folder.isDirectory())
        (void) folder.createDirectory();
    return folder;
}
} // namespace Lanternmoth

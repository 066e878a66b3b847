#pragma once

// Named rectangles in the design units of one canvas, each with the component
// placed there, and the user's JSON file that may move or resize any of them
// ("layout.json" and the like in the editor's user folder). The files are
// only read, never written.

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>
#include <vector>

namespace Lanternmoth
{
class LayoutStore
{
public:
    struct Entry
    {
        juce::String name;
        juce::Component* component = nullptr; // not owned; may be an invisible anchor
        juce::Rectangle<float> rect;          // design units
    };

    // An override rectangle wider or taller than twice the canvas is refused.
    LayoutStore (const juce::String& fileName, float canvasWidth, float canvasHeight);

    void setFileName (const juce::String& newFileName);
    const juce::String& getFileName() const noexcept { return fileName; }

    // Appends an entry; the first entry registered under a name wins lookups.
    void add (const juce::String& name, juce::Component* component, juce::Rectangle<float> defaultRect);

    // The first entry's rectangle under that name; (0, 0, 0, 0) for none.
    juce::Rectangle<float> getRect (const juce::String& name) const;

    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    // The override file in the editor's user folder (created when missing);
    // an empty file when there is no user folder.
    juce::File getFile() const;

    // Applies the overrides of getFile(). A missing, oversized, deep or
    // malformed file changes nothing; a bad entry is ignored on its own.
    void load();

    // The same from already parsed JSON (an object of name -> {x, y, w, h}).
    void applyOverrides (const juce::var& json);

private:
    std::vector<Entry> entries;
    std::unordered_map<juce::String, int> index;
    juce::String fileName;
    float canvasWidth, canvasHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayoutStore)
};

// The folder of the editor's own files ("gui-prefs.json" and the layout
// overrides): roaming application data + "Lanternmoth Audio/Lanternmoth",
// created when missing; an empty file when there is no such folder.
juce::File getEditorUserFolder();
} // namespace Lanternmoth

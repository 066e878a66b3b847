#pragma once

// Shared by the preset tests: a processor in a temporary HOME, a listing of
// a folder tree with contents, and ways to run an import to its end and to
// make a folder read-only even for root.

#include "engine/LanternmothAudioProcessor.h"
#include "presets/ImportJob.h"
#include "tests/support/RawZip.h"
#include "tests/support/ScopedReadOnlyFolders.h"
#include "tests/support/TempHome.h"
#include "tests/support/UnprivilegedUser.h"
#include "tests/support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace Lanternmoth::Testing
{
inline const char* const validPresetText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                           "<Lanternmoth>\r\n  <PARAM id=\"inputGain\" value=\"-6.0\"/>\r\n"
                                           "</Lanternmoth>\r\n";

// A valid preset whose text tells it apart from others.
inline juce::String presetText (float inputGain, const juce::String& comment = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Lanternmoth>\r\n  <PARAM id=\"inputGain\" value=\""
           + juce::String (inputGain) + "\"/>\r\n"
           + (comment.isEmpty() ? juce::String() : "  <!--" + comment + "-->\r\n") + "</Lanternmoth>\r\n";
}

// A valid preset of exactly the given size in bytes.
inline juce::String paddedPreset (int size)
{
    const juce::String head ("<Lanternmoth><PARAM id=\"inputGain\" value=\"-6\"/><!--");
    const juce::String tail ("--></Lanternmoth>");
    return head + juce::String::repeatedString ("x", size - head.length() - tail.length()) + tail;
}

// Every file, folder and link below a folder (hidden ones included), with
// each file's bytes and each link's target: two listings are equal exactly
// when nothing below the folder changed.
inline std::map<juce::String, std::string> listTree (const juce::File& folder)
{
    std::map<juce::String, std::string> listing;
    for (const auto& f :
         folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        const auto path = f.getRelativePathFrom (folder);
        if (f.isSymbolicLink())
            listing[path] = "link:" + f.getNativeLinkedTarget().toStdString();
        else if (f.isDirectory())
            listing[path] = "folder";
        else
        {
            juce::MemoryBlock data;
            f.loadFileAsData (data);
            listing[path] = "file:" + data.toString().toStdString();
        }
    }
    return listing;
}

// A processor in a temporary HOME, with the working folder inside it too;
// preset files may be laid out before it is made, since its preset manager
// scans on construction.
class PresetLibraryTest : public ::testing::Test
{
protected:
    juce::File root() const { return home.getConfigFolder().getChildFile ("Lanternmoth Audio/Lanternmoth"); }

    // A folder for import sources, beside (not inside) the preset root.
    juce::File sources() const
    {
        const auto folder = home.getHome().getChildFile ("sources");
        folder.createDirectory();
        return folder;
    }

    juce::File writeFile (const juce::File& file, const juce::String& text) const
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    juce::File writePreset (const juce::String& relativePath, const juce::String& text = validPresetText) const
    {
        return writeFile (root().getChildFile (relativePath), text);
    }

    PresetManager& makeProcessor()
    {
        processor = std::make_unique<LanternmothAudioProcessor>();
        return processor->presetManager;
    }

    PresetManager& manager() const { return processor->presetManager; }

    float plain (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }
    void setPlain (const char* id, float v) const
    {
        auto& p = *processor->parameters.getParameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }

    std::vector<float> parameterSnapshot() const
    {
        std::vector<float> values;
        for (auto* p : processor->getParameters())
            values.push_back (p->getValue());
        return values;
    }

    int indexOf (const juce::String& name) const
    {
        const auto& list = manager().getPresetList();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name)
                return (int) i;
        return -1;
    }

    int indexOfUser (const juce::String& name, const juce::String& group = {}) const
    {
        const auto& list = manager().getPresetList();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].isUser == 1 && list[i].name == name && (group.isEmpty() || list[i].group == group))
                return (int) i;
        return -1;
    }

    juce::StringArray userNamesInGroup (const juce::String& group) const
    {
        juce::StringArray names;
        for (const auto& e : manager().getPresetList())
            if (e.isUser == 1 && e.group == group)
                names.add (e.name);
        names.sort (true);
        return names;
    }

    struct ImportOutcome
    {
        bool finished = false;
        bool success = false;
        juce::String group;
    };

    // Starts an import and polls it as the editor's timer would, until it
    // ends (a hang fails the test instead of blocking it).
    ImportOutcome runImport (const juce::File& source, int timeoutMs = 60000)
    {
        auto& m = manager();
        m.startImport (source);
        ImportOutcome outcome;
        const auto start = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() - start < (juce::uint32) timeoutMs)
        {
            if (m.pollImport (outcome.group, outcome.success))
            {
                outcome.finished = true;
                return outcome;
            }
            juce::Thread::sleep (2);
        }
        return outcome;
    }

    // Folders whose names begin with ".import-" in the root.
    juce::StringArray stagingFolders() const
    {
        juce::StringArray found;
        for (const auto& f : root().findChildFiles (juce::File::findDirectories, false, ".import-*"))
            found.add (f.getFileName());
        return found;
    }

    TempHome home;
    ScopedWorkingFolder workingFolder { home.getHome().getChildFile ("work") };
    std::unique_ptr<LanternmothAudioProcessor> processor;
};

inline RawZipEntry presetEntry (const std::string& name, const juce::String& text = validPresetText,
                                bool deflate = true)
{
    RawZipEntry e;
    e.name = name;
    e.data = text.toStdString();
    e.deflate = deflate;
    return e;
}
} // namespace Lanternmoth::Testing

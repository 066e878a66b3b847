/*
 * Checks PresetManager::exportPresetsToZip against the library tree that PresetLibraryTest sets
 * up. writePreset places files under the preset root, and exportPresetsToZip packs a list of them
 * into one flat archive. readArchive reopens that archive with juce::ZipFile, so entry names and
 * texts are compared as an outside reader sees them. The tests cover how entries are named and
 * which inputs are dropped, an export fed back through runImport, and refused exports that leave
 * both the home tree and an older archive as they were.
 */
#include "presets/tests/PresetTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <sys/stat.h>

namespace
{
using Lanternmoth::PresetManager;
using namespace Lanternmoth::Testing;

// Entry name -> text, as the framework's reader sees the archive.
std::map<juce::String, juce::String> readArchive (const juce::File& archive)
{
    // The map is keyed by entry name, so a duplicate name in the archive would show up as a
    // missing entry in the comparison.
    std::map<juce::String, juce::String> entries;
    juce::ZipFile zip (archive);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        // An entry whose stream cannot be opened maps to a marker text, so the comparison fails on
        // it instead of dereferencing null.
        entries[zip.getEntry (i)->filename] = in != nullptr ? in->readEntireStreamAsString()
                                                            : juce::String ("<unreadable>");
    }
    return entries;
}

using PackExport = PresetLibraryTest;

TEST_F (PackExport, EntriesAreFlatUniqueAndHoldTheFilesTexts)
{
    const auto kick = writePreset ("Kick.preset", presetText (-1.0f));
    const auto packKick = writePreset ("Packs/Drums/Kick.preset", presetText (-2.0f));
    const auto lowerKick = writePreset ("Packs/Keys/kick.preset", presetText (-3.0f));
    const auto odd1 = writePreset ("Packs/Odd/???.preset", presetText (-4.0f));
    const auto odd2 = writePreset ("Packs/Odd/**.preset", presetText (-5.0f));
    const auto dotted = writePreset ("Packs/Odd/..Kick...preset", presetText (-6.0f));
    const auto broken = writePreset ("Broken.preset", "<State/>");
    // paddedPreset(262145) is one byte over the 262144 bytes a preset read allows, so it is
    // dropped just like the broken file.
    const auto huge = writePreset ("Huge.preset", paddedPreset (262145));
    const auto target = sources().getChildFile ("Lanternmoth Presets.zip");

    // The empty File, the root folder and a missing file are mixed into the list; each must be
    // skipped without failing the export.
    ASSERT_TRUE (PresetManager::exportPresetsToZip ({ kick, packKick, lowerKick, odd1, odd2, dotted, broken, huge,
                                                      juce::File(), root(), root().getChildFile ("none.preset") },
                                                    target));

    const auto entries = readArchive (target);
    const std::map<juce::String, juce::String> expected {
        { "Kick.preset", presetText (-1.0f) },     { "Kick 2.preset", presetText (-2.0f) },
        { "kick 3.preset", presetText (-3.0f) },   { "Preset.preset", presetText (-4.0f) },
        { "Preset 2.preset", presetText (-5.0f) }, { "Kick 4.preset", presetText (-6.0f) },
    };
    EXPECT_EQ (entries, expected);
}

TEST_F (PackExport, ExportThenImportGivesTheSamePresetsBack)
{
    const auto a = writePreset ("Alpha.preset", presetText (-1.0f, "alpha"));
    const auto b = writePreset ("Packs/Drums/Beta.preset", presetText (-2.0f, "beta"));
    const auto c = writePreset ("Packs/Keys/Beta.preset", presetText (-3.0f, "second beta"));
    auto& m = makeProcessor();

    const auto target = sources().getChildFile ("Round Trip.zip");
    // On import, the archive's name without .zip becomes the pack name, which is Round Trip here.
    ASSERT_TRUE (PresetManager::exportPresetsToZip ({ a, b, c }, target));

    const auto outcome = runImport (target);
    ASSERT_TRUE (outcome.finished);
    ASSERT_TRUE (outcome.success);
    EXPECT_EQ (outcome.group, "Round Trip");
    const auto pack = root().getChildFile ("Packs/Round Trip");
    EXPECT_EQ (pack.getChildFile ("Alpha.preset").loadFileAsString(), a.loadFileAsString());
    EXPECT_EQ (pack.getChildFile ("Beta.preset").loadFileAsString(), b.loadFileAsString());
    // Both Betas were flattened to Beta and Beta 2 on export, and they come back under those names
    // with their own texts.
    EXPECT_EQ (pack.getChildFile ("Beta 2.preset").loadFileAsString(), c.loadFileAsString());
    EXPECT_EQ (userNamesInGroup ("Round Trip"), juce::StringArray ({ "Alpha", "Beta", "Beta 2" }));

    // Every exported preset loads.
    for (auto* name : { "Alpha", "Beta", "Beta 2" })
        EXPECT_TRUE (m.loadPresetAt (indexOfUser (name, "Round Trip"))) << name;
}

TEST_F (PackExport, AFailedExportLeavesAnExistingPackUntouched)
{
    const auto preset = writePreset ("Alpha.preset", paddedPreset (200000));
    const auto broken = writePreset ("Broken.preset", "not a preset");
    const auto target = writeFile (sources().getChildFile ("Existing.zip"), "the user's old pack");
    const auto before = listTree (home.getHome());

    // Every refused export below must leave target holding its old text. The cases are an empty
    // list, a list with no valid preset, a file size limit far below the archive, a read-only
    // folder, a folder as the target, and a target whose parent folder is missing.
    EXPECT_FALSE (PresetManager::exportPresetsToZip ({}, target));
    EXPECT_FALSE (PresetManager::exportPresetsToZip ({ broken }, target)) << "nothing exportable";
    {
        ScopedFileSizeLimit limit (64); // the archive compresses to a few hundred bytes
        EXPECT_FALSE (PresetManager::exportPresetsToZip ({ preset }, target)) << "the disk fills up";
    }
    {
        ScopedReadOnlyFolders locked ({ sources() }, home.getHome());
        EXPECT_FALSE (PresetManager::exportPresetsToZip ({ preset }, target)) << "the folder is read-only";
    }
    EXPECT_FALSE (PresetManager::exportPresetsToZip ({ preset }, sources())) << "the target is a folder";
    EXPECT_FALSE (PresetManager::exportPresetsToZip ({ preset }, sources().getChildFile ("missing/pack.zip")));
    // One snapshot of the whole home tree shows that no attempt left a temporary file or touched
    // the old archive.
    EXPECT_TRUE (listTree (home.getHome()) == before);

    // With nothing in the way, the old archive is replaced by one that holds only Alpha.
    ASSERT_TRUE (PresetManager::exportPresetsToZip ({ preset }, target));
    EXPECT_EQ (readArchive (target).size(), 1u);
}
} // namespace

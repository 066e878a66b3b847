/*
 * Tests the import of presets into the library root through runImport, which starts an import,
 * waits for it, and reports whether it finished, whether it succeeded and which group it
 * installed. The hostileArchives table pairs crafted zip layouts with the number of presets each
 * must install; the layouts are built by writeZip from RawZipEntry descriptions or given as raw
 * bytes. One test runs every case and compares the home tree before and after: a refused case must
 * leave it untouched, and an accepted one may add files only under root/Packs. Further tests cover
 * single files, folders, pack layouts, size and count limits, special files, a failed finishImport
 * and isSafePathSegment.
 */
#include "presets/PresetImport.h"
#include "presets/tests/PresetTestSupport.h"

#include <functional>

#include <sys/stat.h>

namespace
{
using Lanternmoth::PresetManager;
using namespace Lanternmoth::Testing;

// Each entry gets presetText of minus its index, so the contents differ; for example, the third
// entry holds presetText(-2).
std::vector<RawZipEntry> oneEachOf (std::initializer_list<const char*> names)
{
    std::vector<RawZipEntry> entries;
    for (auto* name : names)
        entries.push_back (presetEntry (name, presetText ((float) -(int) entries.size())));
    return entries;
}

std::string repeated (const char* piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// An archive of one preset padded with a stored filler entry to exactly the
// given size.
std::vector<RawZipEntry> archiveOfSize (size_t size)
{
    // The filler entry starts empty, so the first buildZip measures everything except its data,
    // and the filler then makes up the rest. A request of 16777216 therefore yields an archive of
    // exactly 16 MiB. size must not be smaller than that overhead.
    std::vector<RawZipEntry> entries { presetEntry ("kick.preset"), RawZipEntry {} };
    entries[1].name = "filler.bin";
    const auto overhead = buildZip (entries).size();
    entries[1].data.assign (size - overhead, 'f');
    return entries;
}

// One preset plus textEntries one-byte notes, so the entry count is textEntries + 1; for example,
// 1024 gives 1025 entries.
std::vector<RawZipEntry> presetAndTextEntries (int textEntries)
{
    std::vector<RawZipEntry> entries { presetEntry ("kick.preset") };
    for (int i = 0; i < textEntries; ++i)
    {
        RawZipEntry e;
        e.name = "notes/" + std::to_string (i) + ".txt";
        e.data = "n";
        entries.push_back (e);
    }
    return entries;
}

std::vector<RawZipEntry> manyPresets (int count)
{
    std::vector<RawZipEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back (presetEntry ("p" + std::to_string (i) + ".preset"));
    return entries;
}

// Sets the raw bytes, the method number and the declared uncompressed size directly, for entries
// whose bytes must disagree with their header.
RawZipEntry withRaw (const char* name, const std::string& raw, juce::uint16 method, juce::int64 declared)
{
    RawZipEntry e;
    e.name = name;
    e.rawData = raw;
    e.method = method;
    e.declaredSize = declared;
    return e;
}

// validPresetText as a std::string, for the helpers that take raw bytes.
const std::string validText = juce::String (validPresetText).toStdString();

// Entries that point at the data of entry 0 instead of data of their own.
std::vector<RawZipEntry> sharingData (int entries, bool slow)
{
    // Only entry 0 has data of its own. The others are named p1, p2 and so on and point at that
    // data through sharesDataOf, so n entries reuse one block.
    std::vector<RawZipEntry> all { slow ? slowPresetEntry ("p0.preset", validText, 1 << 20)
                                        : presetEntry ("p0.preset") };
    for (int i = 1; i < entries; ++i)
    {
        RawZipEntry e;
        e.name = "p" + std::to_string (i) + ".preset";
        e.sharesDataOf = 0;
        all.push_back (e);
    }
    return all;
}

// rawBytes, when set, is written as the archive in place of entries, which may then be null. A
// presetsInstalled of 0 means the case must be refused.
struct ArchiveCase
{
    const char* what;
    std::function<std::vector<RawZipEntry>()> entries;
    int presetsInstalled; // 0: refused
    const char* fileName = "archive.zip";
    std::function<std::string()> rawBytes = nullptr; // instead of entries
};

std::vector<ArchiveCase> hostileArchives()
{
    // The euro sign is three bytes in UTF-8, so euroName(n) is 3n + 7 bytes long. 86 signs give
    // 265 bytes, over 255, and 82 give 253, within it; both names stay under 128 characters.
    const juce::String euro = juce::CharPointer_UTF8 ("\xe2\x82\xac");
    const auto euroName = [euro] (int n) { return (juce::String::repeatedString (euro, n) + ".preset").toStdString(); };

    // Rows with 0 must be refused without changing anything; the rows from "1024 entries" on sit
    // at or just inside a limit and must install their count. Names escaping the root through ..,
    // absolute paths, drive letters or network paths are refused whether written with slashes or
    // backslashes. Backslashes inside an otherwise valid pack layout are accepted.
    return {
        { "parent segment", [] { return oneEachOf ({ "../escape.preset" }); }, 0 },
        { "parent segment after Packs", [] { return oneEachOf ({ "Packs/../escape.preset" }); }, 0 },
        { "deeper parent segments", [] { return oneEachOf ({ "a/../../../escape.preset" }); }, 0 },
        { "absolute path", [] { return oneEachOf ({ "/tmp/lanternmoth-escape.preset" }); }, 0 },
        { "backslash parent", [] { return oneEachOf ({ "..\\escape.preset" }); }, 0 },
        { "backslash absolute", [] { return oneEachOf ({ "\\escape.preset" }); }, 0 },
        { "drive letter", [] { return oneEachOf ({ "C:\\escape.preset" }); }, 0 },
        { "network path", [] { return oneEachOf ({ "\\\\server\\share\\escape.preset" }); }, 0 },
        { "Packs backslash parent", [] { return oneEachOf ({ "Packs\\..\\escape.preset" }); }, 0 },
        { "empty segment", [] { return oneEachOf ({ "a//b.preset" }); }, 0 },
        { "dot segment", [] { return oneEachOf ({ "./b.preset" }); }, 0 },
        { "dot segment inside", [] { return oneEachOf ({ "a/./b.preset" }); }, 0 },
        { "segment with a trailing dot", [] { return oneEachOf ({ "pack./b.preset" }); }, 0 },
        { "leading blank", [] { return oneEachOf ({ " lead.preset" }); }, 0 },
        { "hidden file", [] { return oneEachOf ({ ".hidden.preset" }); }, 0 },
        { "resource fork", [] { return oneEachOf ({ "__MACOSX/._kick.preset" }); }, 0 },
        { "129 characters", [] { return oneEachOf ({ (repeated ("x", 122) + ".preset").c_str() }); }, 0 },
        { "over 255 bytes", [euroName] { return std::vector<RawZipEntry> { presetEntry (euroName (86)) }; }, 0 },
        { "bell character", [] { return oneEachOf ({ "bell\x07.preset" }); }, 0 },
        { "tab character", [] { return oneEachOf ({ "tab\t.preset" }); }, 0 },
        { "delete character", [] { return oneEachOf ({ "del\x7f.preset" }); }, 0 },
        { "line break", [] { return oneEachOf ({ "line\nbreak.preset" }); }, 0 },
        { "escape in a pack name", [] { return oneEachOf ({ "Packs/Dr\x1bums/kick.preset" }); }, 0 },
        { "duplicates differing in case",
          [] {
              // Names that are equal apart from case count as duplicates, extension included.
              return oneEachOf ({ "Kick.preset", "kick.PRESET" });
          },
          0 },
        { "same file in two folders",
          [] {
              // A flat archive drops folders, so a/x and b/x would both arrive as x.
              return oneEachOf ({ "a/x.preset", "b/x.preset" });
          },
          0 },
        { "packs differing in case",
          [] {
              // The layout root matches regardless of case (PACKS is accepted further down), so
              // these two packs differ only in case.
              return oneEachOf ({ "Packs/Drums/a.preset", "packs/drums/b.preset" });
          },
          0 },
        { "mixed layouts",
          [] {
              // A pack layout and a loose file at the top may not be mixed in one archive.
              return oneEachOf ({ "Packs/Drums/kick.preset", "extra.preset" });
          },
          0 },
        { "pack layout too deep", [] { return oneEachOf ({ "Packs/Drums/deep/kick.preset" }); }, 0 },
        { "Packs without a pack", [] { return oneEachOf ({ "Packs/kick.preset" }); }, 0 },
        { "tilde as a pack", [] { return oneEachOf ({ "Packs/~/kick.preset" }); }, 0 },
        { "tilde in front of a pack", [] { return oneEachOf ({ "Packs/~Kit/kick.preset" }); }, 0 },
        { "tilde as a folder", [] { return oneEachOf ({ "~/kick.preset" }); }, 0 },
        { "tilde in front of a file", [] { return oneEachOf ({ "~kick.preset" }); }, 0 },
        { "one tilde entry in a flat zip",
          [] {
              // One bad entry refuses the whole archive, including the valid ones.
              return oneEachOf ({ "a.preset", "~b.preset", "c.preset" });
          },
          0 },
        { "a flat zip named with a tilde", [] { return oneEachOf ({ "kick.preset" }); }, 0, "~Kit.zip" },
        { "a flat zip named only a tilde", [] { return oneEachOf ({ "kick.preset" }); }, 0, "~.zip" },
        { "two entries sharing one data", [] { return sharingData (2, false); }, 0 },
        { "1024 entries sharing one slow data", [] { return sharingData (1024, true); }, 0 },
        { "data running into the next entry",
          []
          {
              auto entries = oneEachOf ({ "a.preset", "b.preset" });
              entries[0].deflate = false;
              // The stored entry declares 8 more compressed bytes than it has, so its data would
              // run into the next entry's header.
              entries[0].declaredCompressed = (juce::int64) entries[0].data.size() + 8;
              return entries;
          },
          0 },
        { "data running into the directory",
          []
          {
              auto e = presetEntry ("kick.preset", validPresetText, false);
              e.data += "\r\n";
              // Stored with two bytes appended, and declared 4 bytes longer than that, so its data
              // would reach into the central directory.
              e.declaredCompressed = (juce::int64) e.data.size() + 4;
              return std::vector<RawZipEntry> { e };
          },
          0 },
        { "1025 entries", [] { return presetAndTextEntries (1024); }, 0 },
        { "16 MiB plus one byte", [] { return archiveOfSize (16777217); }, 0 },
        { "declared size over the limit",
          []
          {
              auto e = presetEntry ("kick.preset");
              // The header claims one byte over 262144 while the text itself is small, so the
              // declared size alone must refuse it.
              e.declaredSize = 262145;
              return std::vector<RawZipEntry> { e };
          },
          0 },
        { "declared small, stored data over the limit",
          []
          {
              auto e = presetEntry ("kick.preset", paddedPreset (300000), false);
              // The stored text is 300000 bytes while the header claims 1000, so only a read that
              // counts real bytes catches it. The deflated row below checks the same after
              // inflating.
              e.declaredSize = 1000;
              return std::vector<RawZipEntry> { e };
          },
          0 },
        { "declared small, deflated data over the limit",
          []
          {
              auto e = presetEntry ("kick.preset", paddedPreset (300000), true);
              e.declaredSize = 1000;
              return std::vector<RawZipEntry> { e };
          },
          0 },
        { "compressed size cut short",
          []
          {
              auto e = presetEntry ("kick.preset", validPresetText, false);
              // A declared compressed size of half the data, so the read stops in the middle of
              // the text.
              e.declaredCompressed = (juce::int64) e.data.size() / 2;
              return std::vector<RawZipEntry> { e };
          },
          0 },
        { "compressed size past the end",
          []
          {
              auto e = presetEntry ("kick.preset", validPresetText, false);
              // A declared compressed size far past the end of the file.
              e.declaredCompressed = 0x7fffffff;
              return std::vector<RawZipEntry> { e };
          },
          0 },
        { "corrupt deflate",
          [] { return std::vector<RawZipEntry> { withRaw ("kick.preset", std::string (64, '\xff'), 8, 100) }; }, 0 },
        { "truncated deflate",
          []
          {
              const auto packed = deflateRaw (validText);
              // Half of the deflate stream, declared with the full text's length, so inflation
              // ends early.
              return std::vector<RawZipEntry> { withRaw ("kick.preset", packed.substr (0, packed.size() / 2), 8,
                                                         (juce::int64) validText.size()) };
          },
          0 },
        { "deflate with flipped bits",
          []
          {
              auto packed = deflateRaw (validText);
              // Every seventh byte from index 2 is XORed with one mask, which corrupts the stream
              // but keeps its length.
              for (size_t i = 2; i < packed.size(); i += 7)
                  packed[i] = (char) (packed[i] ^ 0x5a);
              return std::vector<RawZipEntry> { withRaw ("kick.preset", packed, 8, (juce::int64) validText.size()) };
          },
          0 },
        { "encrypted entry",
          []
          {
              auto e = presetEntry ("kick.preset", validPresetText, false);
              // Bit 0 of the general-purpose flags marks the entry as encrypted, though its data
              // is plain text.
              e.flags |= 0x0001;
              return std::vector<RawZipEntry> { e };
          },
          0 },
        { "strongly encrypted entry",
          []
          {
              auto e = presetEntry ("kick.preset", validPresetText, true);
              e.flags |= 0x0041;
              return std::vector<RawZipEntry> { e };
          },
          0 },
        { "symbolic link entry",
          []
          {
              auto e = presetEntry ("kick.preset", validPresetText, false);
              // External attributes mark the entry as a symbolic link, even though its data is a
              // valid preset.
              e.externalAttributes = 0xA1FF0000u;
              return std::vector<RawZipEntry> { e };
          },
          0 },
        { "unknown compression method",
          [] {
              // Valid text under a method number the import does not read is refused.
              return std::vector<RawZipEntry> { withRaw ("kick.preset", validText, 12,
                                                         (juce::int64) validText.size()) };
          },
          0 },
        { "not a preset inside", [] { return std::vector<RawZipEntry> { presetEntry ("bad.preset", "<State/>") }; },
          0 },
        { "a preset over the limit",
          [] { return std::vector<RawZipEntry> { presetEntry ("big.preset", paddedPreset (262145)) }; }, 0 },
        { "no preset at all",
          []
          {
              RawZipEntry e;
              // An archive with no .preset entry at all installs nothing and fails.
              e.name = "readme.txt";
              e.data = "hello";
              return std::vector<RawZipEntry> { e };
          },
          0 },
        { "empty zip", [] { return std::vector<RawZipEntry> {}; }, 0 },
        { "a valid zip under another extension", [] { return oneEachOf ({ "kick.preset" }); }, 0, "archive.zap" },
        { "not a zip", nullptr, 0, "archive.zip", [] { return std::string ("PK\x03\x04 but nothing more of a zip"); } },
        { "zero bytes", nullptr, 0, "archive.zip", [] { return std::string(); } },

        { "1024 entries", [] { return presetAndTextEntries (1023); }, 1 },
        { "1024 presets", [] { return manyPresets (1024); }, 1024 },
        { "exactly 16 MiB", [] { return archiveOfSize (16777216); }, 1 },
        { "a preset of exactly 262144 bytes",
          [] { return std::vector<RawZipEntry> { presetEntry ("big.preset", paddedPreset (262144)) }; }, 1 },
        { "declared small, real text within the limit",
          []
          {
              auto e = presetEntry ("kick.preset");
              // A declared size below the real text does not refuse the entry on its own when the
              // real text is within the limit.
              e.declaredSize = 10;
              return std::vector<RawZipEntry> { e };
          },
          1 },
        { "128 characters", [] { return oneEachOf ({ (repeated ("x", 121) + ".preset").c_str() }); }, 1 },
        { "253 bytes", [euroName] { return std::vector<RawZipEntry> { presetEntry (euroName (82)) }; }, 1 },
        { "pack layout with backslashes", [] { return oneEachOf ({ "Packs\\Drums\\kick.preset" }); }, 1 },
        { "tildes inside names", [] { return oneEachOf ({ "Packs/Kit~2/a~b.preset" }); }, 1 },
        { "pack layout in a zip named with a tilde", [] { return oneEachOf ({ "Packs/Kit/a.preset" }); }, 1,
          "~Kit.zip" },
        { "slow but separate data",
          [] { return std::vector<RawZipEntry> { slowPresetEntry ("slow.preset", validText, 1 << 20) }; }, 1 },
        { "folder entries and a readme beside a pack",
          []
          {
              // The layout root matches in any case (PACKS here). Folder entries and a readme
              // beside the packs are ignored, so two presets install.
              auto entries = oneEachOf ({ "Packs/Drums/kick.preset", "PACKS/Keys/pad.preset" });
              for (auto* name : { "Packs/", "Packs/Drums/", "readme.txt" })
              {
                  RawZipEntry e;
                  e.name = name;
                  entries.push_back (e);
              }
              return entries;
          },
          2 },
    };
}

using PresetImport = PresetLibraryTest;

TEST_F (PresetImport, HostileArchivesAreRefusedOrImportedWithoutWritingOutsideTheRoot)
{
    makeProcessor();
    // An absolute entry name would resolve to this path, so the file must be absent before the run
    // and is checked after every case.
    const juce::File absoluteEscape ("/tmp/lanternmoth-escape.preset");
    ASSERT_FALSE (absoluteEscape.exists());
    // The home-relative root path, which prefixes the keys of listTree(home) used below.
    const auto rootPath = root().getRelativePathFrom (home.getHome());

    int n = 0;
    for (const auto& c : hostileArchives())
    {
        SCOPED_TRACE (c.what);
        // Each case gets its own folder, so odd archive names never collide. The folder is deleted
        // after the second snapshot, which keeps the next case's first snapshot clean.
        const auto folder = sources().getChildFile ("case-" + juce::String (++n));
        const juce::File archive (folder.getFullPathName() + "/" + c.fileName); // a name is never interpreted here
        folder.createDirectory();
        if (c.rawBytes != nullptr)
        {
            const auto bytes = c.rawBytes();
            archive.replaceWithData (bytes.data(), bytes.size());
        }
        else
        {
            writeZip (archive, c.entries());
        }

        // Snapshots are taken only around the import, so writing the archive does not count as a
        // change.
        const auto before = listTree (home.getHome());
        const auto outcome = runImport (archive);
        ASSERT_TRUE (outcome.finished) << "the import ended";
        const auto after = listTree (home.getHome());
        EXPECT_TRUE (stagingFolders().isEmpty());
        EXPECT_FALSE (absoluteEscape.exists());
        folder.deleteRecursively();

        // A refused case must report failure with no group and leave the whole home tree as it
        // was.
        if (c.presetsInstalled == 0)
        {
            EXPECT_FALSE (outcome.success);
            EXPECT_TRUE (outcome.group.isEmpty());
            EXPECT_TRUE (after == before) << "a refused import leaves everything as it was";
            continue;
        }

        EXPECT_TRUE (outcome.success);
        // An accepted case may not alter anything that existed before, and may add paths only at
        // or under root/Packs; new .preset files are counted against the row.
        for (const auto& [path, what] : before)
        {
            const auto it = after.find (path);
            EXPECT_TRUE (it != after.end() && it->second == what) << path;
        }
        int installed = 0;
        for (const auto& [path, what] : after)
            if (before.count (path) == 0)
            {
                EXPECT_TRUE (path == rootPath + "/Packs" || path.startsWith (rootPath + "/Packs/")) << path;
                if (path.endsWithIgnoreCase (".preset"))
                    ++installed;
            }
        EXPECT_EQ (installed, c.presetsInstalled);
        // The reported group must actually list presets.
        EXPECT_FALSE (userNamesInGroup (outcome.group).isEmpty());
    }
}

TEST_F (PresetImport, AnArchiveWhoseEntriesShareOneSlowDataIsRefusedBeforeInflatingAny)
{
    // As reported: 16 MiB, 1024 entries, every one pointing at the same
    // deflate data that takes a good part of a second to inflate. Without
    // the check the job would work for minutes.
    makeProcessor();
    const auto archive = writeZip (sources().getChildFile ("crafted.zip"), entriesSharingOneSlowData (validText));
    // The archive sits within 64 KiB under the import size limit, so only the shared-data check
    // can refuse it.
    ASSERT_LE (archive.getSize(), Lanternmoth::maxImportArchiveBytes);
    ASSERT_GT (archive.getSize(), Lanternmoth::maxImportArchiveBytes - 65536);

    const auto before = listTree (home.getHome());
    // runImport is given 20000 ms here; the job must give up before inflating the shared data over
    // and over.
    const auto outcome = runImport (archive, 20000);
    ASSERT_TRUE (outcome.finished) << "refused without working through the entries";
    EXPECT_FALSE (outcome.success);
    EXPECT_TRUE (listTree (home.getHome()) == before);
    EXPECT_TRUE (stagingFolders().isEmpty());
}

TEST_F (PresetImport, ASinglePresetGoesToTheRootUnderAFreeName)
{
    // Warm and Warm 2 already exist, so the import must pick Warm 3.
    writePreset ("Warm.preset", presetText (-1.0f));
    writePreset ("Warm 2.preset", presetText (-2.0f));
    auto& m = makeProcessor();
    // Any CRLF pairs in presetText become LF in the source, yet the installed file is compared
    // with presetText itself.
    const auto source = writeFile (sources().getChildFile ("Warm.preset"), presetText (-3.0f).replace ("\r\n", "\n"));

    const auto outcome = runImport (source);
    ASSERT_TRUE (outcome.finished);
    EXPECT_TRUE (outcome.success);
    // A single file joins the root group User Presets, not a pack.
    EXPECT_EQ (outcome.group, "User Presets");
    EXPECT_EQ (root().getChildFile ("Warm 3.preset").loadFileAsString(), presetText (-3.0f));
    EXPECT_EQ (root().getChildFile ("Warm.preset").loadFileAsString(), presetText (-1.0f));
    EXPECT_GE (indexOf ("Warm 3"), 0);
    EXPECT_TRUE (source.existsAsFile()) << "the source is only read";
    EXPECT_TRUE (stagingFolders().isEmpty());
    EXPECT_EQ (m.getCurrentIndex(), -1) << "nothing is loaded";
}

TEST_F (PresetImport, AFolderBecomesOnePackNamedAfterIt)
{
    // The existing pack Drum Kit forces the new one to Drum Kit 2, and the old pack keeps its own
    // preset.
    writePreset ("Packs/Drum Kit/old.preset");
    makeProcessor();
    const auto folder = sources().getChildFile ("Drum Kit");
    // The extension matches in any case. The file in deeper/ and the readme are left out, so
    // exactly three presets install.
    for (auto* name : { "kick.preset", "snare.PRESET", "hat.preset" })
        writeFile (folder.getChildFile (name), validPresetText);
    writeFile (folder.getChildFile ("deeper/tom.preset"), validPresetText);
    writeFile (folder.getChildFile ("readme.txt"), "hello");

    const auto outcome = runImport (folder);
    ASSERT_TRUE (outcome.finished);
    EXPECT_TRUE (outcome.success);
    EXPECT_EQ (outcome.group, "Drum Kit 2");
    EXPECT_EQ (userNamesInGroup ("Drum Kit 2"), juce::StringArray ({ "hat", "kick", "snare" }));
    EXPECT_FALSE (root().getChildFile ("Packs/Drum Kit 2/readme.txt").exists());
    EXPECT_EQ (userNamesInGroup ("Drum Kit"), juce::StringArray ({ "old" }));

    // A name that is empty once made legal becomes "Imported".
    const auto odd = sources().getChildFile ("???");
    writeFile (odd.getChildFile ("a.preset"), validPresetText);
    const auto second = runImport (odd);
    EXPECT_TRUE (second.success);
    EXPECT_EQ (second.group, "Imported");
}

TEST_F (PresetImport, OneBadFileABadNameOrNoPresetFailsTheWholeImport)
{
    makeProcessor();
    const auto folder = sources().getChildFile ("Mixed");
    for (auto* name : { "a.preset", "b.preset", "c.preset" })
        writeFile (folder.getChildFile (name), validPresetText);
    // One malformed preset among three valid ones fails the whole folder.
    writeFile (folder.getChildFile ("d.preset"), "<Lanternmoth><PARAM/>");
    const auto empty = sources().getChildFile ("Empty");
    writeFile (empty.getChildFile ("notes.txt"), "no presets");
    const auto hidden = sources().getChildFile ("Hidden");
    writeFile (hidden.getChildFile ("a.preset"), validPresetText);
    writeFile (hidden.getChildFile (".b.preset"), validPresetText);
    // A folder name holding a control character.
    const auto control = sources().getChildFile (juce::String ("Con") + juce::String::charToString (0x01) + "trol");
    writeFile (control.getChildFile ("a.preset"), validPresetText);

    // Names the file layer would read something into. (Built by hand: the
    // framework's getChildFile would read the "~" itself.)
    const auto inSources = [this] (const char* name) { return juce::File (sources().getFullPathName() + "/" + name); };
    const auto tildeFolder = inSources ("~Kit");
    writeFile (tildeFolder.getChildFile ("a.preset"), validPresetText);
    const auto tildeOnly = inSources ("~");
    writeFile (tildeOnly.getChildFile ("a.preset"), validPresetText);
    // The name Kit itself is fine; it is the ~b.preset inside, made by hand, that must fail it.
    const auto tildeEntry = sources().getChildFile ("Kit");
    writeFile (tildeEntry.getChildFile ("a.preset"), validPresetText);
    writeFile (juce::File (tildeEntry.getFullPathName() + "/~b.preset"), validPresetText);
    const auto tildePreset = writeFile (inSources ("~Lead.preset"), validPresetText);

    // Every source, including a missing path and an empty File, must end, fail and leave the home
    // tree untouched.
    for (const auto& source : { folder, empty, hidden, control, tildeFolder, tildeOnly, tildeEntry, tildePreset,
                                sources().getChildFile ("missing"), juce::File() })
    {
        const auto before = listTree (home.getHome());
        const auto outcome = runImport (source);
        ASSERT_TRUE (outcome.finished) << source.getFullPathName();
        EXPECT_FALSE (outcome.success) << source.getFullPathName();
        EXPECT_TRUE (listTree (home.getHome()) == before) << source.getFullPathName();
    }
}

TEST_F (PresetImport, AFolderWithFifosDevicesAndOutsideLinksImportsOnlyItsRegularFiles)
{
    makeProcessor();
    const auto folder = sources().getChildFile ("Odd Kit");
    writeFile (folder.getChildFile ("kick.preset"), presetText (-1.0f));
    writeFile (folder.getChildFile ("sub/real.preset"), presetText (-2.0f));
    // inside.preset links to a regular file within the folder and arrives as a copy. sub/ itself
    // is not searched, so real.preset only comes in through that link.
    ASSERT_TRUE (
        folder.getChildFile ("sub/real.preset").createSymbolicLink (folder.getChildFile ("inside.preset"), true));
    // The FIFO, the device links, the links to an outside file and folder, and the dangling link
    // must all be skipped without blocking the job.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.preset").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.preset"), true));
    ASSERT_TRUE (juce::File ("/dev/tty").createSymbolicLink (folder.getChildFile ("tty.preset"), true));
    const auto secret = writeFile (home.getHome().getChildFile ("secret/outside.preset"), presetText (-3.0f));
    ASSERT_TRUE (secret.createSymbolicLink (folder.getChildFile ("outside.preset"), true));
    ASSERT_TRUE (secret.getParentDirectory().createSymbolicLink (folder.getChildFile ("linked folder.preset"), true));
    ASSERT_TRUE (sources().getChildFile ("nowhere").createSymbolicLink (folder.getChildFile ("dangling.preset"), true));

    const auto outcome = runImport (folder);
    ASSERT_TRUE (outcome.finished) << "never hangs";
    EXPECT_TRUE (outcome.success);
    // Only the top-level regular file and the link to a regular file inside the folder are
    // installed.
    EXPECT_EQ (userNamesInGroup ("Odd Kit"), juce::StringArray ({ "inside", "kick" }));
    EXPECT_EQ (root().getChildFile ("Packs/Odd Kit/inside.preset").loadFileAsString(), presetText (-2.0f));
    EXPECT_FALSE (root().getChildFile ("Packs/Odd Kit/inside.preset").isSymbolicLink()) << "a copy, not a link";

    // Only special files: nothing to import, and no hang either.
    const auto specials = sources().getChildFile ("Specials");
    // A folder whose only candidate is a FIFO has nothing to import, so the import fails.
    specials.createDirectory();
    ASSERT_EQ (::mkfifo (specials.getChildFile ("pipe.preset").getFullPathName().toRawUTF8(), 0644), 0);
    const auto none = runImport (specials);
    ASSERT_TRUE (none.finished);
    EXPECT_FALSE (none.success);

    // Special files as the source itself.
    const auto fifoZip = sources().getChildFile ("pipe.zip");
    ASSERT_EQ (::mkfifo (fifoZip.getFullPathName().toRawUTF8(), 0644), 0);
    // A FIFO preset, a FIFO named as a zip, and a link to /dev/zero used as the source itself must
    // each fail instead of blocking or reading without end.
    for (const auto& source : { specials.getChildFile ("pipe.preset"), fifoZip, folder.getChildFile ("zero.preset") })
    {
        const auto result = runImport (source);
        ASSERT_TRUE (result.finished) << source.getFullPathName();
        EXPECT_FALSE (result.success) << source.getFullPathName();
    }
}

TEST_F (PresetImport, PackLayoutInstallsEachPackUnderAUniqueName)
{
    // Drums already exists, so the archive's Drums becomes Drums 2. User Presets collides with the
    // root group's name and becomes User Presets 2.
    writePreset ("Packs/Drums/old.preset");
    auto& m = makeProcessor();
    const auto archive = writeZip (sources().getChildFile ("bundle.zip"),
                                   oneEachOf ({ "Packs/Drums/kick.preset", "Packs/Keys/pad.preset",
                                                "Packs/User Presets/mine.preset", "Packs/Drums/snare.preset" }));
    const auto outcome = runImport (archive);
    ASSERT_TRUE (outcome.finished);
    ASSERT_TRUE (outcome.success);
    // outcome.group names the first pack in the archive, while the packs are listed in archive
    // order, which leaves User Presets 2 last.
    EXPECT_EQ (outcome.group, "Drums 2") << "the first pack";
    EXPECT_EQ (userNamesInGroup ("Drums 2"), juce::StringArray ({ "kick", "snare" }));
    EXPECT_EQ (userNamesInGroup ("Keys"), juce::StringArray ({ "pad" }));
    EXPECT_EQ (userNamesInGroup ("User Presets 2"), juce::StringArray ({ "mine" }));
    EXPECT_EQ (userNamesInGroup ("Drums"), juce::StringArray ({ "old" }));
    EXPECT_EQ (m.getGroupNames().back(), "User Presets 2");

    // A flat archive becomes one pack named after it.
    const auto flat = writeZip (sources().getChildFile ("Flat Pack.zip"), oneEachOf ({ "a/x.preset", "y.preset" }));
    const auto second = runImport (flat);
    ASSERT_TRUE (second.success);
    EXPECT_EQ (second.group, "Flat Pack");
    EXPECT_EQ (userNamesInGroup ("Flat Pack"), juce::StringArray ({ "x", "y" }));
}

TEST_F (PresetImport, TheTotalOfOneImportIsLimitedTo16MiB)
{
    makeProcessor();
    // Each entry is one full 262144-byte preset. 64 of them total exactly 16777216 bytes, which is
    // 16 MiB, and 65 total 17039360 bytes, over it.
    const auto fill = [] (int count)
    {
        std::vector<RawZipEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back (presetEntry ("p" + std::to_string (i) + ".preset", paddedPreset (262144)));
        return entries;
    };

    const auto over = writeZip (sources().getChildFile ("over.zip"), fill (65));
    const auto before = listTree (root());
    const auto refused = runImport (over);
    ASSERT_TRUE (refused.finished);
    EXPECT_FALSE (refused.success);
    // Only root is snapshotted: the refused import must not have written any of its 65 presets.
    EXPECT_TRUE (listTree (root()) == before);

    const auto exact = writeZip (sources().getChildFile ("exact.zip"), fill (64));
    const auto accepted = runImport (exact);
    ASSERT_TRUE (accepted.finished);
    EXPECT_TRUE (accepted.success);
    // The archive at exactly the limit is accepted, and its pack is named after exact.zip.
    EXPECT_EQ (userNamesInGroup ("exact").size(), 64);
}

TEST_F (PresetImport, AFolderOfMoreThan1024PresetsFailsBeforeWritingAny)
{
    makeProcessor();
    const auto folder = sources().getChildFile ("Huge");
    folder.createDirectory();
    // 1025 presets is one over the count limit; the snapshot shows that not even the first one was
    // written.
    for (int i = 0; i < 1025; ++i)
        folder.getChildFile ("p" + juce::String (i) + ".preset").replaceWithText (validPresetText);

    const auto before = listTree (root());
    const auto outcome = runImport (folder);
    ASSERT_TRUE (outcome.finished);
    EXPECT_FALSE (outcome.success);
    EXPECT_TRUE (listTree (root()) == before);
}

TEST_F (PresetImport, AFailedFinishLeavesNoPartialPackAndNoPacksFolder)
{
    auto& m = makeProcessor();
    ASSERT_FALSE (root().getChildFile ("Packs").exists());

    // A staged result whose second pack is missing: the first one moved is
    // taken back again.
    const auto staged = root().getChildFile (".import-0123456789abcdef0123456789abcdef");
    writeFile (staged.getChildFile ("Drums/kick.preset"), validPresetText);
    Lanternmoth::ImportResult result;
    result.folder = staged;
    result.name = "bundle";
    result.ok = true;
    result.packNames = { "Drums", "Keys" };

    juce::String group = "unchanged";
    // finishImport fails on the missing Keys, clears group, and undoes Drums together with the
    // Packs folder it created.
    EXPECT_FALSE (m.finishImport (result, group));
    EXPECT_TRUE (group.isEmpty());
    EXPECT_FALSE (root().getChildFile ("Packs").exists()) << "the Packs folder it created goes again";
    EXPECT_EQ (userNamesInGroup ("Drums").size(), 0);

    // A result not marked ok is refused outright.
    result.ok = false;
    EXPECT_FALSE (m.finishImport (result, group));
}

TEST_F (PresetImport, SafePathSegments)
{
    using Lanternmoth::isSafePathSegment;
    // Accepted: ordinary names, inner blanks, single inner dots and non-ASCII letters.
    for (auto* good : { "kick.preset", "Drums", "a b", "x.y.preset", "Ünïcødé" })
        EXPECT_TRUE (isSafePathSegment (juce::CharPointer_UTF8 (good))) << good;
    // Refused: empty names, leading or trailing blanks or dots, double dots, separators, colons,
    // question marks, control and delete characters, and the . and .. segments.
    for (auto* bad : { "", " a", "a ", ".a", "a.", "a..b", "a/b", "a\\b", "a:b", "a?b", "a\x01", "a\x7f", "..", "." })
        EXPECT_FALSE (isSafePathSegment (bad)) << bad;
}
} // namespace

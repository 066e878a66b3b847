// The verdicts of this build's own test set-up: a CTest of its own runs one
// of the unit tests CTest discovered here, exactly as the suite runs it, and
// its verdict is read. A test is skipped only when its program's exit says
// so; a run that fails at exit (as LeakSanitizer fails a run that leaked,
// after every test has passed or skipped) fails, whatever it printed. And
// the list of tests CTest discovers at a run's start is whole for every run,
// also for runs that start together in a freshly built tree.

#include "tests/support/RequiredDisplay.h"
#include "tests/support/TestProgramExit.h"
#include "tests/support/TestProgramRun.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <future>
#include <string>
#include <vector>

namespace
{
using Lanternmoth::Testing::TestProgramRun;

// Without a display, this one skips and the other passes.
const char* const skippingTest = "DialLookAndFeel.AlertBoxIsACreamCardWithAnUmberFrame";
const char* const passingTest = "DialLookAndFeel.ConstructorSetsThePaletteColours";

struct Verdict
{
    int testsRun = 0;
    juce::String verdict; // "Passed", "Skipped", "Failed", ...
    TestProgramRun run;
};

// CTest's line for a test: "1/1 Test #12: Suite.Name ......***Skipped   0.05 sec".
Verdict ctestVerdict (const std::string& test, bool failAtExit)
{
    // CTest's own records go to a folder of this run, not the build's.
    const auto folder = juce::File::createTempFile ("ctest");
    EXPECT_TRUE (folder.createDirectory());
    folder.getChildFile ("CTestTestfile.cmake")
        .replaceWithText ("include(\"" + juce::String (LANTERNMOTH_BUILD_DIR) + "/CTestTestfile.cmake\")\n");

    // No display: the skipping test skips rather than fails.
    const juce::String requireVariable (Lanternmoth::Testing::requireDisplayVariable);
    const juce::String failVariable (Lanternmoth::Testing::failAtExitVariable);
    auto environment = TestProgramRun::environmentWithout (
        [&] (const juce::String& key)
        {
            return key == "DISPLAY" || key.startsWith ("CTEST_RESOURCE_GROUP") || key == requireVariable
                   || key == failVariable;
        });
    if (failAtExit)
        environment.push_back (failVariable.toStdString() + "=1");

    Verdict v;
    v.run = TestProgramRun::runCommand ({ LANTERNMOTH_CTEST, "--test-dir", folder.getFullPathName().toStdString(), "-R",
                                          "^" + test + "$", "--output-on-failure" },
                                        std::move (environment));
    folder.deleteRecursively();

    juce::StringArray lines;
    lines.addLines (v.run.output);
    for (const auto& line : lines)
        if (line.contains (" Test #") && line.contains (juce::String (test)))
        {
            ++v.testsRun;
            v.verdict = line.fromFirstOccurrenceOf (juce::String (test), false, false)
                            .trimCharactersAtStart (" .*")
                            .upToFirstOccurrenceOf (" ", false, false);
        }
    return v;
}
} // namespace

TEST (TestVerdicts, ASkipStandsOnlyWithACleanExitAndAFailingExitFailsTheTest)
{
    struct Case
    {
        const char* test;
        bool failAtExit;
        const char* verdict;
    };
    const Case cases[] = {
        { skippingTest, false, "Skipped" },
        { skippingTest, true, "Failed" },
        { passingTest, false, "Passed" },
        { passingTest, true, "Failed" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.test) + (c.failAtExit ? ", failing at exit" : ", clean exit"));
        const auto v = ctestVerdict (c.test, c.failAtExit);
        ASSERT_TRUE (v.run.started) << "cannot start " << LANTERNMOTH_CTEST;
        ASSERT_EQ (v.testsRun, 1) << "CTest ran no such test:\n" << v.run.quotedOutput();
        EXPECT_EQ (v.verdict, juce::String (c.verdict)) << v.run.quotedOutput();
    }
}

TEST (TestVerdicts, RunsStartedTogetherInAFreshlyBuiltTreeEachListEveryTest)
{
    // What the unit test program holds: its own list, one test per indented line.
    const auto listed = TestProgramRun::runCommand (
        { LANTERNMOTH_UNIT_TESTS, "--gtest_list_tests" },
        TestProgramRun::environmentWithout ([] (const juce::String&) { return false; }));
    ASSERT_TRUE (listed.started && listed.exitCode == 0) << listed.quotedOutput();
    juce::StringArray lines;
    lines.addLines (listed.output);
    int expected = 0;
    for (const auto& line : lines)
        expected += line.startsWith ("  ") ? 1 : 0;
    ASSERT_GT (expected, 100);

    // The build's own discovery of the unit tests, writing its list into a
    // folder of this test's: the build's include file with the list's path
    // moved there.
    const juce::File build (LANTERNMOTH_BUILD_DIR);
    const auto include = build.getChildFile ("LanternmothTests[1]_include.cmake").loadFileAsString();
    const auto list = build.getChildFile ("LanternmothTests[1]_tests.cmake").getFullPathName();
    ASSERT_TRUE (include.contains (list)) << "the build's include file names no list at " << list;
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto scratchList = folder.getChildFile ("LanternmothTests[1]_tests.cmake");
    folder.getChildFile ("discovery.cmake").replaceWithText (include.replace (list, scratchList.getFullPathName()));
    folder.getChildFile ("CTestTestfile.cmake")
        .replaceWithText ("include(\"" + folder.getFullPathName() + "/discovery.cmake\")\n");

    const auto listTests = [&folder]
    {
        return TestProgramRun::runCommand (
            { LANTERNMOTH_CTEST, "-N", "--test-dir", folder.getFullPathName().toStdString() },
            TestProgramRun::environmentWithout ([] (const juce::String&) { return false; }));
    };
    const auto total = "Total Tests: " + juce::String (expected);
    // What a run printed besides the tests it listed.
    const auto besidesTheList = [] (const TestProgramRun& r)
    {
        juce::StringArray printedLines, printed;
        printedLines.addLines (r.output);
        for (const auto& line : printedLines)
            if (! line.trimStart().startsWith ("Test #"))
                printed.add (line);
        return printed.joinIntoString ("\n");
    };

    // Three runs at once, each finding no list yet: each lists every test.
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        scratchList.deleteFile();
        std::vector<std::future<TestProgramRun>> runs;
        for (int i = 0; i < 3; ++i)
            runs.push_back (std::async (std::launch::async, listTests));
        for (auto& run : runs)
        {
            const auto r = run.get();
            ASSERT_TRUE (r.started);
            EXPECT_EQ (r.exitCode, 0) << besidesTheList (r);
            EXPECT_TRUE (r.output.contains (total)) << "not " << total << ":\n" << besidesTheList (r);
        }
    }

    // What they left lists every test for the next run.
    const auto next = listTests();
    EXPECT_TRUE (next.output.contains (total)) << besidesTheList (next);
    folder.deleteRecursively();
}

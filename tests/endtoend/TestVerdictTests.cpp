// The verdicts of this build's own test set-up: a CTest of its own runs one
// of the unit tests CTest discovered here, exactly as the suite runs it, and
// its verdict is read. A test is skipped only when its program's exit says
// so; a run that fails at exit (as LeakSanitizer fails a run that leaked,
// after every test has passed or skipped) fails, whatever it printed.

#include "tests/support/RequiredDisplay.h"
#include "tests/support/TestProgramExit.h"
#include "tests/support/TestProgramRun.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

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

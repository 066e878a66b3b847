// The test programs run as a newcomer may run them: without an X display.
// The tests that open windows end as skipped with the reason, or as failed
// where a display is promised (scripts/ctest-on-displays.sh), never in a
// crash; the others still run. The suites chosen reach each shared way of
// opening a window (the editor harness, the overlay and settings hosts, an
// alert window, the host window of the end-to-end tests).

#include "tests/support/RequiredDisplay.h"
#include "tests/support/TestProgramExit.h"
#include "tests/support/TestProgramRun.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
struct Run : Lanternmoth::Testing::TestProgramRun
{
    int count (const juce::String& text) const
    {
        int n = 0;
        for (int at = output.indexOf (text); at >= 0; at = output.indexOf (at + 1, text))
            ++n;
        return n;
    }

    // The number in the summary's "[  SKIPPED ] 3 tests, listed below:".
    int summaryCount (const juce::String& tag) const
    {
        for (int at = output.indexOf (tag); at >= 0; at = output.indexOf (at + 1, tag))
        {
            const auto rest = output.substring (at + tag.length());
            if (juce::CharacterFunctions::isDigit (rest[0]))
                return rest.getIntValue();
        }
        return 0;
    }
};

// Runs a test program with a gtest filter, without DISPLAY and without the
// display CTest hands out, and with a display promised or not.
Run runWithoutDisplay (const std::string& program, const std::string& filter, bool displayPromised)
{
    const juce::String requireVariable (Lanternmoth::Testing::requireDisplayVariable);
    auto variables = Lanternmoth::Testing::TestProgramRun::environmentWithout (
        [&requireVariable] (const juce::String& key)
        { return key == "DISPLAY" || key.startsWith ("CTEST_RESOURCE_GROUP") || key == requireVariable; });
    if (displayPromised)
        variables.push_back (requireVariable.toStdString() + "=1");

    Run run { Lanternmoth::Testing::TestProgramRun::run (program, filter, std::move (variables)) };
    if (! run.started)
        ADD_FAILURE() << "cannot start or lost " << program;
    return run;
}

struct Case
{
    const char* name;
    std::string program;
    std::string filter;
    bool someNeedNoDisplay; // and so still run and pass
};

std::vector<Case> cases()
{
    return {
        { "UnitTests", LANTERNMOTH_UNIT_TESTS,
          "DialLookAndFeel.*:EditorControls.*:PresetFlows.*:SettingsOverlaysTest.*", true },
        // This program itself, on its tests that open the bundle's editor.
        { "EndToEndTests", "/proc/self/exe", "EditorEndToEnd.*:CrashOfferEndToEnd.*", false },
    };
}

std::string caseName (const ::testing::TestParamInfo<Case>& c) { return c.param.name; }
// Test logs name a case rather than dumping its bytes.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class WithoutDisplay : public ::testing::TestWithParam<Case>
{
};

const char* const reason = "needs an X display: DISPLAY is not set";
} // namespace

TEST_P (WithoutDisplay, TheWindowTestsAreSkippedWithTheReasonAndNothingCrashes)
{
    const auto& c = GetParam();
    const auto run = runWithoutDisplay (c.program, c.filter, false);
    ASSERT_TRUE (run.exitedNormally) << "the test program crashed:\n" << run.quotedOutput();
    EXPECT_TRUE (run.sanitizerReport().isEmpty()) << run.sanitizerReport() << "\n" << run.quotedOutput();
    // A run whose every test skipped says so in its exit status, as CTest reads it.
    EXPECT_EQ (run.exitCode, c.someNeedNoDisplay ? 0 : Lanternmoth::Testing::skippedRunExitCode) << run.quotedOutput();

    const int skipped = run.summaryCount ("[  SKIPPED ] ");
    EXPECT_GT (skipped, 0) << run.quotedOutput();
    EXPECT_EQ (run.count (reason), skipped) << "every skip says why:\n" << run.quotedOutput();
    EXPECT_EQ (run.count ("[  FAILED  ]"), 0) << run.quotedOutput();
    if (c.someNeedNoDisplay)
    {
        EXPECT_GT (run.count ("[       OK ]"), 0) << "the tests that need no display still run:\n"
                                                  << run.quotedOutput();
    }
}

TEST_P (WithoutDisplay, WhereADisplayIsPromisedTheWindowTestsFailWithTheReasonInsteadOfSkipping)
{
    const auto& c = GetParam();
    const auto skippedRun = runWithoutDisplay (c.program, c.filter, false);
    const auto run = runWithoutDisplay (c.program, c.filter, true);
    ASSERT_TRUE (run.exitedNormally) << "the test program crashed:\n" << run.quotedOutput();
    EXPECT_TRUE (run.sanitizerReport().isEmpty())
        << "the failures must be the tests' own: " << run.sanitizerReport() << "\n"
        << run.quotedOutput();
    EXPECT_EQ (run.exitCode, 1) << run.quotedOutput();

    EXPECT_EQ (run.count ("[  SKIPPED ]"), 0) << run.quotedOutput();
    const int failed = run.summaryCount ("[  FAILED  ] ");
    EXPECT_EQ (failed, skippedRun.summaryCount ("[  SKIPPED ] ")) << run.quotedOutput();
    EXPECT_GT (failed, 0) << run.quotedOutput();
    EXPECT_EQ (run.count (reason), failed) << run.quotedOutput();
}

INSTANTIATE_TEST_SUITE_P (Programs, WithoutDisplay, ::testing::ValuesIn (cases()), caseName);

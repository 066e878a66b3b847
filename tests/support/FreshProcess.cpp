/*
 * Reruns the current test in a new run of the test program, with the marker variable set to the
 * test's name, so the child runs the body while the parent only checks the child's result.
 */
#include "tests/support/FreshProcess.h"

#include "tests/support/TestProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace Lanternmoth::Testing
{
namespace
{
const char* const markerVariable = "LANTERNMOTH_TEST_FRESH_PROCESS";

std::string currentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test joined by a dot; empty outside a running test.
    return info != nullptr ? std::string (info->test_suite_name()) + "." + info->name() : std::string();
}
} // namespace

bool isFreshProcessRun()
{
    const char* marker = std::getenv (markerVariable);
    // Matching the name, not just the variable's presence, makes only the named test count as the
    // fresh run.
    return marker != nullptr && currentTestName() == marker;
}

void expectPassInFreshProcess (const std::vector<std::pair<juce::String, juce::String>>& environment)
{
    const auto name = currentTestName();
    const std::string program = "/proc/self/exe"; // this very program, wherever the working folder is now

    // The parent's environment, less what is set anew.
    auto variables = TestProgramRun::environmentWithout (
        [&environment] (const juce::String& key)
        {
            // The marker and each overridden key are dropped, so every variable appears once in
            // the child's environment.
            return key == markerVariable
                   || std::any_of (environment.begin(), environment.end(),
                                   [&key] (const auto& variable) { return variable.first == key; });
        });
    variables.push_back (std::string (markerVariable) + "=" + name);
    for (const auto& [key, value] : environment)
        variables.push_back (key.toStdString() + "=" + value.toStdString());

    const auto run = TestProgramRun::run (program, name, std::move (variables));
    ASSERT_TRUE (run.started) << "cannot start " << program;
    EXPECT_TRUE (run.sanitizerReport().isEmpty()) << "in a fresh process: " << run.sanitizerReport() << "\n"
                                                  << run.quotedOutput();
    // The pass line must report exactly one passed test, so a child that ran no test fails.
    EXPECT_TRUE (run.exitedNormally && run.exitCode == 0 && run.output.contains ("[  PASSED  ] 1 test"))
        << "in a fresh process:\n"
        << run.quotedOutput();
}
} // namespace Lanternmoth::Testing

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

namespace Lanternmoth::Testing
{
// A run of a test program on a gtest filter, as another test starts it: how
// it ended and everything it printed (both streams, in order).
struct TestProgramRun
{
    bool started = false; // spawned and waited for
    bool exitedNormally = false;
    int exitCode = -1;
    juce::String output;

    // The output as a failure message may show it, each line marked as the
    // child's. (Its skip lines make no skip of the test that shows them: only
    // a test program's exit status does, tests/support/TestProgramExit.h.)
    juce::String quotedOutput() const;

    // The first line of a sanitizer's report in the output, or nothing. A
    // sanitizer ends the child with the same code as a failing test, so an
    // expected failure is no proof that none reported.
    juce::String sanitizerReport() const;

    // Runs the program with exactly this environment ("NAME=value" entries).
    static TestProgramRun run (const std::string& program, const std::string& filter,
                               std::vector<std::string> environment);

    // Runs any program: arguments[0] is its path.
    static TestProgramRun runCommand (std::vector<std::string> arguments, std::vector<std::string> environment);

    // This process's environment, less the variables `drop` says yes to.
    static std::vector<std::string> environmentWithout (const std::function<bool (const juce::String& name)>& drop);
};
} // namespace Lanternmoth::Testing

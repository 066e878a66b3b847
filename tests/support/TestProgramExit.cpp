/*
 * Maps RUN_ALL_TESTS()'s result to main's status and, when the fail-at-exit variable is exactly
 * "1", registers an atexit handler that ends the process with status 1 after main returns.
 */
#include "tests/support/TestProgramExit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Lanternmoth::Testing
{
int testProgramExitCode (int allTestsResult)
{
    const auto& run = *::testing::UnitTest::GetInstance();
    // A run that only listed its tests counts zero here, so it gets neither the planted failure
    // nor the skip code.
    const int ran = run.successful_test_count() + run.failed_test_count() + run.skipped_test_count();

    // Not for a run that only listed its tests (CTest's test discovery).
    const char* failAtExit = std::getenv (failAtExitVariable);
    if (ran > 0 && failAtExit != nullptr && std::string (failAtExit) == "1")
        std::atexit (
            []
            {
                std::fprintf (stderr, "%s=1: this run fails at exit\n", failAtExitVariable);
                // std::_Exit ends the process without running later handlers or flushing streams,
                // so the message is flushed by hand first.
                std::fflush (stderr);
                std::_Exit (1);
            });

    // E.g. three tests ran, all skipped, result 0: ran equals skipped, so the skip code is
    // returned; one failure makes allTestsResult nonzero and it passes through.
    if (allTestsResult == 0 && ran > 0 && run.skipped_test_count() == ran)
        return skippedRunExitCode;
    return allTestsResult;
}
} // namespace Lanternmoth::Testing

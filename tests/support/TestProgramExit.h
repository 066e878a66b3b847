#pragma once

namespace Lanternmoth::Testing
{
// How a test program's run ends, as CTest reads it. A program that skipped
// every test it ran, and failed none, exits with skippedRunExitCode (the
// tests' SKIP_RETURN_CODE, cmake/Tests.cmake); CTest reports it skipped.
// Nothing else makes a skip: a run that a sanitizer (or anything else) ends
// with a failing status at exit fails, whatever its tests said before.
inline constexpr int skippedRunExitCode = LANTERNMOTH_TEST_SKIP_CODE;

// Set to 1, a run that ran tests ends with status 1 at exit, after main has
// returned: as LeakSanitizer ends a run that leaked. For the tests of this
// set-up; only the test programs know it.
inline constexpr const char* failAtExitVariable = "LANTERNMOTH_TEST_FAIL_AT_EXIT";

// main's status for RUN_ALL_TESTS()'s result; plants the failure at exit
// when failAtExitVariable asks for it.
int testProgramExitCode (int allTestsResult);
} // namespace Lanternmoth::Testing

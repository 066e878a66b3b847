#include "tests/support/FreshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Lanternmoth::Testing
{
namespace
{
const char* const markerVariable = "LANTERNMOTH_TEST_FRESH_PROCESS";

std::string currentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info != nullptr ? std::string (info->test_suite_name()) + "." + info->name() : std::string();
}
} // namespace

bool isFreshProcessRun()
{
    const char* marker = std::getenv (markerVariable);
    return marker != nullptr && currentTestName() == marker;
}

void expectPassInFreshProcess (const std::vector<std::pair<juce::String, juce::String>>& environment)
{
    const auto name = currentTestName();
    const std::string program = "/proc/self/exe"; // this very program, wherever the working folder is now
    const auto output = juce::File::createTempFile (".log");

    // The parent's environment, less what is set anew.
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        const auto key = entry.upToFirstOccurrenceOf ("=", false, false);
        const bool setAnew = std::any_of (environment.begin(), environment.end(),
                                          [&key] (const auto& variable) { return variable.first == key; });
        if (key != markerVariable && ! setAnew)
            variables.emplace_back (*e);
    }
    variables.push_back (std::string (markerVariable) + "=" + name);
    for (const auto& [key, value] : environment)
        variables.push_back (key.toStdString() + "=" + value.toStdString());

    std::vector<std::string> arguments { program, "--gtest_filter=" + name };
    std::vector<char*> argv, envp;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& v : variables)
        envp.push_back (v.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto outputPath = output.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    pid_t child = -1;
    const int spawned = ::posix_spawn (&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ASSERT_EQ (spawned, 0) << "cannot start " << program;

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    const auto log = output.loadFileAsString();
    output.deleteFile();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0 && log.contains ("[  PASSED  ] 1 test"))
        << "in a fresh process:\n"
        << log;
}
} // namespace Lanternmoth::Testing

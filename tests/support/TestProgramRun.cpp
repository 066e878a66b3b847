/*
 * Spawns a test program, or any command, with an explicit environment, and sends its standard
 * output and error into one temporary log file. It waits for the child, then records how it ended
 * and everything it printed. quotedOutput and sanitizerReport read that captured text, and
 * environmentWithout builds an environment from this process's own to pass in.
 */
#include "tests/support/TestProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Lanternmoth::Testing
{
TestProgramRun TestProgramRun::run (const std::string& program, const std::string& filter,
                                    std::vector<std::string> environment)
{
    return runCommand ({ program, "--gtest_filter=" + filter }, std::move (environment));
}

TestProgramRun TestProgramRun::runCommand (std::vector<std::string> arguments, std::vector<std::string> environment)
{
    // argv and envp point into the strings of the by-value parameters, which outlive the spawn.
    std::vector<char*> argv, envp;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& v : environment)
        envp.push_back (v.data());
    envp.push_back (nullptr);

    const juce::TemporaryFile log (".log");
    const auto logPath = log.getFile().getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Descriptor 1 is opened on the log, and dup2 then makes 2 a copy of it, so both streams share
    // one file offset and keep their relative order.
    posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    TestProgramRun result;
    pid_t child = -1;
    // argv[0] is used as a path; posix_spawn does not search PATH.
    const int spawned = ::posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    int status = 0;
    // If spawning or waiting fails, the result keeps started false, exitCode -1 and empty output.
    if (spawned != 0 || ::waitpid (child, &status, 0) != child)
        return result;

    result.started = true;
    result.exitedNormally = WIFEXITED (status);
    // A child ended by a signal has no exit status, so -1 stands in for it.
    result.exitCode = result.exitedNormally ? WEXITSTATUS (status) : -1;
    // The log is read while `log` still exists, since the TemporaryFile removes its file when
    // destroyed.
    result.output = log.getFile().loadFileAsString();
    return result;
}

juce::String TestProgramRun::quotedOutput() const
{
    juce::StringArray lines;
    lines.addLines (output);
    juce::String quoted;
    for (const auto& line : lines)
        quoted << "  | " << line << "\n";
    return quoted;
}

juce::String TestProgramRun::sanitizerReport() const
{
    // The patterns are tried in this order, so an AddressSanitizer report wins over a "runtime
    // error:" line even when that line comes earlier in the output.
    for (const auto* start :
         { "ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer" })
        if (const int at = output.indexOf (start); at >= 0)
        {
            // Backs up to the start of the line holding the match, so any prefix before the
            // pattern on that line is returned with it.
            const int lineStart = output.substring (0, at).lastIndexOfChar ('\n') + 1;
            return output.substring (lineStart).upToFirstOccurrenceOf ("\n", false, false);
        }
    return {};
}

std::vector<std::string> TestProgramRun::environmentWithout (const std::function<bool (const juce::String&)>& drop)
{
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
        if (! drop (juce::String (*e).upToFirstOccurrenceOf ("=", false, false)))
            variables.emplace_back (*e);
    return variables;
}
} // namespace Lanternmoth::Testing

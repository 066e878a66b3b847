#include "platform/ProcessInfo.h"

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/types.h>
#include <unistd.h>

namespace Lanternmoth::Platform
{
juce::int64 getCurrentProcessId() noexcept { return (juce::int64)::getpid(); }

bool isProcessAlive (juce::int64 pid) noexcept
{
    // A value that does not fit pid_t must not wrap onto some other process.
    if (pid <= 0 || pid > (juce::int64) std::numeric_limits<pid_t>::max())
        return false;
    return ::kill ((pid_t) pid, 0) == 0 || errno == EPERM;
}
} // namespace Lanternmoth::Platform

#pragma once

// The process's X error handler as a host whose toolkit ends the process on
// any X error it did not ask to ignore has it (GTK2 hosts such as Ardour):
// while one is installed, every error that reaches the process's handler,
// raised on any connection in the process (the plug-in's own included), is
// recorded where such a host would end, so a test can fail on it. The quiet
// handler the tests otherwise run with (QuietX11.h) swallows them all.

#include <mutex>
#include <string>
#include <vector>

namespace Lanternmoth::Testing
{
class HostXErrorHandler
{
public:
    // Installs the handler in place of the process's current one.
    HostXErrorHandler();

    // Puts the replaced handler back.
    ~HostXErrorHandler();

    // The errors that reached the process's handler so far, each as
    // "BadWindow (request 15, resource 0x...)".
    std::vector<std::string> getErrors() const;

    // The errors, one per line, for a failure message.
    std::string describeErrors() const;

    HostXErrorHandler (const HostXErrorHandler&) = delete;
    HostXErrorHandler& operator= (const HostXErrorHandler&) = delete;

private:
    void* previous = nullptr;
    std::vector<std::string> errors; // guarded by a lock of the handler's
};
} // namespace Lanternmoth::Testing

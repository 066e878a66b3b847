/*
 * Swaps in recordError as the process's X error handler while a HostXErrorHandler lives. It
 * collects one formatted line per error into the object's vector, through a shared pointer guarded
 * by installedLock.
 */
#include "tests/support/HostXErrorHandler.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace Lanternmoth::Testing
{
namespace
{
// The process has one handler, so one of these at a time; errors may arrive
// on any thread.
std::mutex installedLock;
std::vector<std::string>* installedErrors = nullptr; // guarded by installedLock

int recordError (Display* display, XErrorEvent* event)
{
    char name[128] {};
    XGetErrorText (display, event->error_code, name, (int) sizeof (name));
    char line[256] {};
    std::snprintf (line, sizeof (line), "%s (request %d.%d, resource 0x%lx)", name, (int) event->request_code,
                   (int) event->minor_code, (unsigned long) event->resourceid);

    const std::lock_guard<std::mutex> guard (installedLock);
    if (installedErrors != nullptr)
        installedErrors->emplace_back (line);
    // The handler only records and returns, so the process goes on after the error.
    return 0;
}
} // namespace

HostXErrorHandler::HostXErrorHandler()
{
    {
        const std::lock_guard<std::mutex> guard (installedLock);
        // Pointed at the vector before the handler goes in, so an error arriving right after
        // installation is kept.
        installedErrors = &errors;
    }
    previous = reinterpret_cast<void*> (XSetErrorHandler (recordError));
}

HostXErrorHandler::~HostXErrorHandler()
{
    XSetErrorHandler (reinterpret_cast<XErrorHandler> (previous));
    const std::lock_guard<std::mutex> guard (installedLock);
    // Cleared under the lock after the old handler is back, so a call already inside recordError
    // finishes before the vector goes.
    installedErrors = nullptr;
}

std::vector<std::string> HostXErrorHandler::getErrors() const
{
    const std::lock_guard<std::mutex> guard (installedLock);
    return errors;
}

std::string HostXErrorHandler::describeErrors() const
{
    std::string text;
    for (const auto& error : getErrors())
        text += error + "\n";
    return text.empty() ? "none" : text;
}
} // namespace Lanternmoth::Testing

/*
 * Replaces Xlib's process-wide error and I/O error handlers, once, with ones that return 0. It
 * also opens a display connection from DISPLAY, retrying every 20 ms for up to ten seconds while
 * the failure's errno says the refusal is momentary.
 */
#include "tests/support/QuietX11.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace Lanternmoth::Testing
{
namespace
{
int ignoreError (Display*, XErrorEvent*) { return 0; }
int ignoreIoError (Display*) { return 0; }
} // namespace

void installQuietX11ErrorHandler()
{
    static std::once_flag once;
    std::call_once (once,
                    []
                    {
                        XSetErrorHandler (ignoreError);
                        XSetIOErrorHandler (ignoreIoError);
                    });
}

void* openDisplayConnection()
{
    installQuietX11ErrorHandler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    for (;;)
    {
        // Cleared first, so that an errno left by earlier calls is never read as EAGAIN or
        // ECONNRESET.
        errno = 0;
        if (auto* display = XOpenDisplay (nullptr))
            return display;
        // Too busy, or starting afresh after its last client left.
        const bool momentary = errno == EAGAIN || errno == ECONNRESET;
        if (! momentary || std::chrono::steady_clock::now() > deadline)
            return nullptr;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}
} // namespace Lanternmoth::Testing

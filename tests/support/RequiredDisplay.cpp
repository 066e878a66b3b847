#include "tests/support/RequiredDisplay.h"

#include "tests/support/QuietX11.h"

#include <gtest/gtest.h>

#include <cstdlib>

// After everything else: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>

namespace Lanternmoth::Testing
{
namespace
{
std::optional<std::string> findMissingDisplayReason()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
    {
        // The framework would open ":0" instead: perhaps someone's desktop, or
        // another test run's server. A name without a colon never opens.
        ::setenv ("DISPLAY", "none", 1);
        return "DISPLAY is not set";
    }

    auto* display = XOpenDisplay (name);
    if (display == nullptr)
        return "cannot open display \"" + std::string (name) + "\"";
    XCloseDisplay (display);
    return std::nullopt;
}

bool displayPromised()
{
    const char* value = std::getenv (requireDisplayVariable);
    return value != nullptr && std::string (value) == "1";
}
} // namespace

const std::optional<std::string>& missingDisplayReason()
{
    static const auto reason = findMissingDisplayReason();
    return reason;
}

void requireDisplay()
{
    installQuietX11ErrorHandler();
    const auto& reason = missingDisplayReason();
    if (! reason.has_value())
        return;

    // Recorded as the test's result, then thrown, so that the caller (a
    // fixture's constructor, a helper) goes no further; the test framework
    // takes this exception as a result it already has.
    const auto message = "needs an X display: " + *reason + "; run under xvfb-run -a or scripts/ctest-on-displays.sh";
    if (displayPromised())
    {
        const auto failure = message + " (" + requireDisplayVariable + "=1: a missing display is a failure)";
        [&failure] { FAIL() << failure; }();
        throw ::testing::AssertionException (
            ::testing::TestPartResult (::testing::TestPartResult::kFatalFailure, __FILE__, __LINE__, failure.c_str()));
    }
    [&message] { GTEST_SKIP() << message; }();
    throw ::testing::AssertionException (
        ::testing::TestPartResult (::testing::TestPartResult::kSkip, __FILE__, __LINE__, message.c_str()));
}
} // namespace Lanternmoth::Testing

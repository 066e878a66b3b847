#pragma once

#include <optional>
#include <string>

namespace Lanternmoth::Testing
{
// Set to 1 where a display is promised (scripts/ctest-on-displays.sh): a
// missing display then fails the tests that need one instead of skipping them.
inline constexpr const char* requireDisplayVariable = "LANTERNMOTH_REQUIRE_DISPLAY";

// Why this process has no usable X display ("DISPLAY is not set", "cannot
// open display ..."), or nothing when it has one. Worked out once. The first
// call, which TestMain makes before the framework starts, also keeps the
// framework from falling back to display ":0" when DISPLAY is unset.
const std::optional<std::string>& missingDisplayReason();

// Call before a test puts a window on the display or asks the desktop for its
// screens; the framework crashes in both without a display. With none, the
// test ends here: skipped with the reason, or failed when the environment
// promises a display (requireDisplayVariable). Also quiets Xlib (QuietX11.h).
void requireDisplay();
} // namespace Lanternmoth::Testing

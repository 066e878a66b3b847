#pragma once

namespace Lanternmoth::Testing
{
// Makes X errors harmless for the rest of the process. Outside an
// application the framework installs no X error handler of its own, and
// Xlib's default one exits on the BadAtom errors that windows raise on a
// display without a window manager (Xvfb). Call before opening a window.
// Returns false when Xlib could not be found.
bool quietXErrors();
} // namespace Lanternmoth::Testing

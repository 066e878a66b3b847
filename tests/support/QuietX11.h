#pragma once

namespace Lanternmoth::Testing
{
// Outside a JUCE application nothing replaces Xlib's default error handler,
// which ends the process on the harmless errors that windows raise without a
// window manager (Xvfb). Call before opening windows; safe to call again.
void installQuietX11ErrorHandler();
} // namespace Lanternmoth::Testing

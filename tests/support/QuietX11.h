#pragma once

namespace Lanternmoth::Testing
{
// Outside a JUCE application nothing replaces Xlib's default error handler,
// which ends the process on the harmless errors that windows raise without a
// window manager (Xvfb). Call before opening windows; safe to call again.
void installQuietX11ErrorHandler();

// A connection of its own to the display (an Xlib Display*), the quiet
// handler installed first; null when there is no display. A server too busy
// to accept one more connection, or starting afresh after its last client
// left (Xvfb does), refuses it for a moment, and Xlib gives up at once: this
// asks again until a generous deadline.
void* openDisplayConnection();
} // namespace Lanternmoth::Testing

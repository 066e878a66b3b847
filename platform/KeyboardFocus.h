#pragma once

// The windowing system's keyboard focus (X11) around the plug-in's window,
// which sits inside a window of its host. A window is a native handle as the
// framework's peers give it; null stands for none. With no display every
// answer is "none" and nothing moves.

#include <juce_core/juce_core.h>

namespace Lanternmoth::Platform
{
// The window that has the keyboard now; null when none has (the screen's
// root counts as none: the keyboard falls there when the window that had it
// goes).
void* getKeyboardFocusWindow();

// True when the window is the container or lies inside it.
bool isWindowInside (void* window, void* container);

// True when the keyboard is in this window or in a window inside it.
bool isKeyboardInside (void* window);

// The host's top-level window around this one: the nearest window above it
// that the window manager knows as an application's window, else the one of
// its parents that sits on the screen's root. Null when the window itself is
// top-level or is gone, or a window on the way up went meanwhile.
void* findTopLevelAround (void* window);

// Gives the keyboard to a top-level window as a window manager does: the
// window takes it when it accepts input, and a window that asks to be told
// (WM_TAKE_FOCUS) is told, so that it can put the keyboard where it keeps it
// (toolkits such as GTK keep a window of their own for it). Nothing happens
// unless the window is on screen; true when something was done (false also
// when the window went meanwhile).
bool giveKeyboardToTopLevel (void* window);
} // namespace Lanternmoth::Platform

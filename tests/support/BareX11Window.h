#pragma once

// A plain top-level X11 window of a host's own, with no toolkit behind it: the
// parent a host hands a plug-in view, read back pixel by pixel (the view's
// embedded windows included) as the X server holds them.

#include <juce_graphics/juce_graphics.h>

namespace Lanternmoth::Testing
{
class BareX11Window
{
public:
    // Opens a connection to the display and maps a black window; isOpen()
    // tells whether that worked.
    BareX11Window (int width, int height);
    ~BareX11Window();

    bool isOpen() const noexcept { return display != nullptr && window != 0; }

    // The X window ID, as a view's attached() takes it.
    unsigned long getId() const noexcept { return window; }

    // The window's own connection (an Xlib Display*), for a host that handles
    // the window's events: only one thread may use it.
    void* getDisplay() const noexcept { return display; }

    void setSize (int width, int height);

    // Places the window's top left at this point of the screen.
    void setPosition (int screenX, int screenY);

    // The window's pixels (width x height from its top left).
    juce::Image grab (int width, int height) const;

    BareX11Window (const BareX11Window&) = delete;
    BareX11Window& operator= (const BareX11Window&) = delete;

private:
    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace Lanternmoth::Testing

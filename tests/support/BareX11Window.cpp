/*
 * Owns one Xlib connection and one simple window on it. The constructor opens both and maps the
 * window, and the destructor destroys the window and closes the connection. Each change ends in
 * XSync, so the server has applied it before the caller goes on. grab copies the window's pixels,
 * as the server holds them, into a JUCE image.
 */
#include "tests/support/BareX11Window.h"

#include "tests/support/QuietX11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Lanternmoth::Testing
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
} // namespace

BareX11Window::BareX11Window (int width, int height)
{
    auto* d = asDisplay (openDisplayConnection());
    // With no connection the object stays closed: display remains null, so isOpen is false, every
    // other method returns early, and the destructor does nothing.
    if (d == nullptr)
        return;
    display = d;
    const auto screen = DefaultScreen (d);
    window = XCreateSimpleWindow (d, RootWindow (d, screen), 0, 0, (unsigned) width, (unsigned) height, 0,
                                  BlackPixel (d, screen), BlackPixel (d, screen));
    XMapWindow (d, window);
    XSync (d, False);
}

BareX11Window::~BareX11Window()
{
    if (display == nullptr)
        return;
    if (window != 0)
        XDestroyWindow (asDisplay (display), window);
    XCloseDisplay (asDisplay (display));
}

void BareX11Window::setSize (int width, int height)
{
    if (! isOpen())
        return;
    XResizeWindow (asDisplay (display), window, (unsigned) width, (unsigned) height);
    XSync (asDisplay (display), False);
}

void BareX11Window::setPosition (int screenX, int screenY)
{
    if (! isOpen())
        return;
    XMoveWindow (asDisplay (display), window, screenX, screenY);
    XSync (asDisplay (display), False);
}

juce::Image BareX11Window::grab (int width, int height) const
{
    if (! isOpen() || width <= 0 || height <= 0)
        return {};
    auto* image = XGetImage (asDisplay (display), window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes,
                             ZPixmap);
    if (image == nullptr)
        return {};

    juce::Image result (juce::Image::RGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Each pixel value is split as red in bits 16-23, green in 8-15 and blue in 0-7, so
            // 0x336699 becomes the colour (0x33, 0x66, 0x99).
            const auto p = XGetPixel (image, x, y);
            result.setPixelAt (x, y,
                               juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                             (juce::uint8) (p & 0xff)));
        }
    XDestroyImage (image);
    return result;
}
} // namespace Lanternmoth::Testing

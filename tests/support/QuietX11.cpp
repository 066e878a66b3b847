#include "tests/support/QuietX11.h"

#include <X11/Xlib.h>

#include <mutex>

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
} // namespace Lanternmoth::Testing

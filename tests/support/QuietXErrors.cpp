#include "tests/support/QuietXErrors.h"

#include <dlfcn.h>

namespace Lanternmoth::Testing
{
namespace
{
// Xlib's handler type, without its headers: (Display*, XErrorEvent*) -> int.
using XErrorHandler = int (*) (void*, void*);
using SetErrorHandler = XErrorHandler (*) (XErrorHandler);

int ignoreXError (void*, void*)
{
    return 0;
}
} // namespace

bool quietXErrors()
{
    // The framework loads the same library at run time; the handler is
    // process-wide.
    static const bool installed = []
    {
        auto* library = ::dlopen ("libX11.so.6", RTLD_NOW);
        if (library == nullptr)
            return false;

        auto* setHandler = reinterpret_cast<SetErrorHandler> (::dlsym (library, "XSetErrorHandler"));
        if (setHandler == nullptr)
            return false;

        setHandler (ignoreXError);
        return true;
    }();
    return installed;
}
} // namespace Lanternmoth::Testing

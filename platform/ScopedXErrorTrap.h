#pragma once

// Requests about another client's window (the host's, the window manager's)
// can fail at any moment: that window may be destroyed between two requests.
// Xlib hands a failure to the process's error handler, and a host whose
// toolkit ends the process on any X error it did not ask to ignore (GTK2
// hosts do) would end. Requests made inside this trap on the plug-in's own
// connection fail quietly instead: the trap never touches the process's
// handler, which belongs to the host, but holds a hook on that connection
// only (Xlib asks a connection's extension hooks first).
//
// The trap takes the errors of its own requests and nothing else: it holds
// the connection's lock for its life (recursive for its thread), so no other
// thread's request is made inside it, and notes the next request's serial as
// it starts, as GTK's own trap does, so that an error of an earlier request
// read meanwhile still goes where it always went: to an outer trap of the
// thread when it was made inside one, else to the process's handler. It syncs
// when asked and when it ends, so that its own requests' errors come back to
// it.
//
// Header-only: the framework's own window code is built with it too. Xlib is
// looked up where it is already loaded, as the framework loads it; without
// it the trap does nothing.

#include <X11/Xlib.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace Lanternmoth::Platform
{
class ScopedXErrorTrap
{
public:
    explicit ScopedXErrorTrap (::Display* displayToUse)
    {
        const auto& x = Xlib::get();
        if (displayToUse == nullptr || ! x.loaded || ! watch (displayToUse))
            return;

        display = displayToUse;
        x.lockDisplay (display);
        firstRequest = x.nextRequest (display);
        outer = innermost();
        innermost() = this;
    }

    ~ScopedXErrorTrap()
    {
        if (display == nullptr)
            return;
        const auto& x = Xlib::get();
        x.sync (display, False);
        innermost() = outer;
        x.unlockDisplay (display);
    }

    // Whether a request made inside the trap has failed so far.
    bool hasFailed()
    {
        if (display != nullptr)
            Xlib::get().sync (display, False);
        return failures > 0;
    }

    ScopedXErrorTrap (const ScopedXErrorTrap&) = delete;
    ScopedXErrorTrap& operator= (const ScopedXErrorTrap&) = delete;

private:
    // The hook receives the protocol's raw error.
    using ErrorHook = int (*) (::Display*, void*, XExtCodes*, int*);
    using CloseHook = int (*) (::Display*, XExtCodes*);

    struct Xlib
    {
        static const Xlib& get()
        {
            static const Xlib x;
            return x;
        }

        Xlib()
        {
            auto* lib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
            if (lib == nullptr)
                return;
            sync = reinterpret_cast<int (*) (::Display*, Bool)> (dlsym (lib, "XSync"));
            addExtension = reinterpret_cast<XExtCodes* (*) (::Display*)> (dlsym (lib, "XAddExtension"));
            setError = reinterpret_cast<ErrorHook (*) (::Display*, int, ErrorHook)> (dlsym (lib, "XESetError"));
            setCloseDisplay = reinterpret_cast<CloseHook (*) (::Display*, int, CloseHook)> (
                dlsym (lib, "XESetCloseDisplay"));
            lockDisplay = reinterpret_cast<void (*) (::Display*)> (dlsym (lib, "XLockDisplay"));
            unlockDisplay = reinterpret_cast<void (*) (::Display*)> (dlsym (lib, "XUnlockDisplay"));
            nextRequest = reinterpret_cast<unsigned long (*) (::Display*)> (dlsym (lib, "XNextRequest"));
            loaded = sync != nullptr && addExtension != nullptr && setError != nullptr && setCloseDisplay != nullptr
                     && lockDisplay != nullptr && unlockDisplay != nullptr && nextRequest != nullptr;
            // Kept loaded: the library stays for as long as the framework's
            // connection does.
        }

        bool loaded = false;
        int (*sync) (::Display*, Bool) = nullptr;
        XExtCodes* (*addExtension) (::Display*) = nullptr;
        ErrorHook (*setError) (::Display*, int, ErrorHook) = nullptr;
        CloseHook (*setCloseDisplay) (::Display*, int, CloseHook) = nullptr;
        void (*lockDisplay) (::Display*) = nullptr;
        void (*unlockDisplay) (::Display*) = nullptr;
        unsigned long (*nextRequest) (::Display*) = nullptr;
    };

    // The connections that carry the hook: one extension record of our own on
    // each, dropped when the connection closes.
    static std::mutex& watchedLock()
    {
        static std::mutex lock;
        return lock;
    }

    static std::vector<::Display*>& watched()
    {
        static std::vector<::Display*> displays;
        return displays;
    }

    static bool watch (::Display* d)
    {
        const std::lock_guard<std::mutex> lock (watchedLock());
        auto& displays = watched();
        if (std::find (displays.begin(), displays.end(), d) != displays.end())
            return true;

        const auto& x = Xlib::get();
        auto* codes = x.addExtension (d);
        if (codes == nullptr)
            return false;
        x.setError (d, codes->extension, takeError);
        x.setCloseDisplay (d, codes->extension, forget);
        displays.push_back (d);
        return true;
    }

    static int forget (::Display* d, XExtCodes*)
    {
        const std::lock_guard<std::mutex> lock (watchedLock());
        auto& displays = watched();
        displays.erase (std::remove (displays.begin(), displays.end(), d), displays.end());
        return 0;
    }

    // The serial of the request an error answers. The error carries the low
    // 16 bits (bytes 2 and 3 of the protocol's error); it answers one of the
    // requests made so far, the latest such.
    static unsigned long serialOf (::Display* d, const void* rawError)
    {
        std::uint16_t low = 0;
        std::memcpy (&low, static_cast<const unsigned char*> (rawError) + 2, sizeof (low));
        const unsigned long lastMade = NextRequest (d) - 1;
        const auto back = (std::uint16_t) ((std::uint16_t) lastMade - low);
        return lastMade - back;
    }

    // True takes the error: the process's handler never sees it. Only an
    // error of a request made inside a trap of this thread's is taken, by the
    // innermost trap on the connection that was open when the request was
    // made (traps nest: an outer trap's error may be read inside an inner
    // one).
    static int takeError (::Display* d, void* rawError, XExtCodes*, int* result)
    {
        const auto serial = serialOf (d, rawError);
        for (auto* trap = innermost(); trap != nullptr; trap = trap->outer)
        {
            if (trap->display != d || serial - trap->firstRequest >= (1ul << 31))
                continue; // another connection's, or made before this trap began
            ++trap->failures;
            *result = 0;
            return True;
        }
        return False;
    }

    static ScopedXErrorTrap*& innermost()
    {
        static thread_local ScopedXErrorTrap* trap = nullptr;
        return trap;
    }

    ::Display* display = nullptr;
    ScopedXErrorTrap* outer = nullptr;
    unsigned long firstRequest = 0;
    int failures = 0;
};
} // namespace Lanternmoth::Platform

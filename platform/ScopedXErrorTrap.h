#pragma once

// Requests about another client's window (the host's, the window manager's)
// can fail at any moment: that window may be destroyed between two requests.
// Xlib hands a failure to the process's error handler, and a host whose
// toolkit ends the process on any X error it did not ask to ignore (GTK2
// hosts do) would end. Requests made inside this trap on the plug-in's own
// connection fail quietly instead: the trap never touches the process's
// handler, which belongs to the host, but holds a hook on that connection
// only (Xlib asks a connection's extension hooks first). It syncs before,
// so that errors of earlier requests still go where they always went, and
// syncs again when asked and when it ends, so that its own requests' errors
// come back to it. Only the thread that set a trap has its errors taken.
//
// Header-only: the framework's own window code is built with it too. Xlib is
// looked up where it is already loaded, as the framework loads it; without
// it the trap does nothing.

#include <X11/Xlib.h>

#include <dlfcn.h>

#include <algorithm>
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
        x.sync (display, False);
        outer = innermost();
        innermost() = this;
    }

    ~ScopedXErrorTrap()
    {
        if (display == nullptr)
            return;
        Xlib::get().sync (display, False);
        innermost() = outer;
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
    // The xError the hook receives is the protocol's raw error, unused here.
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
            loaded = sync != nullptr && addExtension != nullptr && setError != nullptr && setCloseDisplay != nullptr;
            // Kept loaded: the library stays for as long as the framework's
            // connection does.
        }

        bool loaded = false;
        int (*sync) (::Display*, Bool) = nullptr;
        XExtCodes* (*addExtension) (::Display*) = nullptr;
        ErrorHook (*setError) (::Display*, int, ErrorHook) = nullptr;
        CloseHook (*setCloseDisplay) (::Display*, int, CloseHook) = nullptr;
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

    // True takes the error: the process's handler never sees it.
    static int takeError (::Display* d, void*, XExtCodes*, int* result)
    {
        for (auto* trap = innermost(); trap != nullptr; trap = trap->outer)
        {
            if (trap->display == d)
            {
                ++trap->failures;
                *result = 0;
                return True;
            }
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
    int failures = 0;
};
} // namespace Lanternmoth::Platform

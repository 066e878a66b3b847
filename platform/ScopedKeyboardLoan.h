#pragma once

// The keyboard of a window embedded in a host's window (the plug-in's editor)
// is the host's: on Linux a key that reaches the plug-in's window never
// reaches the host. The framework's window therefore asks X for the keyboard
// only while the plug-in lends it: inside one of these loans, or while the
// lender (one function the plug-in sets) answers yes for the window, as for
// a press in an overlay that uses keys. Any other request (a click on the
// editor or beside its picture, a component that takes the focus as it
// shows, the framework's focus traversal) leaves the keyboard where it is; a
// window that already has the keyboard moves its focus among its components
// as before. Message thread only.
//
// Header-only: the framework's own window code is built with it too.

namespace Lanternmoth::Platform
{
class ScopedKeyboardLoan
{
public:
    // Asked for a window (a native handle, as the framework's peers give it)
    // with no loan in force: whether the plug-in lends its keyboard now.
    using Lender = bool (*) (void* window);

    explicit ScopedKeyboardLoan (void* windowToLend) noexcept : window (windowToLend), outer (innermost())
    {
        innermost() = this;
    }

    ~ScopedKeyboardLoan() { innermost() = outer; }

    static bool isLent (void* window)
    {
        for (auto* loan = innermost(); loan != nullptr; loan = loan->outer)
            if (loan->window == window)
                return true;
        const auto lender = lenderSlot();
        return lender != nullptr && lender (window);
    }

    static void setLender (Lender lender) noexcept { lenderSlot() = lender; }

    ScopedKeyboardLoan (const ScopedKeyboardLoan&) = delete;
    ScopedKeyboardLoan& operator= (const ScopedKeyboardLoan&) = delete;

private:
    static ScopedKeyboardLoan*& innermost() noexcept
    {
        static ScopedKeyboardLoan* loan = nullptr;
        return loan;
    }

    static Lender& lenderSlot() noexcept
    {
        static Lender lender = nullptr;
        return lender;
    }

    void* const window;
    ScopedKeyboardLoan* const outer;
};
} // namespace Lanternmoth::Platform

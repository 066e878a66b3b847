#pragma once

// A host's top-level X11 window as a GTK host has one on a desktop with a
// window manager, the parent a host hands a plug-in's view:
// - the host keeps the keyboard in a small window of its own inside the
//   top-level (GTK's focus window), so its keys go there wherever the
//   pointer is;
// - every button press inside the top-level, in a plug-in's view too, first
//   puts the keyboard back there, stamped with the press's time (the window
//   manager's click-to-focus asks, the toolkit answers), and then goes on to
//   the window it was aimed at;
// - the top-level lists WM_TAKE_FOCUS and answers it the same way, a moment
//   later, as a toolkit does once its loop gets to it;
// - asked to, it also answers each press that way a moment after passing it
//   on, as a toolkit answers the window manager's WM_TAKE_FOCUS for the click,
//   and its answer wins over whatever the plug-in asked for while handling
//   the press (a toolkit stamps it with the press's time, and X lets that win
//   when the plug-in asked within the press's millisecond).
// The host passes no keys on to a plug-in; it records the keys that reach
// it. Its events are handled on a thread of its own, over a connection of
// its own, as another program's would be.

#include "tests/support/BareX11Window.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Lanternmoth::Testing
{
class ClickToFocusHostWindow
{
public:
    // Maps the window at the screen's top left; isOpen() tells whether that
    // worked.
    ClickToFocusHostWindow (int width, int height);
    ~ClickToFocusHostWindow();

    bool isOpen() const noexcept { return display != nullptr; }

    // How long after a WM_TAKE_FOCUS the host takes the keyboard back.
    static constexpr int takeFocusAnswerDelayMs = 100;

    // The top-level window's ID, as a view's attached() takes it.
    unsigned long getId() const noexcept { return window; }

    // The window the host keeps its keyboard in.
    unsigned long getKeyboardWindowId() const noexcept { return keyboardWindow; }

    // Puts the keyboard in the host's keyboard window, as at the start of a
    // session.
    void takeKeyboard();

    // The key symbols of the key presses that reached the host.
    std::vector<unsigned long> getKeysReceived() const;

    // How many button presses the host has taken the keyboard for and let go
    // on to their windows.
    int getPressesPassedOn() const noexcept { return pressesPassedOn; }

    // Whether each press is also answered late, as above (off at first), and
    // how many presses have been answered so.
    void setAnswersPressesLate (bool answers) noexcept { answersPressesLate = answers; }
    int getLateAnswersGiven() const noexcept { return lateAnswersGiven; }

    ClickToFocusHostWindow (const ClickToFocusHostWindow&) = delete;
    ClickToFocusHostWindow& operator= (const ClickToFocusHostWindow&) = delete;

private:
    void run();

    BareX11Window topLevel;
    void* display = nullptr; // the top-level's, used by the host's thread only
    unsigned long window = 0, keyboardWindow = 0;
    unsigned long protocolsAtom = 0, takeFocusAtom = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> pressesPassedOn { 0 };
    std::atomic<bool> answersPressesLate { false };
    std::atomic<int> lateAnswersGiven { 0 };
    mutable std::mutex keysLock;
    std::vector<unsigned long> keys; // guarded by keysLock
    std::thread thread;
};
} // namespace Lanternmoth::Testing

#pragma once

// The one place through which the editor and its overlays reach the desktop:
// links and folders opened in the user's programs, message boxes, and file
// choosers. Each is a std::function with a real default, so a test can answer
// an alert or capture what would have been opened, and no code path can open
// anything without going through the filters here.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Lanternmoth
{
class DesktopBridge
{
public:
    DesktopBridge();

    // Starts the user's opener with an argument list, never a shell: what
    // reaches the program is exactly {"xdg-open", target}. True when it
    // started.
    using Launcher = std::function<bool (const juce::StringArray& arguments)>;
    Launcher launch;

    // The question or notice: shown asynchronously, attached to a component;
    // the callback gets the index of the button pressed (the first button is
    // 1, the second 0, as the framework reports them). An empty callback
    // ignores the answer.
    using MessageBoxShower =
        std::function<void (const juce::MessageBoxOptions& options, std::function<void (int)> callback)>;
    MessageBoxShower showMessageBox;

    // Opens a file chooser (kept alive by the caller) with the framework's
    // flags; the callback gets the chooser when the user is done.
    using ChooserLauncher = std::function<void (juce::FileChooser& chooser, int flags,
                                                std::function<void (const juce::FileChooser&)> callback)>;
    ChooserLauncher launchChooser;

    // Opens a "https://" or "mailto:" link (compared without regard to case);
    // anything else, or a link with characters no link may carry, is refused
    // and false returned.
    bool openLink (const juce::String& link) const;

    // Opens an existing folder in the file manager; false when it is not a
    // folder or the opener did not start.
    bool revealFolder (const juce::File& folder) const;

    // Shows a warning with one "OK" button, attached to the component.
    void showWarning (juce::Component* associated, const juce::String& title, const juce::String& message) const;

    // Asks an OK / Cancel question; onOk runs only when OK was pressed.
    void askOkCancel (juce::Component* associated, const juce::String& title, const juce::String& message,
                      std::function<void()> onOk) const;

    // Whether openLink would pass this link to the opener.
    static bool isOpenableLink (const juce::String& link);
};
} // namespace Lanternmoth

/*
 * Supplies the bridge's default desktop actions and the link filter in front of them. openLink and
 * revealFolder check their target first, then hand an argument list to launch. The message box
 * helpers build framework options and pass them to showMessageBox. The three defaults wrap the
 * framework's child process, its asynchronous native message box and its asynchronous file
 * chooser. The box and chooser wrappers skip an empty callback instead of calling it.
 */
#include "editor/DesktopBridge.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Lanternmoth
{
namespace
{
// Longer links are refused before any character is scanned.
constexpr int maxLinkLength = 4096;

bool startOpener (const juce::StringArray& arguments)
{
    // Openers that were started and not yet waited for: asking whether one
    // still runs reaps it once it has ended, so no ended opener lingers in
    // the host's process table.
    static std::mutex mutex;
    // Static, so that started processes stay owned after this function returns; the mutex
    // serialises every call that touches the list.
    static std::vector<std::unique_ptr<juce::ChildProcess>> running;
    const std::lock_guard<std::mutex> lock (mutex);
    running.erase (std::remove_if (running.begin(), running.end(), [] (const auto& p) { return ! p->isRunning(); }),
                   running.end());

    // An argument list, never a shell: no character of the target can
    // change what runs.
    auto process = std::make_unique<juce::ChildProcess>();
    // A process that failed to start is not kept, and the false becomes the caller's result.
    if (! process->start (arguments, 0))
        return false;
    running.push_back (std::move (process));
    return true;
}

void showAsyncBox (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
{
    juce::NativeMessageBox::showAsync (options,
                                       [callback = std::move (callback)] (int result)
                                       {
                                           if (callback)
                                               callback (result);
                                       });
}

void launchAsync (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> callback)
{
    chooser.launchAsync (flags,
                         [callback = std::move (callback)] (const juce::FileChooser& done)
                         {
                             if (callback)
                                 callback (done);
                         });
}
} // namespace

DesktopBridge::DesktopBridge() : launch (startOpener), showMessageBox (showAsyncBox), launchChooser (launchAsync) {}

bool DesktopBridge::isOpenableLink (const juce::String& link)
{
    if (link.isEmpty() || link.length() > maxLinkLength)
        return false;

    if (! (link.startsWithIgnoreCase ("https://") || link.startsWithIgnoreCase ("mailto:")))
        return false;

    // Control characters and blanks have no place in a link (a mailto body is
    // percent-encoded); the opener would read some of them as separators.
    for (auto p = link.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

bool DesktopBridge::openLink (const juce::String& link) const
{
    // An emptied launch makes every open return false instead of calling an empty std::function,
    // which would throw.
    if (! isOpenableLink (link) || ! launch)
        return false;
    return launch ({ "xdg-open", link });
}

bool DesktopBridge::revealFolder (const juce::File& folder) const
{
    // Only an existing directory is handed on; a file or a missing path returns false without
    // starting anything.
    if (! folder.isDirectory() || ! launch)
        return false;
    return launch ({ "xdg-open", folder.getFullPathName() });
}

void DesktopBridge::showWarning (juce::Component* associated, const juce::String& title,
                                 const juce::String& message) const
{
    if (! showMessageBox)
        return;
    showMessageBox (juce::MessageBoxOptions()
                        .withIconType (juce::MessageBoxIconType::WarningIcon)
                        .withTitle (title)
                        .withMessage (message)
                        .withButton ("OK")
                        .withAssociatedComponent (associated),
                    {});
}

void DesktopBridge::askOkCancel (juce::Component* associated, const juce::String& title, const juce::String& message,
                                 std::function<void()> onOk) const
{
    // With no shower set, the question is dropped and onOk never runs.
    if (! showMessageBox)
        return;
    showMessageBox (juce::MessageBoxOptions()
                        .withIconType (juce::MessageBoxIconType::QuestionIcon)
                        .withTitle (title)
                        .withMessage (message)
                        .withButton ("OK")
                        .withButton ("Cancel")
                        .withAssociatedComponent (associated),
                    [onOk = std::move (onOk)] (int result)
                    {
                        // Only index 1, the first button ("OK"), runs onOk; Cancel reports 0.
                        if (result == 1 && onOk)
                            onOk();
                    });
}
} // namespace Lanternmoth

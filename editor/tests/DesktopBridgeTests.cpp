// The one way out to the desktop: which links and folders reach the opener,
// with exactly which arguments, and how questions are answered.

#include "editor/DesktopBridge.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
using Lanternmoth::DesktopBridge;

// Replaces the bridge's launch and showMessageBox hooks with recorders, so tests see every
// argument list and dialog without starting a process or opening a window. Launching reports
// success. Each dialog's callback is kept so a test can answer it as if a button were pressed.
struct CapturingBridge
{
    CapturingBridge()
    {
        bridge.launch = [this] (const juce::StringArray& arguments)
        {
            launched.push_back (arguments);
            return true;
        };
        bridge.showMessageBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
        {
            shown.push_back (options);
            callbacks.push_back (std::move (callback));
        };
    }

    DesktopBridge bridge;
    std::vector<juce::StringArray> launched;
    std::vector<juce::MessageBoxOptions> shown;
    std::vector<std::function<void (int)>> callbacks;
};

TEST (DesktopBridge, OnlyHttpsAndMailtoLinksReachTheOpenerAsOneArgument)
{
    struct Case
    {
        juce::String link;
        bool opens;
    };
    const Case cases[] {
        { "https://greyfernhall.com/lanternmoth", true },
        { "HTTPS://GREYFERNHALL.COM", true },
        { "mailto:support@greyfernhall.com?subject=Lanternmoth%201.1.4", true },
        { "MailTo:someone@example.com", true },
        { "http://greyfernhall.com", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "/usr/bin/xterm", false },
        { "", false },
        { "https://", true },
        { "https://example.com/a b", false },
        { "https://example.com/\";rm${IFS}-rf${IFS}~;\"", true },
        { "https://example.com/$(reboot)", true },
        { "https://example.com/\nmailto:x", false },
        { "https://example.com/\x7f", false },
        { " https://example.com", false },
        { "mailto:" + juce::String::repeatedString ("a", 5000), false },
    };

    for (const auto& c : cases)
    {
        // The trace is cut to 60 characters so the 5007-character case stays readable in failure
        // output.
        SCOPED_TRACE (c.link.substring (0, 60));
        // A fresh recorder per case, so launched holds this case's call or nothing.
        CapturingBridge capture;
        EXPECT_EQ (capture.bridge.openLink (c.link), c.opens);
        EXPECT_EQ (DesktopBridge::isOpenableLink (c.link), c.opens);
        if (c.opens)
        {
            // Shell characters are harmless: they travel as one argument to
            // the opener itself, with nothing in between to interpret them.
            ASSERT_EQ (capture.launched.size(), 1u);
            // Exactly two arguments: the opener's name and the link unchanged.
            EXPECT_EQ (capture.launched[0], juce::StringArray ("xdg-open", c.link));
        }
        else
        {
            EXPECT_TRUE (capture.launched.empty());
        }
    }
}

TEST (DesktopBridge, OnlyAnExistingFolderIsRevealed)
{
    Lanternmoth::Testing::TempHome home;
    CapturingBridge capture;
    const auto folder = home.getHome().getChildFile ("Presets");
    // A folder that does not exist yet is refused, and so is a regular file. Only the existing
    // folder is launched, with its full path.
    EXPECT_FALSE (capture.bridge.revealFolder (folder));
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("a.preset");
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_FALSE (capture.bridge.revealFolder (file));
    EXPECT_TRUE (capture.bridge.revealFolder (folder));
    ASSERT_EQ (capture.launched.size(), 1u);
    EXPECT_EQ (capture.launched[0], juce::StringArray ("xdg-open", folder.getFullPathName()));
}

// The callback gets JUCE's result code, not the button index. For these two buttons, 1 means OK
// and 0 means Cancel, so only the call with 1 runs the action.
TEST (DesktopBridge, AQuestionActsOnlyOnOk)
{
    CapturingBridge capture;
    int acted = 0;
    capture.bridge.askOkCancel (nullptr, "Delete preset", "Delete \"Warm\"?", [&] { ++acted; });
    ASSERT_EQ (capture.shown.size(), 1u);
    const auto& options = capture.shown[0];
    EXPECT_EQ (options.getTitle(), "Delete preset");
    EXPECT_EQ (options.getNumButtons(), 2);
    EXPECT_EQ (options.getButtonText (0), "OK");
    EXPECT_EQ (options.getButtonText (1), "Cancel");

    capture.callbacks[0](0);
    EXPECT_EQ (acted, 0);
    capture.callbacks[0](1);
    EXPECT_EQ (acted, 1);

    capture.bridge.showWarning (nullptr, "Preset could not be saved", "The folder is not writable.");
    ASSERT_EQ (capture.shown.size(), 2u);
    // A warning has a single button and the warning icon.
    EXPECT_EQ (capture.shown[1].getNumButtons(), 1);
    EXPECT_EQ (capture.shown[1].getIconType(), juce::MessageBoxIconType::WarningIcon);
}

TEST (DesktopBridge, TheRealOpenerGetsItsArgumentsWithoutAShell)
{
    // The default launcher, pointed at a harmless program: "xdg-open" is the
    // first argument, the link the second, exactly as given.
    Lanternmoth::Testing::TempHome home;
    const auto bin = home.getHome().getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = home.getHome().getChildFile ("arguments.txt");
    const auto opener = bin.getChildFile ("xdg-open");
    // The script prints each argument on its own line into arguments.txt. Arguments split
    // differently would show up as extra lines.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // The fake opener's folder goes first on PATH so the default launcher finds it. PATH is
    // restored once the record is complete.
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    DesktopBridge bridge;
    // Command substitutions, backticks, a semicolon, a pipe and a redirection: all pass the https
    // check, so they reach the launcher.
    const juce::String link = "https://example.com/?q=$(touch${IFS}pwned)&x=`id`;echo|cat>pwned2";
    EXPECT_TRUE (bridge.openLink (link));
    // The opener runs detached: its line is whole once it ends in a newline.
    EXPECT_TRUE (Lanternmoth::Testing::pumpUntil ([&] { return record.loadFileAsString().endsWith ("\n"); }));
    setenv ("PATH", oldPath.toRawUTF8(), 1);

    // One line holding the whole link, and neither file the link's commands name was created,
    // shows no shell took part.
    EXPECT_EQ (record.loadFileAsString(), link + "\n");
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned2").exists());
}
} // namespace

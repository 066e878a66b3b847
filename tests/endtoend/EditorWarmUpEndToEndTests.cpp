// What making an instance prepares for a first editor, as a host makes one:
// the built bundle loaded through the framework's VST3 hosting, each case in
// a fresh process, so that the framework (the host's and the plug-in's) has
// not built its desktop or read its fonts before.

#include "tests/endtoend/HostWindow.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/HostedPlugin.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/RequiredDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using Lanternmoth::Testing::expectPassInFreshProcess;
using Lanternmoth::Testing::HostedPlugin;
using Lanternmoth::Testing::HostWindow;
using Lanternmoth::Testing::isFreshProcessRun;
using Lanternmoth::Testing::pumpUntil;

// Every fork in this process from the first call on, whichever framework
// copy (the host's or the plug-in's) asks for it.
std::atomic<int> forks { 0 };

int countForks()
{
    static const bool counting = pthread_atfork ([] { ++forks; }, nullptr, nullptr) == 0;
    return counting ? forks.load() : -1;
}

// How long the host's messages are pumped for a condition at most.
constexpr int longestWaitMs = 30000;

juce::String logText (const HostedPlugin& plugin)
{
    return plugin.home.getDataFolder()
        .getChildFile ("Lanternmoth Audio/Lanternmoth/diagnostics.log")
        .loadFileAsString();
}

// The names of the files opened in a folder since the last call (inotify).
class FolderOpens
{
public:
    explicit FolderOpens (const juce::File& folder)
    {
        fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0)
            inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_OPEN);
    }
    ~FolderOpens()
    {
        if (fd >= 0)
            close (fd);
    }

    bool isWatching() const { return fd >= 0; }

    juce::StringArray take()
    {
        alignas (inotify_event) char buffer[8192];
        for (ssize_t n; (n = read (fd, buffer, sizeof (buffer))) > 0;)
            for (auto* p = buffer; p < buffer + n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                if (event->len > 0)
                    opened.add (event->name);
                p += sizeof (inotify_event) + event->len;
            }
        auto names = opened;
        opened.clear();
        return names;
    }

private:
    int fd = -1;
    juce::StringArray opened;
};

// Most of a row across the middle of the window lit: the editor has painted.
bool windowShowsArt (const juce::Component& window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    int lit = 0;
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();
    if (auto* image = XGetImage (display, handle, 0, window.getHeight() / 2, (unsigned) window.getWidth(), 1, AllPlanes,
                                 ZPixmap))
    {
        for (int x = 0; x < window.getWidth(); ++x)
            lit += (XGetPixel (image, x, 0) & 0xffffffu) != 0 ? 1 : 0;
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return lit * 2 > window.getWidth();
}
} // namespace

// A host's scan, a render without a display, a check run with DISPLAY unset:
// an instance that can never show an editor prepares none, and so starts no
// child process (the framework's desktop asks the desktop settings whether
// dark mode is on and which scale to use by running a program).
TEST (EditorWarmUpEndToEnd, AnInstanceMadeAndRunWithoutADisplayStartsNoChildProcess)
{
    if (! isFreshProcessRun())
        return expectPassInFreshProcess ({ { "DISPLAY", "" }, { "CTEST_RESOURCE_GROUP_0_DISPLAYS", "" } });
    ASSERT_TRUE (Lanternmoth::Testing::missingDisplayReason().has_value());

    const int before = countForks();
    ASSERT_GE (before, 0) << "cannot count forks";
    {
        HostedPlugin plugin;
        plugin.prepare (48000.0, 512);
        juce::AudioBuffer<float> signal (2, 4096);
        signal.clear();
        signal.setSample (0, 0, 1.0f);
        plugin.process (signal, 512);

        // The plug-in's timer has logged the prepare: everything the instance
        // posted to its message thread when it was made has run by then.
        EXPECT_TRUE (pumpUntil ([&] { return logText (plugin).contains ("prepareToPlay"); }, longestWaitMs))
            << logText (plugin);
    }
    EXPECT_EQ (countForks() - before, 0) << "child processes started for an instance without a display";

    // The count sees a child process when one is started.
    juce::ChildProcess child;
    ASSERT_TRUE (child.start ("/bin/true"));
    child.waitForProcessToFinish (10000);
    EXPECT_EQ (countForks() - before, 1);
}

// With a display, making an instance reads the installed fonts' names, so
// that the first editor's open does not. The fonts here are a folder of the
// test's own: a serif face, which no editor draws with, is opened only by
// that reading.
TEST (EditorWarmUpEndToEnd, WithADisplayTheFontListIsReadBeforeTheFirstEditorOpens)
{
    Lanternmoth::Testing::requireDisplay();
    if (! isFreshProcessRun())
    {
        const auto fonts = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getNonexistentChildFile ("lanternmoth-warm-up-fonts", "");
        ASSERT_TRUE (fonts.createDirectory());
        const juce::File installed ("/usr/share/fonts/truetype/dejavu");
        for (const auto& [from, to] : { std::pair { "DejaVuSans.ttf", "Sans.ttf" },
                                        std::pair { "DejaVuSans-Bold.ttf", "Sans-Bold.ttf" },
                                        std::pair { "DejaVuSerif.ttf", "Marker.ttf" } })
            EXPECT_TRUE (installed.getChildFile (from).copyFileTo (fonts.getChildFile (to)))
                << from << ": needs the DejaVu fonts (fonts-dejavu-core)";
        if (! HasFailure())
            expectPassInFreshProcess ({ { "JUCE_FONT_PATH", fonts.getFullPathName() } });
        fonts.deleteRecursively();
        return;
    }

    const juce::File folder (juce::SystemStats::getEnvironmentVariable ("JUCE_FONT_PATH", {}));
    FolderOpens opens (folder);
    ASSERT_TRUE (opens.isWatching());

    HostedPlugin plugin;
    juce::StringArray opened;
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            opened.addArray (opens.take());
            return opened.contains ("Marker.ttf");
        },
        longestWaitMs))
        << "the fonts were not read when the instance was made; opened: " << opened.joinIntoString (", ");

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        HostWindow window (*editor);
        EXPECT_TRUE (pumpUntil ([&] { return windowShowsArt (window); }, longestWaitMs)) << "the editor never painted";
        EXPECT_FALSE (opens.take().contains ("Marker.ttf")) << "the editor's open read the fonts again";
    }
    editor.reset();
}

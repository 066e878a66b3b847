// The crash-report offer as a host meets it: the built bundle loaded through
// the framework's VST3 hosting after a session that ended uncleanly, two
// instances with their editors open in real X11 windows (Xvfb). The offer
// comes once per process: one editor shows it, the log says so once.

#include "tests/endtoend/HostWindow.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/RequiredDisplay.h"
#include "tests/support/TempHome.h"
#include "tools/host/BundleHost.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Xlib's macros (None, Bool, Status) after everything that might use those names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using Lanternmoth::Host::BundleHost;
using Lanternmoth::Testing::HostWindow;
using Lanternmoth::Testing::runMessageLoopFor;

juce::File builtBundle() { return juce::File (LANTERNMOTH_BUILT_BUNDLE); }

// The mean brightness of a band across the top of a window, above where a
// prompt's card lies, as the X server holds it: a prompt's backdrop darkens
// the editor there.
float topBandBrightness (const juce::Component& window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return -1.0f;
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();
    const int w = window.getWidth(), h = juce::jmax (1, window.getHeight() / 8);
    auto* image = XGetImage (display, handle, 0, 0, (unsigned) w, (unsigned) h, AllPlanes, ZPixmap);
    float sum = 0.0f;
    if (image != nullptr)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto p = XGetPixel (image, x, y);
                sum += (float) (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / (3.0f * 255.0f);
            }
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return sum / (float) (w * h);
}

int countLinesWith (const juce::File& log, const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    int count = 0;
    for (const auto& line : lines)
        count += line.contains (text) ? 1 : 0;
    return count;
}
} // namespace

TEST (CrashOfferEndToEnd, AnUncleanPreviousSessionIsOfferedOnceAcrossTwoEditors)
{
    Lanternmoth::Testing::requireDisplay();
    Lanternmoth::Testing::TempHome home;

    // A session of a process that is gone, busy and never closed.
    const auto log = home.getDataFolder().getChildFile ("Lanternmoth Audio/Lanternmoth/diagnostics.log");
    ASSERT_TRUE (log.getParentDirectory().createDirectory());
    ASSERT_TRUE (log.replaceWithText ("2024-05-01T10:00:00.000+00:00  SESSION OPEN  [pid 99999999]\n"
                                      "2024-05-01T10:00:01.000+00:00  editor opened  600x800\n"));

    BundleHost host;
    juce::String error;
    ASSERT_TRUE (host.scan (builtBundle(), error)) << error;
    auto first = host.createInstance (48000.0, 512, error);
    ASSERT_NE (first, nullptr) << error;
    auto second = host.createInstance (48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;

    {
        std::unique_ptr<juce::AudioProcessorEditor> firstEditor (first->createEditorIfNeeded());
        std::unique_ptr<juce::AudioProcessorEditor> secondEditor (second->createEditorIfNeeded());
        ASSERT_NE (firstEditor, nullptr);
        ASSERT_NE (secondEditor, nullptr);
        {
            HostWindow firstWindow (*firstEditor);
            HostWindow secondWindow (*secondEditor);
            // One window is dimmed by the offer (its backdrop lets about a
            // third of the editor through), the other is not; both are
            // painted (the host's window is black until then).
            const auto dimmedOnce = [&]
            {
                const float a = topBandBrightness (firstWindow), b = topBandBrightness (secondWindow);
                return countLinesWith (log, "crash report offered") > 0 && juce::jmin (a, b) > 0.0f
                       && juce::jmin (a, b) < 0.6f * juce::jmax (a, b);
            };
            EXPECT_TRUE (Lanternmoth::Testing::pumpUntil (dimmedOnce));

            EXPECT_EQ (countLinesWith (log, "crash report offered"), 1);
            const float a = topBandBrightness (firstWindow), b = topBandBrightness (secondWindow);
            ASSERT_GT (juce::jmax (a, b), 0.05f);
            EXPECT_LT (juce::jmin (a, b) / juce::jmax (a, b), 0.6f) << a << " / " << b;
        }
        firstEditor.reset();
        secondEditor.reset();
    }

    // A third editor of the same process does not ask again.
    {
        std::unique_ptr<juce::AudioProcessorEditor> again (first->createEditorIfNeeded());
        HostWindow window (*again);
        runMessageLoopFor (300); // time to ask again, were it to
    }
    EXPECT_EQ (countLinesWith (log, "crash report offered"), 1);
    second.reset();
    first.reset();
}

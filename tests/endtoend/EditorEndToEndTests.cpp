// The plug-in's editor as a host shows it: the built bundle loaded through the
// framework's VST3 hosting, its view attached to a real X11 window (Xvfb),
// resized by the host, opened and closed again and again.

#include "tests/endtoend/HostWindow.h"
#include "tests/support/HostedPlugin.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/RequiredDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include <malloc.h>

namespace
{
using Lanternmoth::Testing::HostedPlugin;
using Lanternmoth::Testing::HostWindow;
using Lanternmoth::Testing::runMessageLoopFor;

// Reads the diagnostics log under the plug-in's temporary home and keeps the text after the first
// double space of each line; lines with no double space, empty ones included, are dropped rather
// than kept whole.
juce::StringArray logBodies (const HostedPlugin& plugin)
{
    const auto file = plugin.home.getDataFolder().getChildFile ("Lanternmoth Audio/Lanternmoth/diagnostics.log");
    juce::StringArray lines, bodies;
    lines.addLines (file.loadFileAsString());
    for (const auto& line : lines)
        if (line.contains ("  "))
            bodies.add (line.fromFirstOccurrenceOf ("  ", false, false));
    return bodies;
}

// Counts lines that begin with the prefix, case-sensitively; callers pass it with any trailing
// spaces the log puts after the event name.
int countStartingWith (const juce::StringArray& lines, const juce::String& start)
{
    int n = 0;
    for (const auto& line : lines)
        n += line.startsWith (start) ? 1 : 0;
    return n;
}

// Bytes the allocator has handed out and not had back: unlike the resident
// size, freed memory the allocator keeps for later does not count.
long heapKilobytesInUse()
{
    // uordblks is the arena bytes in use and hblkhd the bytes in mmapped blocks, so large single
    // allocations count too; integer division truncates, e.g. 3,146,240 bytes gives 3072.
    const auto info = mallinfo2();
    return (long) ((info.uordblks + info.hblkhd) / 1024);
}

// The limits are themselves 3:4 (360 x 480 up to 1200 x 1600), so a clamped size can keep the
// ratio.
void expectThreeToFourWithinLimits (const juce::Component& c)
{
    EXPECT_GE (c.getWidth(), 360);
    EXPECT_LE (c.getWidth(), 1200);
    EXPECT_GE (c.getHeight(), 480);
    EXPECT_LE (c.getHeight(), 1600);
    // A 1-pixel tolerance absorbs rounding: width 600 needs height 799 to 801.
    EXPECT_NEAR ((double) c.getWidth() * 4.0 / 3.0, (double) c.getHeight(), 1.0);
}

// The window's pixels as the X server holds them, the plug-in's embedded
// window included.
juce::Image grabWindow (const juce::Component& window)
{
    // Opens a separate X connection; on failure an invalid Image is returned, which callers detect
    // with isValid.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();
    auto* image = XGetImage (display, handle, 0, 0, (unsigned) window.getWidth(), (unsigned) window.getHeight(),
                             AllPlanes, ZPixmap);
    juce::Image result;
    if (image != nullptr)
    {
        result = juce::Image (juce::Image::RGB, window.getWidth(), window.getHeight(), true);
        for (int y = 0; y < window.getHeight(); ++y)
            for (int x = 0; x < window.getWidth(); ++x)
            {
                // The channels are read as 0xRRGGBB from the low 24 bits, e.g. 0x336699 gives red
                // 0x33, green 0x66, blue 0x99.
                const auto p = XGetPixel (image, x, y);
                result.setPixelAt (x, y,
                                   juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                 (juce::uint8) (p & 0xff)));
            }
        // The image is freed and the display closed on every path that opened them.
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return result;
}

class EditorEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override { Lanternmoth::Testing::requireDisplay(); }
};

TEST_F (EditorEndToEnd, TheEditorOpensAtThreeToFourAndFollowsTheHostsResizeWithinItsLimits)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    HostWindow window (*editor);
    runMessageLoopFor (200);

    expectThreeToFourWithinLimits (*editor);

    struct Case
    {
        int width, height;
    };
    // Each asked size breaks a rule: 900 x 900 is not 3:4, 600 x 1400 is too tall, 3000 x 3000 is
    // over the maximum, 100 x 100 is under the minimum.
    for (const auto& asked : { Case { 900, 900 }, Case { 600, 1400 }, Case { 3000, 3000 }, Case { 100, 100 } })
    {
        SCOPED_TRACE (juce::String (asked.width) + " x " + juce::String (asked.height));
        editor->setSize (asked.width, asked.height);
        runMessageLoopFor (100);
        expectThreeToFourWithinLimits (*editor);
    }

    // 900 x 1200 is exactly 3:4 and inside the limits, so it must be kept unchanged.
    editor->setSize (900, 1200);
    runMessageLoopFor (100);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 1200);
}

TEST_F (EditorEndToEnd, TheEditorPaintsItsArtIntoTheHostsWindow)
{
    HostedPlugin plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    HostWindow window (*editor);
    editor->setSize (600, 800);

    // The host's own window is black; the plug-in's art is not, and it
    // varies (a flat fill would not).
    juce::Image pixels;
    int lit = 0;
    bool varies = false;
    // Called repeatedly by pumpUntil, so it regrabs and resets its counts each time; pixels stays
    // set for the assertions after. At 600 x 800 the 7-pixel grid from (5, 5) takes 85 x 114 =
    // 9690 samples, so more than 1000 lit means roughly a tenth of them. The reference (10, 10)
    // lies off the grid.
    const auto painted = [&]
    {
        pixels = grabWindow (window);
        lit = 0;
        varies = false;
        if (! pixels.isValid())
            return false;
        juce::uint32 first = pixels.getPixelAt (10, 10).getARGB();
        for (int y = 5; y < pixels.getHeight(); y += 7)
            for (int x = 5; x < pixels.getWidth(); x += 7)
            {
                const auto c = pixels.getPixelAt (x, y);
                lit += c.getBrightness() > 0.15f ? 1 : 0;
                varies = varies || c.getARGB() != first;
            }
        return lit > 1000 && varies;
    };
    Lanternmoth::Testing::pumpUntil (painted);

    ASSERT_TRUE (pixels.isValid());
    EXPECT_GT (lit, 1000);
    EXPECT_TRUE (varies);
}

TEST_F (EditorEndToEnd, OpeningAndClosingTwentyTimesLeavesNothingBehind)
{
    HostedPlugin plugin;
    // Measured after round 2, so allocations made once in the first three rounds are excluded from
    // the growth check.
    long afterWarmUp = 0;
    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        {
            // The inner scope destroys the window before the editor it was given is reset.
            HostWindow window (*editor);
            runMessageLoopFor (150); // long enough to paint, and see closeWindow below
        }
        editor.reset();
        // Gives the message loop a turn after each close, before the next round or the heap
        // reading.
        runMessageLoopFor (10);
        if (round == 2)
            afterWarmUp = heapKilobytesInUse();
    }

    const auto bodies = logBodies (plugin);
    // One of each event per round: 20 rounds give 20.
    EXPECT_EQ (countStartingWith (bodies, "editor opened  "), 20);
    EXPECT_EQ (countStartingWith (bodies, "editor closing"), 20);
    EXPECT_EQ (countStartingWith (bodies, "editor members destroyed"), 20);

    // Seventeen more rounds may not keep what each one loaded (art, cache
    // images): a leak of the decoded art would be megabytes a round.
    EXPECT_LT (heapKilobytesInUse() - afterWarmUp, 24 * 1024);
}

// What a host sees of one parameter: gestures and value changes.
class HostSideCounter : private juce::AudioProcessorParameter::Listener
{
public:
    // Registers on construction and unregisters on destruction, so the counter must not outlive
    // the parameter.
    explicit HostSideCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostSideCounter() override { parameter.removeListener (this); }

    // Atomic because listener callbacks may come on a thread other than the test's.
    std::atomic<int> begins { 0 }, ends { 0 }, performs { 0 };

private:
    void parameterValueChanged (int, float) override { ++performs; }
    // The conditional yields an lvalue, so this increments whichever counter the gesture direction
    // picks.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    juce::AudioProcessorParameter& parameter;
};

TEST_F (EditorEndToEnd, AutomationInTheProcessCallSwitchesAModuleOnWithOneBeginPerformEnd)
{
    HostedPlugin plugin;
    plugin.setPlain ("Tape On", 0.0f);
    plugin.prepare (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    HostWindow window (*editor);
    runMessageLoopFor (300);

    auto* tapeOn = plugin.findParameter ("Tape On");
    auto* wow = plugin.findParameter ("Wow");
    ASSERT_NE (tapeOn, nullptr);
    ASSERT_NE (wow, nullptr);
    // Precondition: the module starts off, so a switch-on is a real change.
    ASSERT_LT (tapeOn->getValue(), 0.5f);
    // Attached only after setup, so the earlier setPlain and prepare are not counted.
    HostSideCounter counter (*tapeOn);

    // The host automates Wow: the change travels in the next process call.
    wow->setValue (0.6f);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    // A silent block; the automated Wow value rides this process call.
    plugin.process (block, 512);

    EXPECT_TRUE (
        Lanternmoth::Testing::pumpUntil ([&] { return tapeOn->getValue() >= 0.5f && counter.ends.load() > 0; }));
    // The extra pumping lets any late duplicate gesture or value change arrive and be counted
    // before the exact-one checks.
    runMessageLoopFor (200); // nothing more follows

    EXPECT_GE (tapeOn->getValue(), 0.5f);
    EXPECT_EQ (counter.begins.load(), 1);
    EXPECT_EQ (counter.performs.load(), 1);
    EXPECT_EQ (counter.ends.load(), 1);
}

TEST_F (EditorEndToEnd, TwoInstancesShowTheirEditorsAtOnce)
{
    HostedPlugin first, second;
    std::unique_ptr<juce::AudioProcessorEditor> a (first->createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> b (second->createEditorIfNeeded());
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    auto windowA = std::make_unique<HostWindow> (*a);
    auto windowB = std::make_unique<HostWindow> (*b);
    runMessageLoopFor (200);
    expectThreeToFourWithinLimits (*a);
    expectThreeToFourWithinLimits (*b);

    // Closing one leaves the other working.
    windowA.reset();
    a.reset();
    runMessageLoopFor (100);
    b->setSize (750, 1000);
    runMessageLoopFor (100);
    EXPECT_EQ (b->getWidth(), 750);
    EXPECT_EQ (b->getHeight(), 1000);

    windowB.reset();
    b.reset();
    runMessageLoopFor (20);

    const auto bodies = logBodies (first);
    // Both editors' events are expected in the first instance's log, so the second instance must
    // write to that same file.
    EXPECT_EQ (countStartingWith (bodies, "editor opened  "), 2);
    EXPECT_EQ (countStartingWith (bodies, "editor members destroyed"), 2);
}
} // namespace

// How long a host's user waits for the editor: in a fresh process, the built
// bundle loaded through the framework's VST3 hosting, its editor created and
// put in a host window, and the time from createEditor until the first
// picture reaches that window as the X server holds it. A host has loaded
// the plug-in long before the user opens its editor, so loading is not
// counted.
//
//   LanternmothOpenTime [--bundle DIR] [--width W] [--runs N]
//
// With --runs, the measurement runs N times, each in a process of its own,
// and the median is printed as well. The first picture must be the finished
// one: the tool says so when a picture shown first differs from the one the
// window settles on.

#include "tools/host/BundleHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
using Lanternmoth::Host::BundleHost;

int quietXError (Display*, XErrorEvent*) { return 0; }

// A few rows across the window, as the X server holds them (the plug-in's
// embedded window included).
class WindowRows
{
public:
    explicit WindowRows (const juce::Component& w) : window (w) { display = XOpenDisplay (nullptr); }
    ~WindowRows()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    std::vector<juce::uint32> grab() const
    {
        std::vector<juce::uint32> pixels;
        if (display == nullptr)
            return pixels;
        const auto handle = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();
        for (const float along : { 0.1f, 0.3f, 0.5f, 0.7f, 0.9f })
        {
            const int y = (int) (along * (float) window.getHeight());
            auto* image = XGetImage (display, handle, 0, y, (unsigned) window.getWidth(), 1, AllPlanes, ZPixmap);
            if (image == nullptr)
                return {};
            for (int x = 0; x < window.getWidth(); ++x)
                pixels.push_back ((juce::uint32) XGetPixel (image, x, 0) & 0xffffffu);
            XDestroyImage (image);
        }
        return pixels;
    }

    // Art, not the host's black: most sampled pixels lit.
    static bool showsArt (const std::vector<juce::uint32>& pixels)
    {
        if (pixels.empty())
            return false;
        const auto lit = std::count_if (pixels.begin(), pixels.end(), [] (juce::uint32 p) { return p != 0; });
        return lit * 2 > (long) pixels.size();
    }

private:
    const juce::Component& window;
    Display* display = nullptr;
};

class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& e) : editor (e)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }
    ~HostWindow() override { removeChildComponent (&editor); }
    void resized() override { editor.setBounds (getLocalBounds()); }

private:
    juce::AudioProcessorEditor& editor;
};

struct Result
{
    double create = 0.0, mapped = 0.0, firstPicture = -1.0;
    bool finishedFirst = false;
};

double now() { return juce::Time::getMillisecondCounterHiRes(); }

int measureOnce (const juce::File& bundle, int width)
{
    // A HOME of its own, holding only the width to open at.
    const auto home =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("lanternmoth-open", "");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    const auto prefs = home.getChildFile (".config/Lanternmoth Audio/Lanternmoth/gui-prefs.json");
    prefs.getParentDirectory().createDirectory();
    prefs.replaceWithText ("{\"width\": " + juce::String (width) + "}");

    XSetErrorHandler (quietXError);
    juce::ScopedJuceInitialiser_GUI gui;

    BundleHost host;
    juce::String error;
    if (! host.scan (bundle, error))
    {
        std::cerr << error << std::endl;
        return 1;
    }
    auto instance = host.createInstance (48000.0, 512, error);
    if (instance == nullptr)
    {
        std::cerr << error << std::endl;
        return 1;
    }
    // A host's own windowing is running long before the user opens an editor.
    juce::ignoreUnused (juce::Desktop::getInstance().getDisplays());
    BundleHost::pumpMessages (200);

    Result result;
    const double start = now();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    result.create = now() - start;
    if (editor == nullptr)
    {
        std::cerr << "no editor" << std::endl;
        return 1;
    }
    {
        HostWindow window (*editor);
        result.mapped = now() - start;
        WindowRows rows (window);

        std::vector<juce::uint32> first;
        while (now() - start < 5000.0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            if (auto pixels = rows.grab(); WindowRows::showsArt (pixels))
            {
                result.firstPicture = now() - start;
                first = std::move (pixels);
                break;
            }
        }
        // What the window settles on, to see whether the first picture was it.
        BundleHost::pumpMessages (1500);
        result.finishedFirst = ! first.empty() && rows.grab() == first;

        std::cout << "width " << editor->getWidth() << " x " << editor->getHeight() << "  createEditor "
                  << juce::String (result.create, 1) << " ms  window " << juce::String (result.mapped, 1)
                  << " ms  first picture " << juce::String (result.firstPicture, 1) << " ms  "
                  << (result.finishedFirst ? "finished" : "UNFINISHED or none") << std::endl;
    }
    editor.reset();
    instance.reset();
    home.deleteRecursively();
    return result.firstPicture >= 0.0 && result.finishedFirst ? 0 : 2;
}

// Runs this tool once per run, each in a fresh process, and prints the median.
int measureInFreshProcesses (const juce::File& bundle, int width, int runs)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    std::vector<double> firsts;
    for (int i = 0; i < runs; ++i)
    {
        juce::ChildProcess child;
        if (! child.start (
                juce::StringArray { self, "--bundle", bundle.getFullPathName(), "--width", juce::String (width) }))
            return 1;
        const auto out = child.readAllProcessOutput();
        std::cout << out << std::flush;
        if (child.getExitCode() != 0)
            return 1;
        firsts.push_back (out.fromFirstOccurrenceOf ("first picture ", false, false).getDoubleValue());
    }
    std::sort (firsts.begin(), firsts.end());
    std::cout << "median first picture " << juce::String (firsts[firsts.size() / 2], 1) << " ms over " << runs
              << " fresh processes" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    const auto option = [&args] (const char* name, const juce::String& fallback)
    {
        const int i = args.indexOf (name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };

    const juce::File bundle (option ("--bundle", BundleHost::defaultBundle().getFullPathName()));
    const int width = option ("--width", "600").getIntValue();
    const int runs = option ("--runs", "0").getIntValue();
    if (runs > 0)
        return measureInFreshProcesses (bundle, width, runs);
    return measureOnce (bundle, width);
}

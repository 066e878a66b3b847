// What the preset browser costs with a full library (the 51 built-in presets
// and a pack of 1,024 imported through the import job): one paint of the whole
// window, and opening it cold, its art decoded at the window's tier.

#include "editor/EditorArt.h"
#include "overlays/PresetOverlays.h"
#include "engine/LanternmothAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Lanternmoth;

// A minimal preset with CRLF line endings and one parameter. Each of the 1,024 zip entries holds
// these same bytes.
const char* const presetText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Lanternmoth>\r\n"
                               "  <PARAM id=\"inputGain\" value=\"-6.0\"/>\r\n</Lanternmoth>\r\n";

struct BenchHome
{
    // HOME and the XDG directories point into a fresh temporary folder, so code that reads these
    // variables finds an empty home. The destructor deletes the folder and everything written in
    // it.
    BenchHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    }
    ~BenchHome() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("lanternmoth-presets-bench", "");
};

// A zip of 1,024 presets, imported as a user would import a pack.
bool importThousandPresets (PresetManager& manager, const juce::File& folder)
{
    juce::ZipFile::Builder builder;
    // Names run "Kit 0000.preset" to "Kit 1023.preset", each at compression level 9.
    for (int i = 0; i < 1024; ++i)
        builder.addEntry (new juce::MemoryInputStream (presetText, std::strlen (presetText), false), 9,
                          "Kit " + juce::String (i).paddedLeft ('0', 4) + ".preset", juce::Time::getCurrentTime());
    const auto zip = folder.getChildFile ("Big Pack.zip");
    {
        // The stream closes at the end of this scope, so the zip is complete on disk before the
        // import opens it.
        juce::FileOutputStream out (zip);
        if (! builder.writeToStream (out, nullptr))
            return false;
    }

    manager.startImport (zip);
    juce::String group;
    bool success = false;
    // Polls every 5 ms until the import reports that it is done; there is no timeout.
    while (! manager.pollImport (group, success))
        juce::Thread::sleep (5);
    return success;
}

// The editor's preset side in a window-sized host, off screen.
struct Browser
{
    explicit Browser (int width)
    {
        // A 3:4 host: 1200 wide gives 1600 high, and 600 gives 800.
        host.setSize (width, width * 4 / 3);
        overlays = std::make_unique<PresetOverlays> (
            processor.presetManager, desktop, host, art, [width] { return EditorArt::computeArtTier (width, 1.0f); },
            popupLayout, windowLayout);
        overlays->addOverlaysTo (overlayList);
        for (auto* overlay : overlayList)
            overlay->setBounds (host.getLocalBounds());
    }

    // Declared first, so the temporary home is set before the processor and the stores are built
    // and is removed only after they are gone.
    BenchHome home;
    LanternmothAudioProcessor processor;
    juce::Component host;
    EditorArt art;
    LayoutStore popupLayout { "save-popup-layout.json", 300.0f, 162.0f };
    LayoutStore windowLayout { "preset-window-layout.json", 1800.0f, 1355.0f };
    DesktopBridge desktop;
    std::vector<juce::Component*> overlayList;
    std::unique_ptr<PresetOverlays> overlays;
};

void browserPaint (benchmark::State& state)
{
    Browser browser ((int) state.range (0));
    // 1075 is the 51 built-in presets plus the 1,024 imported.
    if (! importThousandPresets (browser.processor.presetManager, browser.home.folder)
        || browser.processor.presetManager.getNumPresets() != 1075)
    {
        state.SkipWithError ("the library did not import");
        return;
    }

    auto& window = browser.overlays->getPresetWindow();
    browser.overlays->openPresetWindow();
    window.selectGroupByName ("All Presets");
    window.rebuildList();

    // One cleared image of the window's size, made outside the timed loop so that only painting is
    // measured.
    juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        window.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelData());
    }
    state.counters["presets"] = (double) window.getVisibleIndices().size();
}

// Art decoded cold (the image cache emptied by the release before each
// round), the window opened, and its first paint.
void browserOpen (benchmark::State& state)
{
    Browser browser ((int) state.range (0));
    if (! importThousandPresets (browser.processor.presetManager, browser.home.folder))
    {
        state.SkipWithError ("the library did not import");
        return;
    }

    auto& window = browser.overlays->getPresetWindow();
    juce::Image image (juce::Image::ARGB, browser.host.getWidth(), browser.host.getHeight(), true,
                       juce::SoftwareImageType());
    // The second argument picks the form: 0 times opening alone, 1 adds the first paint.
    const bool withPaint = state.range (1) != 0;
    for (auto _ : state)
    {
        browser.overlays->openPresetWindow();
        if (withPaint)
        {
            juce::Graphics g (image);
            window.paintEntireComponent (g, false);
        }
        benchmark::DoNotOptimize (image.getPixelData());

        // Hiding the window and releasing its art are left out of the timing; they make the next
        // round start cold.
        state.PauseTiming();
        window.setVisible (false);
        browser.overlays->releasePresetWindowArt();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (browserPaint)->Arg (1200)->Arg (600)->ArgName ("width")->Unit (benchmark::kMillisecond);
BENCHMARK (browserOpen)
    ->ArgsProduct ({ { 1200, 600 }, { 0, 1 } })
    ->ArgNames ({ "width", "paint" })
    ->Unit (benchmark::kMillisecond);

// Renders the plug-in's editor to PNG files without a host: the processor and
// its real editor are made in-process in a given HOME, parameters and debug
// switches are applied, and the editor is painted at each size and scale
// asked for, lit and (with --bypassed) bypassed.
//
//   LanternmothRender --out DIR [--home DIR] [--sizes 360,600,900x840] [--scales 1,2]
//                     [--set id=value ...] [--env NAME=VALUE ...] [--bypassed]
//                     [--play SECONDS] [--ticks N] [--name PREFIX] [--show WINDOW]
//
// --sizes takes widths (the height follows at 3:4) or width x height, a size a
// host may set that is not 3:4 (the picture is letterboxed in it).
// --show opens a window over the main one first, as the user would: presets,
// save, settings, about, update, crash-offer, diagnostics, crash-sending,
// crash-sent or crash-failed (the name goes into the file names).
//
// --set takes plain parameter values (Hz, dB, percent, 0/1 for switches).
// --play runs that many seconds of a drum loop through the processor first,
// so the meters have something to show; --ticks then runs the editor's timer
// that many times.

#include "editor/GuiPrefs.h"
#include "editor/LanternmothAudioProcessorEditor.h"
#include "engine/LanternmothAudioProcessor.h"
#include "overlays/CrashReportPrompt.h"
#include "overlays/SettingsOverlays.h"
#include "overlays/SettingsWindow.h"
#include "overlays/UpdatePrompt.h"
#include "tools/host/TestSignal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

namespace
{
int quietXError (Display*, XErrorEvent*) { return 0; }

struct Options
{
    juce::File out, home;
    std::vector<juce::Point<int>> sizes { { 360, 480 }, { 600, 800 }, { 1200, 1600 } };
    juce::Array<float> scales { 1.0f };
    std::vector<std::pair<juce::String, float>> values;
    std::vector<std::pair<juce::String, juce::String>> environment;
    bool bypassed = false;
    double playSeconds = 0.0;
    int ticks = 0;
    juce::String prefix { "editor" };
    juce::String show;
};

const char* const windows[] { "presets",     "save",        "settings",      "about",      "update",
                              "crash-offer", "diagnostics", "crash-sending", "crash-sent", "crash-failed" };

int usage (const juce::String& problem)
{
    std::cerr << "LanternmothRender: " << problem << "\n"
              << "usage: LanternmothRender --out DIR [--home DIR] [--sizes 360,600,900x840] [--scales 1,2]\n"
              << "       [--set id=value ...] [--env NAME=VALUE ...] [--bypassed] [--play SECONDS] [--ticks N]\n"
              << "       [--name PREFIX] [--show WINDOW]\n";
    return 2;
}

bool parse (int argc, char** argv, Options& options, juce::String& problem)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto next = [&]() -> juce::String
        {
            if (i + 1 >= argc)
            {
                problem = arg + " needs a value";
                return {};
            }
            return juce::String (argv[++i]);
        };

        if (arg == "--out")
            options.out = cwd.getChildFile (next());
        else if (arg == "--home")
            options.home = cwd.getChildFile (next());
        else if (arg == "--sizes" || arg == "--scales")
        {
            const auto list = juce::StringArray::fromTokens (next(), ",", "");
            if (arg == "--sizes")
            {
                options.sizes.clear();
                for (const auto& s : list)
                {
                    const int width = s.getIntValue();
                    const bool both = s.containsChar ('x');
                    const int height = both ? s.fromFirstOccurrenceOf ("x", false, false).getIntValue()
                                            : Lanternmoth::GuiPrefs::heightForWidth (width);
                    if (width <= 0 || height <= 0)
                        problem = "no size " + s;
                    options.sizes.push_back ({ width, height });
                }
                if (options.sizes.empty())
                    problem = "--sizes needs a size";
            }
            else
            {
                options.scales.clear();
                for (const auto& s : list)
                    options.scales.add (s.getFloatValue());
            }
        }
        else if (arg == "--set")
        {
            const auto pair = next();
            options.values.emplace_back (pair.upToFirstOccurrenceOf ("=", false, false),
                                         pair.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        }
        else if (arg == "--env")
        {
            const auto pair = next();
            options.environment.emplace_back (pair.upToFirstOccurrenceOf ("=", false, false),
                                              pair.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg == "--bypassed")
            options.bypassed = true;
        else if (arg == "--play")
            options.playSeconds = next().getDoubleValue();
        else if (arg == "--ticks")
            options.ticks = next().getIntValue();
        else if (arg == "--name")
            options.prefix = next();
        else if (arg == "--show")
        {
            options.show = next();
            if (std::none_of (std::begin (windows), std::end (windows),
                              [&options] (const char* w) { return options.show == w; }))
                problem = "no window " + options.show;
        }
        else
            problem = "unknown argument " + arg;

        if (problem.isNotEmpty())
            return false;
    }
    if (options.out == juce::File())
    {
        problem = "--out is required";
        return false;
    }
    return true;
}

void pointHomeAt (const juce::File& home)
{
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
}

void play (LanternmothAudioProcessor& processor, double seconds)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    auto signal = Lanternmoth::Host::makeDrumLoop (rate, seconds, 2);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> chunk (2, block);
    for (int offset = 0; offset + block <= signal.getNumSamples(); offset += block)
    {
        for (int c = 0; c < 2; ++c)
            chunk.copyFrom (c, 0, signal, c, offset, block);
        processor.processBlock (chunk, midi);
    }
}

bool setValue (LanternmothAudioProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    return true;
}

// Opens a window as the user would reach it (or as the editor shows it by
// itself, for the prompts).
void showWindow (LanternmothAudioProcessorEditor& editor, const juce::String& window)
{
    auto& settings = editor.getSettingsOverlays();
    auto& crash = settings.getCrashPrompt();
    const auto run = [] (const std::function<void()>& hook)
    {
        if (hook)
            hook();
    };

    if (window == "presets")
        run (editor.onPresetName);
    else if (window == "save")
        run (editor.onSavePreset);
    else if (window == "settings" || window == "about")
    {
        run (editor.onSettings);
        if (window == "about")
            settings.getSettingsWindow().setTab (Lanternmoth::SettingsWindow::Tab::About);
    }
    else if (window == "update")
    {
        auto& prompt = settings.getUpdatePrompt();
        prompt.setVersions ("1.1.4", "1.2.0");
        prompt.setDownloadUrl ("https://example.com/lanternmoth-1.2.0");
        prompt.setNotes ("Sharper art at every size.\nA steadier tape wow.");
        prompt.setVisible (true);
        prompt.toFront (false);
    }
    else if (window.startsWith ("crash") || window == "diagnostics")
    {
        settings.showDiagnosticsReport();
        if (window != "diagnostics")
            crash.setTitleAndBody ({}, {}); // the offer after an unclean session
        if (window == "crash-sending")
            crash.setState (Lanternmoth::CrashReportPrompt::State::Sending);
        else if (window == "crash-sent")
        {
            crash.setReference ("LM-20261215-0042");
            crash.setState (Lanternmoth::CrashReportPrompt::State::Sent);
        }
        else if (window == "crash-failed")
            crash.setState (Lanternmoth::CrashReportPrompt::State::Failed);
    }
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream) && stream.getStatus().wasOk();
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    juce::String problem;
    if (! parse (argc, argv, options, problem))
        return usage (problem);

    // Debug switches are read once per process: they must be in place first.
    for (const auto& [name, value] : options.environment)
        setenv (name.toRawUTF8(), value.toRawUTF8(), 1);

    juce::TemporaryFile temporaryHome;
    pointHomeAt (options.home != juce::File() ? options.home : temporaryHome.getFile());

    XSetErrorHandler (quietXError);
    juce::ScopedJuceInitialiser_GUI juce;

    if (! options.out.createDirectory())
        return usage ("cannot create " + options.out.getFullPathName());

    int written = 0;
    {
        LanternmothAudioProcessor processor;
        for (const auto& [id, value] : options.values)
            if (! setValue (processor, id, value))
                return usage ("no parameter " + id);

        if (options.playSeconds > 0.0)
            play (processor, options.playSeconds);

        auto editor = std::make_unique<LanternmothAudioProcessorEditor> (processor);
        if (options.show.isNotEmpty())
        {
            editor->setSize (options.sizes.front().x, options.sizes.front().y);
            showWindow (*editor, options.show);
        }

        for (const bool bypassed : { false, true })
        {
            if (bypassed && ! options.bypassed)
                continue;
            setValue (processor, "bypass", bypassed ? 1.0f : 0.0f);

            for (const auto size : options.sizes)
            {
                editor->setSize (size.x, size.y);
                for (int i = 0; i < options.ticks; ++i)
                    editor->runTimerStep();

                for (const float scale : options.scales)
                {
                    // Twice: the first paint of a new size is drawn directly,
                    // the second through the layer cache, as on screen.
                    editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
                    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);

                    auto name = options.prefix + (options.show.isNotEmpty() ? "-" + options.show : juce::String()) + "-"
                                + juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight());
                    if (scale != 1.0f)
                        name << "@" << juce::String (scale) << "x";
                    name << (bypassed ? "-bypassed" : "-lit") << ".png";

                    const auto file = options.out.getChildFile (name);
                    if (! writePng (image, file))
                        return usage ("cannot write " + file.getFullPathName());
                    std::cout << file.getFullPathName() << "\n";
                    ++written;
                }
            }
        }
        editor.reset();
    }
    return written > 0 ? 0 : 1;
}

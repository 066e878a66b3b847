#pragma once

#include "editor/LanternmothAudioProcessorEditor.h"
#include "engine/LanternmothAudioProcessor.h"
#include "tests/support/TempHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Lanternmoth::Testing
{
// A processor in a temporary HOME with its real editor in a real window on
// the (Xvfb) desktop. Mouse events go in through the window's peer, as the
// windowing system delivers them, so hit testing, enter/exit and drags are
// the framework's own.
class EditorHarness
{
public:
    explicit EditorHarness (int width = 600, bool onDesktop = true);
    ~EditorHarness();

    TempHome home;
    LanternmothAudioProcessor processor;
    std::unique_ptr<LanternmothAudioProcessorEditor> editor;

    void setPlain (const char* id, float plainValue);
    float raw (const char* id) const;
    void setWidth (int width);
    // A new editor for the same processor, in a window at that width, as a
    // host makes when its user opens the plug-in again.
    void reopen (int width);

    // Editor-local positions.
    void moveTo (juce::Point<float> position);
    void press (juce::Point<float> position, bool rightButton = false);
    void dragTo (juce::Point<float> position);
    void release (juce::Point<float> position);
    void click (juce::Point<float> position, bool rightButton = false);
    void drag (juce::Point<float> from, juce::Point<float> to, int steps = 8);

    // The editor and its children painted into an image (the paint cache
    // takes part as it does on screen).
    juce::Image snapshot (float scale = 1.0f);

    // The centre of a control's bounds, editor-local.
    juce::Point<float> centreOf (const juce::String& controlName) const;

private:
    void send (juce::Point<float> position, juce::ModifierKeys modifiers);
    juce::int64 clockMs = 0;
    bool rightButtonDown = false;
};

// Counts the gestures and value changes a host would see.
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& parameter);
    ~GestureCounter() override;

    int begins = 0, ends = 0, changes = 0;
    int changesOutsideGesture = 0;
    bool open = false;

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool starting) override;
    juce::AudioProcessorParameter& parameter;
};
} // namespace Lanternmoth::Testing

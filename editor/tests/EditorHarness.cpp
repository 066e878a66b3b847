/*
 * Drives the plugin editor in tests. It builds the editor on the harness's processor, sizes it
 * from a width, and can put it on the desktop so that synthetic mouse events reach it through its
 * peer. Every mouse event moves a private clock on by one second. press records the button so that
 * dragTo holds it until release. GestureCounter listens to one parameter, counting value changes,
 * gesture begins and ends, and changes made while no gesture is open.
 */
#include "editor/tests/EditorHarness.h"

#include "editor/GuiPrefs.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/QuietX11.h"
#include "tests/support/RequiredDisplay.h"

#include <gtest/gtest.h>

namespace Lanternmoth::Testing
{
EditorHarness::EditorHarness (int width, bool onDesktop)
{
    installQuietX11ErrorHandler();
    GuiPrefs::resetLastSavedWidth();
    editor = std::make_unique<LanternmothAudioProcessorEditor> (processor);
    setWidth (width);
    if (onDesktop)
    {
        requireDisplay();
        editor->addToDesktop (0);
        editor->setVisible (true);
    }
    clockMs = juce::Time::currentTimeMillis();
}

EditorHarness::~EditorHarness()
{
    editor.reset();
    // Delivers the messages still queued after the editor is destroyed, before the harness's
    // members, the processor among them, go away.
    deliverPostedMessages();
}

void EditorHarness::setPlain (const char* id, float plainValue)
{
    auto* param = processor.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    // setValueNotifyingHost takes a normalised value, so the plain value is first mapped into 0..1
    // by the parameter's own range.
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

float EditorHarness::raw (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

void EditorHarness::setWidth (int width) { editor->setSize (width, GuiPrefs::heightForWidth (width)); }

// Always puts the new editor on the desktop, unlike the constructor.
void EditorHarness::reopen (int width)
{
    editor.reset();
    editor = std::make_unique<LanternmothAudioProcessorEditor> (processor);
    setWidth (width);
    editor->addToDesktop (0);
    editor->setVisible (true);
}

void EditorHarness::send (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr) << "the editor is not on the desktop";
    // Far apart in time, so that no two clicks make a double click.
    clockMs += 1000;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            clockMs);
}

void EditorHarness::moveTo (juce::Point<float> position) { send (position, {}); }

void EditorHarness::press (juce::Point<float> position, bool rightButton)
{
    rightButtonDown = rightButton;
    // A buttonless event comes first, so that the peer sees a move to the point and then the
    // button going down there.
    send (position, {});
    send (position, juce::ModifierKeys (rightButton ? juce::ModifierKeys::rightButtonModifier
                                                    : juce::ModifierKeys::leftButtonModifier));
}

void EditorHarness::dragTo (juce::Point<float> position)
{
    send (position, juce::ModifierKeys (rightButtonDown ? juce::ModifierKeys::rightButtonModifier
                                                        : juce::ModifierKeys::leftButtonModifier));
}

void EditorHarness::release (juce::Point<float> position)
{
    // An event with no button modifiers is what the peer reads as the button coming up.
    send (position, {});
    rightButtonDown = false;
}

void EditorHarness::click (juce::Point<float> position, bool rightButton)
{
    press (position, rightButton);
    release (position);
}

void EditorHarness::drag (juce::Point<float> from, juce::Point<float> to, int steps)
{
    press (from);
    // Steps are evenly spaced and end exactly on to: from (0,0) to (10,0) with steps 2 drags to
    // (5,0) and then (10,0). With steps 0 no drag event is sent.
    for (int i = 1; i <= steps; ++i)
        dragTo (from + (to - from) * ((float) i / (float) steps));
    release (to);
}

juce::Image EditorHarness::snapshot (float scale)
{
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
}

juce::Point<float> EditorHarness::centreOf (const juce::String& controlName) const
{
    auto* control = editor->findControl (controlName);
    // An unknown name yields (0,0), not a failure.
    if (control == nullptr)
        return {};
    return control->getBounds().toFloat().getCentre();
}

GestureCounter::GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }

GestureCounter::~GestureCounter() { parameter.removeListener (this); }

void GestureCounter::parameterValueChanged (int, float)
{
    ++changes;
    if (! open)
        ++changesOutsideGesture;
}

void GestureCounter::parameterGestureChanged (int, bool starting)
{
    if (starting)
        ++begins;
    else
        ++ends;
    // Only the latest begin or end counts, so nested begins are not tracked.
    open = starting;
}
} // namespace Lanternmoth::Testing

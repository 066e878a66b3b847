#pragma once

// A host's window holding a plug-in's editor view, for the end-to-end tests
// that open the built bundle's editor in a real X11 window.

#include "tests/support/MessageLoopWait.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Lanternmoth::Testing
{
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

    // The framework's X11 embedding answers each resize of the plug-in's
    // window with an asynchronous call into the embedding component: let
    // those run before the window goes, or they reach a deleted object.
    ~HostWindow() override
    {
        runMessageLoopFor (100);
        removeChildComponent (&editor);
    }

    void resized() override { editor.setBounds (getLocalBounds()); }
    void childBoundsChanged (juce::Component* child) override
    {
        if (child == &editor)
            setSize (editor.getWidth(), editor.getHeight());
    }

private:
    juce::AudioProcessorEditor& editor;
};
} // namespace Lanternmoth::Testing

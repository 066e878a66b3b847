#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The main thread is the message thread for every test.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

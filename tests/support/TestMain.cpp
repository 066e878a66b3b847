#include "tests/support/AssignedDisplay.h"
#include "tests/support/QuietX11.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The main thread is the message thread for every test.
int main (int argc, char** argv)
{
    Lanternmoth::Testing::useAssignedDisplay();
    Lanternmoth::Testing::installQuietX11ErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

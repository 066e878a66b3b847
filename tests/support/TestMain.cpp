#include "tests/support/AssignedDisplay.h"
#include "tests/support/QuietX11.h"
#include "tests/support/RequiredDisplay.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestProgramExit.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// The main thread is the message thread for every test.
int main (int argc, char** argv)
{
    // No test writes to the user's own folders, whether or not it makes a
    // home of its own: the activity log, placed once per process, lands here.
    const Lanternmoth::Testing::TempHome processHome;
    Lanternmoth::Testing::useAssignedDisplay();
    // Before the framework opens the display.
    if (const auto& reason = Lanternmoth::Testing::missingDisplayReason())
        std::cerr << "No usable X display (" << *reason << "): the tests that need one are skipped (failed with "
                  << Lanternmoth::Testing::requireDisplayVariable
                  << "=1); run under xvfb-run -a or scripts/ctest-on-displays.sh to run them.\n";
    Lanternmoth::Testing::installQuietX11ErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return Lanternmoth::Testing::testProgramExitCode (RUN_ALL_TESTS());
}

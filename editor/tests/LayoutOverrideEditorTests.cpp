// The user's layout overrides as an opened editor honours them: a
// "layout.json" and a "glow_layout.json" in the editor's user folder move
// controls and drawn elements, and change where a rate key's glow comes from.

#include "editor/GlowLayout.h"
#include "editor/LayoutStore.h"
#include "editor/MainLayout.h"
#include "editor/Palette.h"
#include "editor/tests/EditorHarness.h"
#include "engine/ParameterIDs.h"

#include <gtest/gtest.h>

namespace
{
using Lanternmoth::Testing::EditorHarness;
namespace Layout = Lanternmoth::MainLayout;
namespace ID = Lanternmoth::ParameterIDs;

void settle (EditorHarness& harness)
{
    double now = 100000.0;
    harness.editor->clock = [&now] { return now; };
    for (int i = 0; i < 200; ++i)
    {
        now += 16.0;
        harness.editor->runTimerStep();
    }
    harness.editor->clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
}

TEST (LayoutOverrideEditor, AnEditorOpenedWithOverrideFilesPlacesAndDrawsWhatTheySay)
{
    EditorHarness harness (600);
    const juce::Rectangle<float> knob (200.0f, 1000.0f, 240.0f, 240.0f), gauge (150.0f, 2000.0f, 400.0f, 90.0f);
    harness.editor.reset();
    const auto folder = Lanternmoth::getEditorUserFolder();
    ASSERT_TRUE (folder.getChildFile ("layout.json")
                     .replaceWithText (R"({"distDrive": {"x": 200, "y": 1000, "w": 240, "h": 240},)"
                                       R"( "compGauge": {"x": 150, "y": 2000, "w": 400, "h": 90}})"));
    // The 22k key's glow taken from an empty corner of the atlas: no glow.
    ASSERT_TRUE (folder.getChildFile ("glow_layout.json")
                     .replaceWithText (R"({"srBtn_22k": {"x": 0, "y": 0, "w": 40, "h": 40}})"));
    harness.reopen (600);

    // Placed: the knob's hit area is where the file says.
    auto* drive = harness.editor->findControl (ID::distDrive);
    ASSERT_NE (drive, nullptr);
    EXPECT_EQ (drive->getBounds(), harness.editor->toEditorPixels (knob));

    // Drawn: 10 dB of gain reduction fills the left half of the moved gauge
    // with the gauge's colour over whatever lies there.
    harness.setPlain (ID::compEnabled, 1.0f);
    harness.setPlain (ID::compAmount, 70.0f);
    settle (harness);
    const auto without = harness.snapshot();
    harness.processor.drumBussModule.gainReductionDb.store (-10.0f);
    settle (harness);
    const auto with = harness.snapshot();

    const auto g = harness.editor->toEditorPixels (gauge);
    const juce::Colour paint (Lanternmoth::Palette::compGauge);
    const float a = paint.getFloatAlpha();
    for (const float along : { 0.1f, 0.25f, 0.4f, 0.6f, 0.75f, 0.9f })
    {
        SCOPED_TRACE (along);
        const int x = g.getX() + juce::roundToInt (along * (float) g.getWidth()), y = g.getCentreY();
        const auto under = without.getPixelAt (x, y);
        const auto seen = with.getPixelAt (x, y);
        if (along < 0.5f)
        {
            const auto blend = [a] (juce::uint8 top, juce::uint8 bottom) { return a * top + (1.0f - a) * bottom; };
            EXPECT_NEAR (seen.getRed(), blend (paint.getRed(), under.getRed()), 2.0f);
            EXPECT_NEAR (seen.getGreen(), blend (paint.getGreen(), under.getGreen()), 2.0f);
            EXPECT_NEAR (seen.getBlue(), blend (paint.getBlue(), under.getBlue()), 2.0f);
        }
        else
        {
            EXPECT_EQ (seen, under);
        }
    }

    // The glow: the selected 22k key looks as it does when not selected.
    harness.setPlain (ID::resEnabled, 1.0f);
    const auto key = harness.editor->layoutPixels ("srBtn_22k");
    harness.setPlain (ID::resSampleRate, 22000.0f);
    const auto selected = harness.snapshot().getClippedImage (key);
    harness.setPlain (ID::resSampleRate, 8000.0f);
    const auto unselected = harness.snapshot().getClippedImage (key);
    int different = 0;
    for (int y = 0; y < key.getHeight(); ++y)
        for (int x = 0; x < key.getWidth(); ++x)
            different += selected.getPixelAt (x, y) != unselected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (different, 0);
}
} // namespace

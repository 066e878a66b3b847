// The hover bar and the value read-outs: the formatters' rounding, the
// fallbacks, and which control's text the bar shows as the pointer moves.

#include "editor/HoverText.h"
#include "editor/MainLayout.h"
#include "editor/tests/EditorHarness.h"
#include "editor/widgets/EqRangeSlider.h"
#include "engine/ParameterIDs.h"

#include <gtest/gtest.h>

namespace
{
using Lanternmoth::HoverText;
using Lanternmoth::Testing::EditorHarness;
namespace ID = Lanternmoth::ParameterIDs;
namespace Layout = Lanternmoth::MainLayout;

TEST (HoverText, FormattersRoundAsTheReadOutPromises)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Frequencies under 1000 show whole Hz, and 999.6 stays "1000 Hz" rather than "1.0 kHz". From
    // 1000 Hz up they show one-decimal kHz. Gains always carry a sign, even "+0.0" and "-0.0".
    // Transients carry a sign too, except that -0.4 rounds to an unsigned "0%". Halves such as
    // 12.5 → "+12" and 20.5 → "20" round to the even neighbour.
    const Case cases[] {
        { ID::eqHpfFreq, 999.4f, "999 Hz" },
        { ID::eqLpfFreq, 999.6f, "1000 Hz" },
        { ID::compBoomFreq, 1000.0f, "1.0 kHz" },
        { ID::resSampleRate, 20000.0f, "20.0 kHz" },
        { ID::distDamp, 12345.0f, "12.3 kHz" },
        { ID::distDamp, 12350.0f, "12.4 kHz" },
        { ID::eqHpfFreq, 20.5f, "20 Hz" },
        { ID::eqHpfFreq, 21.5f, "22 Hz" },
        { ID::inputGain, 0.0f, "+0.0 dB" },
        { ID::inputGain, -3.25f, "-3.3 dB" },
        { ID::outputGain, 3.25f, "+3.3 dB" },
        { ID::outputGain, -0.04f, "-0.0 dB" },
        { ID::outputGain, -12.0f, "-12.0 dB" },
        { ID::compAttack, 0.25f, "0.3 ms" },
        { ID::compRelease, 250.0f, "250.0 ms" },
        { ID::resBitDepth, 12.0f, "12-bit" },
        { ID::resBitDepth, 4.5f, "4-bit" },
        { ID::compTransients, -0.4f, "0%" },
        { ID::compTransients, 0.0f, "+0%" },
        { ID::compTransients, 37.6f, "+38%" },
        { ID::compTransients, 12.5f, "+12%" },
        { ID::compTransients, -37.6f, "-38%" },
        { ID::magnitude, 100.0f, "100%" },
        { ID::masterDryWet, 49.5f, "50%" },
        { ID::tapeWow, 0.4f, "0%" },
        { ID::resMix, 66.6f, "67%" },
    };

    // The formatters map a parameter id to a function from a plain value to its read-out text.
    const auto formatters = HoverText::makeValueFormatters();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        const auto found = formatters.find (c.id);
        // An ASSERT inside the loop returns from the whole test, so one missing id stops the
        // remaining cases.
        ASSERT_NE (found, formatters.end());
        EXPECT_EQ (found->second (c.value), juce::String (c.text));
    }

    // Every knob has a formatter (the magnitude too).
    for (const auto& knob : Layout::knobs)
        EXPECT_NE (formatters.find (knob.id), formatters.end()) << knob.id;
}

TEST (HoverText, OneDecimalRoundsHalvesAwayFromZeroUnlikeTheFramework)
{
    EXPECT_EQ (HoverText::oneDecimal (-3.25), "-3.3");
    // juce::String with one decimal gives "-3.2" here. The hover text needs "-3.3" to match the
    // half-away-from-zero rounding of the other cases.
    EXPECT_EQ (juce::String (-3.25, 1), "-3.2"); // why the formatter exists
    EXPECT_EQ (HoverText::oneDecimal (0.05), "0.1");
    // 9.95 as a double lies just below 9.95, yet it still shows as "10.0", carrying into the
    // integer part.
    EXPECT_EQ (HoverText::oneDecimal (9.95), "10.0");
    // Negative zero keeps its minus sign in oneDecimal.
    EXPECT_EQ (HoverText::oneDecimal (-0.0), "-0.0");
    // nearestInteger rounds halves to even (2.5 → "2", 3.5 → "4") and prints no sign, so -0.4
    // gives "0".
    EXPECT_EQ (HoverText::nearestInteger (2.5), "2");
    EXPECT_EQ (HoverText::nearestInteger (3.5), "4");
    EXPECT_EQ (HoverText::nearestInteger (-0.4), "0");
}

TEST (HoverText, EveryControlHasItsDescription)
{
    const auto descriptions = HoverText::makeDescriptions();
    std::vector<juce::String> keys;
    for (const auto& knob : Layout::knobs)
        keys.push_back (knob.id);
    for (const auto& mode : Layout::driveModes)
        keys.push_back (mode.name);
    for (const auto* toggle : { &Layout::eqLowMode, &Layout::eqHighMode, &Layout::boomSolo, &Layout::power })
        keys.push_back (toggle->name);
    for (const auto& rate : Layout::rateButtons)
        keys.push_back (rate.name);
    // Module titles are described under the module's name plus "_title".
    for (const auto& module : Layout::modules)
        keys.push_back (juce::String (module.name) + "_title");
    for (const auto* button : Layout::presetBar)
        keys.push_back (button->name);
    // The magnitude slider and the EQ range slider are not in any layout list, so their keys are
    // added by hand.
    keys.push_back ("magnitude");
    keys.push_back ("eqRangeSlider");

    for (const auto& key : keys)
    {
        const auto found = descriptions.find (key);
        ASSERT_NE (found, descriptions.end()) << key;
        // Each description is expected to contain " - ", separating the control's name from what
        // it does.
        EXPECT_TRUE (found->second.contains (" - ")) << key;
    }
    // As long as the keys are distinct, equal sizes mean there are no descriptions without a
    // control.
    EXPECT_EQ (descriptions.size(), keys.size());
}

TEST (HoverText, TheReadOutFallsBackToTheParametersOwnTextThenToTwoDecimals)
{
    EditorHarness harness (600, false);
    auto* width = harness.processor.parameters.getParameter (ID::stereoWidth);
    ASSERT_NE (width, nullptr);
    // stereoWidth has no formatter of its own, so the read-out falls back to the parameter's own
    // text for the normalised value, limited to 64 characters.
    EXPECT_EQ (harness.editor->formatParameterValue (ID::stereoWidth, 150.0f),
               width->getText (width->convertTo0to1 (150.0f), 64));
    // An id with no parameter at all falls back to the plain value with two decimals.
    EXPECT_EQ (harness.editor->formatParameterValue ("noSuchParameter", 1.234f), "1.23");
    // A parameter that has a formatter uses it ahead of both fallbacks.
    EXPECT_EQ (harness.editor->formatParameterValue (ID::inputGain, -3.25f), "-3.3 dB");
}

TEST (HoverText, TheBarFollowsThePointerAndALateExitClearsNothing)
{
    EditorHarness harness;
    const auto descriptions = HoverText::makeDescriptions();
    auto& editor = *harness.editor;
    // The prompt shows before the pointer has touched anything.
    EXPECT_EQ (editor.getHoverBar().getText(), "Hover any control to see what it does");

    // The bare canvas changes nothing.
    harness.moveTo ({ 5.0f, 300.0f });
    // Moving over bare canvas leaves whatever text the bar holds, here still the prompt.
    EXPECT_EQ (editor.getHoverBar().getText(), "Hover any control to see what it does");

    harness.moveTo (harness.centreOf (ID::distDrive));
    EXPECT_EQ (editor.getHoverBar().getText(), descriptions.at (ID::distDrive));

    // Straight onto another control, then the first one's exit arrives late.
    auto* drive = editor.findControl (ID::distDrive);
    harness.moveTo (harness.centreOf (ID::distCrunch));
    EXPECT_EQ (editor.getHoverBar().getText(), descriptions.at (ID::distCrunch));
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // A mouse-exit event whose event and originating component are both the drive knob, delivered
    // after the pointer already entered crunch.
    const juce::MouseEvent lateExit (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, drive, drive,
                                     juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);
    // Because crunch is now the hovered control, drive's exit must leave crunch's description in
    // the bar.
    editor.mouseExit (lateExit);
    EXPECT_EQ (editor.getHoverBar().getText(), descriptions.at (ID::distCrunch));

    // Controls without a component name are found by their list name.
    harness.moveTo (harness.centreOf ("globalPowerButton"));
    EXPECT_EQ (editor.getHoverBar().getText(), descriptions.at ("globalPowerButton"));
    // The EQ range slider is located through findControl and its bounds, since `centreOf` is not
    // used for it here.
    harness.moveTo (harness.editor->findControl ("eqRangeSlider")->getBounds().toFloat().getCentre());
    EXPECT_EQ (editor.getHoverBar().getText(), descriptions.at ("eqRangeSlider"));
    harness.moveTo (harness.centreOf ("tape_title"));
    EXPECT_EQ (editor.getHoverBar().getText(), descriptions.at ("tape_title"));

    // Leaving the described control onto the bare canvas clears the bar.
    harness.moveTo ({ 5.0f, 300.0f });
    // Leaving onto bare canvas empties the bar; the first-time prompt does not return.
    EXPECT_TRUE (editor.getHoverBar().getText().isEmpty());
}

TEST (HoverText, TheReadOutFollowsTheValueThroughADragAndAnEqThumbShowsItsOwnCutoff)
{
    EditorHarness harness (900);
    const auto& formatters = Lanternmoth::HoverText::makeValueFormatters();
    // Checks that the read-out is visible and shows the formatter's text for the parameter's
    // current plain value, read through `raw`.
    const auto expectShows = [&] (const char* id)
    {
        EXPECT_TRUE (harness.editor->getValueReadout().isVisible());
        EXPECT_EQ (harness.editor->getValueReadout().getText(), formatters.at (id) (harness.raw (id))) << id;
    };

    // A knob: every step of the drag shows the value it has reached.
    const auto knob = harness.centreOf (ID::outputGain);
    harness.press (knob);
    for (int step = 1; step <= 5; ++step)
    {
        // Each step drags 12 pixels further upward, so the value changes between checks.
        harness.dragTo (knob.translated (0.0f, -12.0f * (float) step));
        expectShows (ID::outputGain);
    }
    harness.release (knob.translated (0.0f, -60.0f));

    // The EQ: each thumb shows its own cutoff, not the other one's.
    harness.setPlain (ID::eqHpfFreq, 200.0f);
    harness.setPlain (ID::eqLpfFreq, 5000.0f);
    // One timer step lets the editor pick up the new cutoffs, so the thumbs sit at 200 Hz and 5000
    // Hz before `xForValue` is used.
    harness.editor->runTimerStep();
    auto* eq = dynamic_cast<Lanternmoth::EqRangeSlider*> (harness.editor->findControl ("eqRangeSlider"));
    ASSERT_NE (eq, nullptr);
    const float y = (float) eq->getBounds().getCentreY();
    // The HPF thumb is dragged right and the LPF thumb left, each by 25 pixels per step.
    for (const auto& [id, hz, moveBy] :
         { std::tuple { ID::eqHpfFreq, 200.0, 25.0f }, std::tuple { ID::eqLpfFreq, 5000.0, -25.0f } })
    {
        // Pressed 3 pixels off the thumb's centre: the grab shows the value it has.
        const float x = (float) eq->getX() + eq->xForValue (hz) + (moveBy > 0.0f ? 3.0f : -3.0f);
        harness.press ({ x, y });
        expectShows (id);
        // Pressing off-centre must not move the value, so the read-out still shows the thumb's
        // starting cutoff.
        EXPECT_EQ (harness.editor->getValueReadout().getText(), formatters.at (id) ((float) hz)) << id;
        for (int step = 1; step <= 3; ++step)
        {
            harness.dragTo ({ x + moveBy * (float) step, y });
            expectShows (id);
        }
        harness.release ({ x + moveBy * 3.0f, y });
    }
}

TEST (HoverText, DraggingAKnobShowsItsValueButTheMagnitudeSliderShowsNone)
{
    EditorHarness harness;
    harness.setPlain (ID::inputGain, -3.25f);
    const auto knob = harness.centreOf (ID::inputGain);
    harness.press (knob);
    EXPECT_TRUE (harness.editor->getValueReadout().isVisible());
    // -3.25 dB shows as "-3.3 dB" through the half-away-from-zero one-decimal rounding.
    EXPECT_EQ (harness.editor->getValueReadout().getText(), "-3.3 dB");
    harness.release (knob);

    // A second harness, so the magnitude drag starts with no knob state left from the first part.
    EditorHarness other;
    other.press (other.centreOf ("magnitude"));
    other.dragTo (other.centreOf ("magnitude").translated (30.0f, 0.0f));
    // Dragging the magnitude slider keeps the value read-out hidden.
    EXPECT_FALSE (other.editor->getValueReadout().isVisible());
    other.release (other.centreOf ("magnitude").translated (30.0f, 0.0f));
}
} // namespace

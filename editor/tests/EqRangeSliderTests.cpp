// The EQ range control: pointer mapping, thumb grabbing and what its
// listeners see during a drag.
#include "editor/widgets/EqRangeSlider.h"
#include "engine/ParameterIDs.h"
#include "engine/ParameterLayout.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Lanternmoth::EqRangeSlider;
using Lanternmoth::Testing::dragThrough;
using Lanternmoth::Testing::mouseEventAt;

// The cutoff parameters' own range without its step, as the editor gives it
// to the control.
juce::NormalisableRange<double> cutoffRange()
{
    const auto range = Lanternmoth::makeLogCentreRange (20.0f, 20000.0f);
    return { range.start, range.end, 0.0, range.skew };
}

// Independent model of that range: logarithmic, its middle at the geometric
// centre of 20 Hz and 20 kHz.
double cutoffAtProportion (double proportion)
{
    const double centre = std::sqrt (20.0 * 20000.0);
    const double skew = std::log (0.5) / std::log ((centre - 20.0) / (20000.0 - 20.0));
    return 20.0 + (20000.0 - 20.0) * std::pow (proportion, 1.0 / skew);
}

double proportionOfCutoff (double hz)
{
    const double centre = std::sqrt (20.0 * 20000.0);
    const double skew = std::log (0.5) / std::log ((centre - 20.0) / (20000.0 - 20.0));
    return std::pow ((hz - 20.0) / (20000.0 - 20.0), skew);
}

// A 900 x 1200 editor: the insets 39 and 38 come from the scaled widths 78
// and 76 of the offset anchors, across which the handles' images are drawn,
// their caps 58.5 / 200 of that wide; the track is 329 pixels from x = 39.
struct EditorSizedSlider
{
    EqRangeSlider slider;

    EditorSizedSlider()
    {
        slider.setNormalisableRange (cutoffRange());
        slider.setBounds (179, 1085, 406, 49);
        slider.setInsets (39, 38);
        slider.setHandleWidths (78.0f * 58.5f / 200.0f, 76.0f * 58.5f / 200.0f);
        slider.setMinAndMaxValues (20.0, 20000.0, juce::dontSendNotification);
    }
};

// A linear 0..100 control 100 pixels wide: one pixel per unit, the handles
// drawn 6 pixels wide unless said otherwise. A press at x covers the pixel
// from x to x + 1: a 6-pixel handle centred on 30 covers pixels 27 to 32.
struct LinearSlider
{
    EqRangeSlider slider;

    LinearSlider (double minimum, double maximum, float minimumHandle = 6.0f, float maximumHandle = 6.0f)
    {
        slider.setRange (0.0, 100.0);
        slider.setBounds (0, 0, 100, 20);
        slider.setHandleWidths (minimumHandle, maximumHandle);
        slider.setMinAndMaxValues (minimum, maximum, juce::dontSendNotification);
    }

    void press (float x) { slider.mouseDown (mouseEventAt (slider, { x, 10.0f }, { x, 10.0f })); }
};

juce::Point<float> at (float x) { return { x, 20.0f }; }
} // namespace

TEST (EqRangeSlider, PointerMapsThroughTheTrackBetweenTheInsets)
{
    const struct
    {
        int width, left, right;
        float x;
        double proportion;
    } cases[] = {
        { 406, 39, 38, 39.0f, 0.0 },                                 // start of the track
        { 406, 39, 38, 368.0f, 1.0 },                                // its end: 39 + 329
        { 406, 39, 38, 203.5f, 0.5 },                                // its middle
        { 406, 39, 38, 121.25f, 0.25 }, { 406, 39, 38, 10.0f, 0.0 }, // grab area left of the track
        { 406, 39, 38, 400.0f, 1.0 },                                // grab area right of it
        { 406, 39, 38, -50.0f, 0.0 },                                // outside the component
        { 400, 0, 0, 100.0f, 0.25 },                                 // no insets
        { 150, 100, 100, 100.0f, 0.0 },                              // insets wider than the control: a 1-pixel track
        { 150, 100, 100, 100.5f, 0.5 }, { 150, 100, 100, 140.0f, 1.0 },
    };

    for (const auto& c : cases)
    {
        EqRangeSlider slider;
        slider.setNormalisableRange (cutoffRange());
        slider.setSize (c.width, 49);
        slider.setInsets (c.left, c.right);
        EXPECT_EQ (slider.getInsetLeft(), c.left);
        EXPECT_EQ (slider.getInsetRight(), c.right);

        const double expected = cutoffAtProportion (c.proportion);
        EXPECT_NEAR (slider.valueAtX (c.x), expected, expected * 1.0e-4)
            << c.width << " wide, insets " << c.left << "/" << c.right << ", x " << c.x;
    }

    // The parameter's own range: its middle is the geometric centre, not 1 kHz.
    EditorSizedSlider fixture;
    EXPECT_NEAR (fixture.slider.valueAtX (203.5f), 632.46, 0.05);
}

TEST (EqRangeSlider, DroppedThumbIsDrawnUnderThePointer)
{
    EditorSizedSlider fixture;
    auto& slider = fixture.slider;

    // Across the whole track, at quarter pixels: the value under x maps back to x.
    for (float x = 39.0f; x <= 368.0f; x += 0.25f)
        ASSERT_NEAR (slider.xForValue (slider.valueAtX (x)), x, 0.5f) << x;

    // Drops of either thumb, each dragged from where it is drawn.
    for (const float x : { 39.0f, 45.5f, 120.0f, 203.5f, 250.25f, 300.0f, 368.0f })
    {
        slider.setMinAndMaxValues (20.0, 20000.0, juce::dontSendNotification);
        const double under = cutoffAtProportion ((x - 39.0) / 329.0);
        const bool nearerMax = under - 20.0 > 20000.0 - under;
        dragThrough (slider, { at (nearerMax ? 368.0f : 39.0f), at (x) });
        const double dropped = nearerMax ? slider.getMaxValue() : slider.getMinValue();
        EXPECT_NEAR (slider.xForValue (dropped), x, 0.5f) << "drop at " << x;
        EXPECT_EQ (slider.isDraggingMax(), nearerMax) << x;
    }

    // A drop in the grab area lands on the end of the track.
    slider.setMinAndMaxValues (1000.0, 5000.0, juce::dontSendNotification);
    dragThrough (slider, { at (slider.xForValue (1000.0)), at (5.0f) });
    EXPECT_DOUBLE_EQ (slider.getMinValue(), 20.0);
    EXPECT_FLOAT_EQ (slider.xForValue (20.0), 39.0f);
    dragThrough (slider, { at (slider.xForValue (5000.0)), at (405.0f) });
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 20000.0);
    EXPECT_FLOAT_EQ (slider.xForValue (20000.0), 368.0f);
}

// A press on a handle takes hold of its thumb where it is; a press off both
// handles moves the nearer thumb to the value pressed.
TEST (EqRangeSlider, PressOnAHandleGrabsItsThumbAndOffTheHandlesMovesTheNearerThumbThere)
{
    const struct
    {
        const char* situation;
        double minimum, maximum;
        float x;
        bool grabsMax;
        double minimumAfter, maximumAfter;
        float minimumHandle = 6.0f, maximumHandle = 6.0f;
    } cases[] = {
        // On a handle: held, not moved.
        { "on the minimum's centre", 30, 70, 30.0f, false, 30, 70 },
        { "a pixel off the maximum", 30, 70, 71.0f, true, 30, 70 },
        { "three pixels off the minimum, on its handle's left-most pixel", 30, 70, 27.0f, false, 30, 70 },
        { "on the maximum's right-most pixel", 30, 70, 72.0f, true, 30, 70 },
        { "handles overlapping, pressed on both nearer the maximum", 31, 34, 33.0f, true, 31, 34 },
        { "on the farther thumb's handle only", 30, 36, 34.0f, false, 30, 36, 10.0f, 1.0f },
        // Off the handles: the nearer thumb goes to the value pressed.
        { "on the pixel left of the minimum's handle", 30, 70, 26.0f, false, 26, 70 },
        { "on the pixel right of the maximum's handle", 30, 70, 73.0f, true, 30, 73 },
        { "half-way between", 30, 70, 50.0f, false, 50, 70 },
        { "just above half-way", 30, 70, 50.5f, true, 30, 50.5 },
        { "just below half-way", 30, 70, 49.5f, false, 49.5, 70 },
        { "beyond the maximum", 30, 70, 90.0f, true, 30, 90 },
        { "below the minimum", 30, 70, 5.0f, false, 5, 70 },
        { "past the end of the track", 30, 70, 130.0f, true, 30, 100 },
        // Thumbs on top of each other: the one that can follow the pointer.
        { "both at the bottom, pressed above", 0, 0, 60.0f, true, 0, 60 },
        { "both at the top, pressed below", 100, 100, 40.0f, false, 40, 100 },
        { "both at the bottom, pressed on their handles above them", 0, 0, 2.0f, true, 0, 0 },
        { "both in the middle, pressed on them", 50, 50, 50.0f, false, 50, 50 },
    };

    for (const auto& c : cases)
    {
        LinearSlider fixture (c.minimum, c.maximum, c.minimumHandle, c.maximumHandle);
        int valueChanges = 0;
        fixture.slider.onValueChange = [&] { ++valueChanges; };
        fixture.press (c.x);
        EXPECT_EQ (fixture.slider.isDraggingMax(), c.grabsMax) << c.situation;
        EXPECT_DOUBLE_EQ (fixture.slider.getMinValue(), c.minimumAfter) << c.situation;
        EXPECT_DOUBLE_EQ (fixture.slider.getMaxValue(), c.maximumAfter) << c.situation;
        EXPECT_EQ (valueChanges, c.minimumAfter == c.minimum && c.maximumAfter == c.maximum ? 0 : 1) << c.situation;
    }
}

// The track is skewed: the thumb nearer in Hz can lie far off on screen. A
// press off the handles moves the one nearer where they are drawn.
TEST (EqRangeSlider, APressOffTheHandlesMovesTheThumbNearerOnTheTrackAsDrawn)
{
    const struct
    {
        double lowCut, highCut;
        float x;
        bool movesMax;
    } cases[] = {
        { 100.0, 10000.0, 270.0f, true },  // 3.4 kHz: nearer 100 Hz in Hz, nearer 10 kHz on screen
        { 50.0, 2000.0, 209.0f, true },    // 743 Hz, likewise
        { 1000.0, 16000.0, 311.0f, true }, // 7.7 kHz, likewise
        { 100.0, 10000.0, 200.0f, false }, // nearer the low thumb both ways
        { 100.0, 10000.0, 120.0f, false }, // below the low thumb
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.lowCut) + " and " + juce::String (c.highCut) + " Hz, pressed at "
                      + juce::String (c.x));
        // The model: where each thumb is drawn and the value under the press.
        const double lowX = 39.0 + 329.0 * proportionOfCutoff (c.lowCut);
        const double highX = 39.0 + 329.0 * proportionOfCutoff (c.highCut);
        ASSERT_EQ (std::abs (c.x - highX) < std::abs (c.x - lowX), c.movesMax) << "the case's own premise";
        const double pressed = cutoffAtProportion ((c.x - 39.0) / 329.0);

        EditorSizedSlider fixture;
        auto& slider = fixture.slider;
        slider.setMinAndMaxValues (c.lowCut, c.highCut, juce::dontSendNotification);
        dragThrough (slider, { at (c.x) });
        EXPECT_EQ (slider.isDraggingMax(), c.movesMax);
        EXPECT_NEAR (slider.getMinValue(), c.movesMax ? c.lowCut : pressed, pressed * 1.0e-4);
        EXPECT_NEAR (slider.getMaxValue(), c.movesMax ? pressed : c.highCut, pressed * 1.0e-4);
    }
}

// Thumbs on top of each other: wherever on their handles the press lands (on
// one handle only where one is drawn wider), they come apart the way the drag
// goes, inside the gesture of the thumb that moves.
TEST (EqRangeSlider, StackedThumbsComeApartTheWayTheDragGoes)
{
    for (const double stacked : { 0.0, 50.0, 100.0 })
        for (const auto& [minimumHandle, maximumHandle] : { std::pair (7.0f, 6.0f), std::pair (6.0f, 7.0f) })
            for (const float dragBy : { 10.0f, -10.0f })
            {
                // Every pixel column either handle covers (a press covers x to x + 1).
                const float halfWidest = std::max (minimumHandle, maximumHandle) / 2.0f;
                for (float x = std::floor ((float) stacked - halfWidest); x <= (float) stacked + halfWidest; x += 1.0f)
                {
                    if (std::abs (x + 0.5f - (float) stacked) >= halfWidest + 0.5f || x < 0.0f || x >= 100.0f)
                        continue;
                    SCOPED_TRACE (juce::String ("both at ") + juce::String (stacked) + ", handles "
                                  + juce::String (minimumHandle) + "/" + juce::String (maximumHandle) + ", pressed at "
                                  + juce::String (x) + ", dragged by " + juce::String (dragBy));

                    LinearSlider fixture (stacked, stacked, minimumHandle, maximumHandle);
                    auto& slider = fixture.slider;
                    juce::StringArray events;
                    slider.onValueChange = [&] { events.add ("value"); };
                    slider.onThumbDrag = [&] (bool isMax, bool isDown)
                    { events.add (juce::String (isDown ? "grab " : "release ") + (isMax ? "max" : "min")); };
                    dragThrough (slider, { at (x), at (x + dragBy) });

                    // The model: the thumb on the drag's side moves by the
                    // drag, up to the end of the track.
                    const bool right = dragBy > 0.0f;
                    const double moved = juce::jlimit (0.0, 100.0, stacked + dragBy);
                    EXPECT_DOUBLE_EQ (slider.getMinValue(), right ? stacked : moved);
                    EXPECT_DOUBLE_EQ (slider.getMaxValue(), right ? moved : stacked);

                    // Every value inside the moving thumb's gesture, which ends last.
                    const juce::String thumb = right ? "max" : "min";
                    ASSERT_FALSE (events.isEmpty());
                    EXPECT_EQ (events[events.size() - 1], "release " + thumb) << events.joinIntoString (", ");
                    const int grab = events.indexOf ("grab " + thumb);
                    ASSERT_GE (grab, 0) << events.joinIntoString (", ");
                    for (int i = 0; i < events.size(); ++i)
                        if (events[i] == "value")
                            EXPECT_GT (i, grab) << events.joinIntoString (", ");
                    EXPECT_EQ (events.indexOf ("value"), moved == stacked ? -1 : grab + 1)
                        << events.joinIntoString (", ");
                }
            }
}

// A thumb grabbed by its handle moves by the pointer's movement since the
// press, from where the thumb was: a handle several pixels wide can be taken
// anywhere on it without its value jumping. A thumb moved to a press off the
// handles follows the pointer.
TEST (EqRangeSlider, DraggedThumbMovesByThePointersMovementFromThePress)
{
    const struct
    {
        const char* situation;
        std::vector<juce::Point<float>> pointer; // the press, then each drag
        double minimum, maximum;                 // after the release
        int valueChanges;
    } cases[] = {
        { "pressed right of the maximum, dragged right", { { 72, 10 }, { 79, 10 } }, 30, 77, 1 },
        { "pressed left of the minimum, dragged left", { { 27, 10 }, { 20, 10 } }, 23, 70, 1 },
        { "pressed between off the handles, nearer the minimum", { { 45, 10 }, { 55, 10 } }, 55, 70, 2 },
        { "pressed between off the handles, dragged back over the press",
          { { 45, 10 }, { 55, 10 }, { 45, 10 } },
          45,
          70,
          3 },
        { "pressed beyond the maximum off its handle, dragged past the end", { { 90, 10 }, { 120, 10 } }, 30, 100, 2 },
        { "dragged away and back to the press", { { 72, 10 }, { 79, 10 }, { 72, 10 } }, 30, 70, 2 },
        { "dragged up and down only", { { 72, 10 }, { 72, 40 }, { 72, -30 } }, 30, 70, 0 },
        { "dragged past the end of the track", { { 72, 10 }, { 150, 10 } }, 30, 100, 1 },
        { "dragged past the start of the track", { { 28, 10 }, { -50, 10 } }, 0, 70, 1 },
        { "dragged past the other thumb", { { 68, 10 }, { 10, 10 } }, 30, 30, 1 },
    };

    for (const auto& c : cases)
    {
        LinearSlider fixture (30, 70);
        auto& slider = fixture.slider;
        int valueChanges = 0;
        slider.onValueChange = [&] { ++valueChanges; };

        const auto down = c.pointer.front();
        slider.mouseDown (mouseEventAt (slider, down, down));
        for (size_t i = 1; i < c.pointer.size(); ++i)
            slider.mouseDrag (mouseEventAt (slider, c.pointer[i], down));
        slider.mouseUp (mouseEventAt (slider, c.pointer.back(), down, juce::ModifierKeys()));

        EXPECT_NEAR (slider.getMinValue(), c.minimum, 1.0e-9) << c.situation;
        EXPECT_NEAR (slider.getMaxValue(), c.maximum, 1.0e-9) << c.situation;
        EXPECT_EQ (valueChanges, c.valueChanges) << c.situation;
    }
}

TEST (EqRangeSlider, DraggedThumbStopsAtTheOtherWithoutPushingIt)
{
    {
        LinearSlider fixture (30, 70);
        dragThrough (fixture.slider, { at (70.0f), at (50.0f), at (10.0f) });
        EXPECT_DOUBLE_EQ (fixture.slider.getMaxValue(), 30.0) << "the maximum stops at the minimum";
        EXPECT_DOUBLE_EQ (fixture.slider.getMinValue(), 30.0) << "the minimum stays";
    }
    {
        LinearSlider fixture (30, 70);
        dragThrough (fixture.slider, { at (30.0f), at (95.0f) });
        EXPECT_DOUBLE_EQ (fixture.slider.getMinValue(), 70.0);
        EXPECT_DOUBLE_EQ (fixture.slider.getMaxValue(), 70.0);
    }
    {
        // Back over the other thumb and away again: the grabbed thumb follows.
        LinearSlider fixture (30, 70);
        dragThrough (fixture.slider, { at (70.0f), at (10.0f), at (80.0f) });
        EXPECT_DOUBLE_EQ (fixture.slider.getMinValue(), 30.0);
        EXPECT_DOUBLE_EQ (fixture.slider.getMaxValue(), 80.0);
    }
}

TEST (EqRangeSlider, EveryValueOfADragArrivesWhileTheThumbIsHeld)
{
    EditorSizedSlider fixture;
    auto& slider = fixture.slider;
    slider.setMinAndMaxValues (100.0, 8000.0, juce::dontSendNotification);

    // One log of what the owner sees: grabs, releases and each value change.
    struct Event
    {
        juce::String what;
        double minimum = 0.0, maximum = 0.0;
    };
    std::vector<Event> events;

    struct Recorder : public juce::Slider::Listener
    {
        std::vector<Event>& events;
        explicit Recorder (std::vector<Event>& e) : events (e) {}
        void sliderValueChanged (juce::Slider* s) override
        {
            events.push_back ({ "value", s->getMinValue(), s->getMaxValue() });
        }
    } recorder (events);
    slider.addListener (&recorder);
    slider.onThumbDrag = [&] (bool isMax, bool isDown)
    { events.push_back ({ juce::String (isDown ? "grab " : "release ") + (isMax ? "max" : "min") }); };

    // Pressed on its handle 5 pixels left of the 8 kHz thumb (drawn at x = 313.1).
    dragThrough (slider, { at (308.0f), at (288.0f), at (258.5f), at (258.5f) });

    // Model: the thumb moved by the pointer's movement, nothing at the press,
    // the repeated last position not again.
    const double grabbed = proportionOfCutoff (8000.0);
    const double expectedMaxima[] = { cutoffAtProportion (grabbed - 20.0 / 329.0),
                                      cutoffAtProportion (grabbed - 49.5 / 329.0) };
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events.front().what, "grab max");
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (events[i + 1].what, "value");
        EXPECT_DOUBLE_EQ (events[i + 1].minimum, 100.0);
        EXPECT_NEAR (events[i + 1].maximum, expectedMaxima[i], 0.02);
    }
    EXPECT_EQ (events.back().what, "release max");
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), events[2].maximum) << "the last value seen is the thumb's";

    // Nothing is left queued to land after the release.
    Lanternmoth::Testing::deliverPostedMessages();
    EXPECT_EQ (events.size(), 4u);
    slider.removeListener (&recorder);
}

// The control wired to the two cutoff parameters the way the editor wires
// it: a gesture on both while a thumb is held, each value change written to
// the parameters. The host must see every value inside the gesture.
TEST (EqRangeSlider, HostSeesEveryValueOfADragInsideTheGesture)
{
    Lanternmoth::Testing::ProcessorHarness harness;
    auto& parameters = harness.processor.parameters;
    auto* lowCut = parameters.getParameter (Lanternmoth::ParameterIDs::eqHpfFreq);
    auto* highCut = parameters.getParameter (Lanternmoth::ParameterIDs::eqLpfFreq);
    ASSERT_NE (lowCut, nullptr);
    ASSERT_NE (highCut, nullptr);

    struct Host : public juce::AudioProcessorListener
    {
        juce::StringArray events;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            events.add ("change " + juce::String (index));
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            events.add ("begin " + juce::String (index));
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            events.add ("end " + juce::String (index));
        }
    } host;
    harness.processor.addListener (&host);

    EditorSizedSlider fixture;
    auto& slider = fixture.slider;
    slider.setMinAndMaxValues (lowCut->convertFrom0to1 (lowCut->getValue()),
                               highCut->convertFrom0to1 (highCut->getValue()), juce::dontSendNotification);
    slider.onValueChange = [&]
    {
        lowCut->setValueNotifyingHost (lowCut->convertTo0to1 ((float) slider.getMinValue()));
        highCut->setValueNotifyingHost (highCut->convertTo0to1 ((float) slider.getMaxValue()));
    };
    slider.onThumbDrag = [&] (bool, bool isDown)
    {
        for (auto* parameter : { lowCut, highCut })
            isDown ? parameter->beginChangeGesture() : parameter->endChangeGesture();
    };

    // The low thumb (20 Hz, at x = 39) pressed on its handle 6 pixels right of it.
    dragThrough (slider, { at (45.0f), at (75.0f), at (105.0f), at (135.0f) });
    harness.processor.removeListener (&host);

    const juce::String low (lowCut->getParameterIndex()), high (highCut->getParameterIndex());
    ASSERT_GE (host.events.size(), 4);
    EXPECT_EQ (host.events[0], "begin " + low);
    EXPECT_EQ (host.events[1], "begin " + high);
    EXPECT_EQ (host.events[host.events.size() - 2], "end " + low);
    EXPECT_EQ (host.events[host.events.size() - 1], "end " + high);
    int changes = 0;
    for (int i = 2; i < host.events.size() - 2; ++i)
    {
        EXPECT_TRUE (host.events[i].startsWith ("change ")) << host.events[i];
        ++changes;
    }
    EXPECT_GE (changes, 3);

    // The last value the host saw is the one the thumb was dragged to.
    const double expected = cutoffAtProportion (90.0 / 329.0);
    EXPECT_NEAR (lowCut->convertFrom0to1 (lowCut->getValue()), expected, expected * 1.0e-4);
}

// The editor's controls as a user meets them: where each one sits at every
// size, what a click or a drag does to its parameter, and how many gestures
// a host sees for it.

#include "editor/ArtSource.h"
#include "editor/MainLayout.h"
#include "editor/tests/EditorHarness.h"
#include "editor/widgets/EqRangeSlider.h"
#include "engine/ParameterIDs.h"
#include "tests/support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{
using Lanternmoth::Testing::deliverPostedMessages;
using Lanternmoth::Testing::EditorHarness;
using Lanternmoth::Testing::GestureCounter;
namespace Layout = Lanternmoth::MainLayout;
namespace ID = Lanternmoth::ParameterIDs;

// The design-to-pixel rule written out again: single-precision factors and
// products, each value rounded to the nearest integer on its own.
juce::Rectangle<int> expectedPixels (const Layout::DesignRect& r, int width, int height)
{
    const float sx = (float) width / 1800.0f, sy = (float) height / 2400.0f;
    auto nearest = [] (float v) { return (int) std::nearbyint (v); };
    return { nearest (r.x * sx), nearest (r.y * sy), nearest (r.w * sx), nearest (r.h * sy) };
}

struct NamedControl
{
    juce::String name;
    Layout::DesignRect rect;
};

std::vector<NamedControl> everyPlainControl()
{
    std::vector<NamedControl> controls;
    for (const auto& knob : Layout::knobs)
        controls.push_back ({ knob.id, knob.rect });
    for (const auto& mode : Layout::driveModes)
        controls.push_back ({ mode.name, mode.rect });
    for (const auto* toggle : { &Layout::eqLowMode, &Layout::eqHighMode, &Layout::boomSolo, &Layout::power })
        controls.push_back ({ toggle->name, toggle->rect });
    controls.push_back ({ Layout::magnitude.name, Layout::magnitude.rect });
    for (const auto& rate : Layout::rateButtons)
        controls.push_back ({ rate.name, rate.rect });
    for (const auto& module : Layout::modules)
        controls.push_back ({ juce::String (module.name) + "_title", module.rect });
    for (const auto* button : Layout::presetBar)
        controls.push_back ({ button->name, button->rect });
    return controls;
}

TEST (EditorControls, EveryControlSitsAtItsScaledDesignRectangleAndIsHitAtItsCentre)
{
    EditorHarness harness;
    const auto controls = everyPlainControl();
    ASSERT_EQ (controls.size(), 19u + 4u + 4u + 1u + 9u + 5u + 5u);

    for (const int width : { 360, 600, 900, 1200 })
    {
        harness.setWidth (width);
        const int height = harness.editor->getHeight();
        ASSERT_EQ (height, width * 4 / 3);

        for (const auto& control : controls)
        {
            SCOPED_TRACE (control.name + " at " + juce::String (width));
            auto* component = harness.editor->findControl (control.name);
            ASSERT_NE (component, nullptr);
            EXPECT_EQ (component->getBounds(), expectedPixels (control.rect, width, height));
            EXPECT_EQ (harness.editor->getComponentAt (component->getBounds().getCentre()), component);
        }

        // The EQ control's grab area reaches half of each offset anchor past
        // the track at both ends.
        const float sx = (float) width / 1800.0f;
        const int left = (int) std::nearbyint (Layout::eqLowOffset.rect.w * sx) / 2;
        const int right = (int) std::nearbyint (Layout::eqHighOffset.rect.w * sx) / 2;
        const auto track = expectedPixels (Layout::eqRange.rect, width, height);
        auto* eq = harness.editor->findControl ("eqRangeSlider");
        ASSERT_NE (eq, nullptr);
        EXPECT_EQ (eq->getBounds(), track.withX (track.getX() - left).withWidth (track.getWidth() + left + right));
        EXPECT_EQ (harness.editor->getComponentAt (track.getCentre()), eq);
    }
}

TEST (EditorControls, TheEqGrabAreaAtNineHundredMatchesTheWorkedExample)
{
    EditorHarness harness (900);
    auto* eq = dynamic_cast<Lanternmoth::EqRangeSlider*> (harness.editor->findControl ("eqRangeSlider"));
    ASSERT_NE (eq, nullptr);
    EXPECT_EQ (eq->getInsetLeft(), 39);
    EXPECT_EQ (eq->getInsetRight(), 38);
    EXPECT_EQ (eq->getBounds(), juce::Rectangle<int> (179, 1085, 406, 49));
}

struct ClickCase
{
    const char* control;
    const char* parameter;
    float before;   // plain value set first
    float expected; // plain value after the click
};

TEST (EditorControls, EachClickSetsItsParameterInsideExactlyOneGesture)
{
    const ClickCase cases[] {
        { "driveMode_thick", ID::distMode, 0.0f, 3.0f },       { "driveMode_thick", ID::distMode, 3.0f, 3.0f },
        { "driveMode_soft", ID::distMode, 2.0f, 0.0f },        { "driveMode_medium", ID::distMode, 0.0f, 1.0f },
        { "driveMode_hard", ID::distMode, 0.0f, 2.0f },        { "drive_title", ID::distEnabled, 0.0f, 1.0f },
        { "tape_title", ID::tapeEnabled, 1.0f, 0.0f },         { "boom_title", ID::boomEnabled, 0.0f, 1.0f },
        { "resampler_title", ID::resEnabled, 1.0f, 0.0f },     { "compressor_title", ID::compEnabled, 0.0f, 1.0f },
        { "srBtn_8k", ID::resSampleRate, 48000.0f, 8000.0f },  { "srBtn_11k", ID::resSampleRate, 8000.0f, 11000.0f },
        { "srBtn_16k", ID::resSampleRate, 8000.0f, 16000.0f }, { "srBtn_22k", ID::resSampleRate, 8000.0f, 22000.0f },
        { "srBtn_44k", ID::resSampleRate, 8000.0f, 44100.0f }, { "bdBtn_4", ID::resBitDepth, 16.0f, 4.0f },
        { "bdBtn_8", ID::resBitDepth, 16.0f, 8.0f },           { "bdBtn_12", ID::resBitDepth, 16.0f, 12.0f },
        { "bdBtn_16", ID::resBitDepth, 4.0f, 16.0f },          { "eqLowMode", ID::eqLowMode, 0.0f, 1.0f },
        { "eqHighMode", ID::eqHighMode, 1.0f, 0.0f },          { "compBoomSolo", ID::compBoomSolo, 0.0f, 1.0f },
        { "globalPowerButton", ID::bypass, 0.0f, 1.0f },       { "globalPowerButton", ID::bypass, 1.0f, 0.0f },
    };

    EditorHarness harness;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.control) + " from " + juce::String (c.before));
        harness.setPlain (c.parameter, c.before);
        auto* parameter = harness.processor.parameters.getParameter (c.parameter);
        GestureCounter counter (*parameter);

        harness.click (harness.centreOf (c.control));

        const auto& range = harness.processor.parameters.getParameterRange (c.parameter);
        EXPECT_FLOAT_EQ (harness.raw (c.parameter), range.snapToLegalValue (c.expected));
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.ends, 1);
        EXPECT_EQ (counter.changesOutsideGesture, 0);
    }
}

TEST (EditorControls, AKnobDragMovesItsParameterByTheDragDistanceInOneGesture)
{
    EditorHarness harness;
    for (const auto& knob : Layout::knobs)
    {
        SCOPED_TRACE (knob.id);
        auto* parameter = harness.processor.parameters.getParameter (knob.id);
        parameter->setValueNotifyingHost (0.25f);
        GestureCounter counter (*parameter);

        // A vertical drag of 50 pixels up is a fifth of the full turn (the
        // framework's 250 pixels for the whole range).
        const auto centre = harness.centreOf (knob.id);
        harness.drag (centre, centre.translated (0.0f, -50.0f));

        EXPECT_NEAR (parameter->getValue(), 0.45f, 0.01f);
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.ends, 1);
        EXPECT_EQ (counter.changesOutsideGesture, 0);
    }
}

TEST (EditorControls, TheMagnitudeSliderFollowsThePointerAcrossItsTrack)
{
    EditorHarness harness;
    auto* parameter = harness.processor.parameters.getParameter (ID::magnitude);
    auto* slider = harness.editor->findControl ("magnitude");
    ASSERT_NE (slider, nullptr);
    const auto bounds = slider->getBounds().toFloat();

    harness.setPlain (ID::magnitude, 10.0f);
    {
        GestureCounter counter (*parameter);
        harness.click (bounds.getCentre());
        EXPECT_NEAR (harness.raw (ID::magnitude), 50.0f, 0.5f);
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.ends, 1);
    }
    {
        GestureCounter counter (*parameter);
        harness.drag (bounds.getCentre(), { bounds.getRight() + 40.0f, bounds.getCentreY() });
        EXPECT_FLOAT_EQ (harness.raw (ID::magnitude), 100.0f);
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.changesOutsideGesture, 0);
    }
}

// Where a frequency lies on the EQ track, from the parameter's own range.
float trackX (const juce::NormalisableRange<float>& range, juce::Rectangle<int> track, float hz)
{
    return (float) track.getX() + (float) track.getWidth() * range.convertTo0to1 (hz);
}

float frequencyAt (const juce::NormalisableRange<float>& range, juce::Rectangle<int> track, float x)
{
    const float proportion = juce::jlimit (0.0f, 1.0f, (x - (float) track.getX()) / (float) track.getWidth());
    return range.convertFrom0to1 (proportion);
}

TEST (EditorControls, DraggingAnEqThumbSetsItsCutoffWithTheLastValueInsideTheGesture)
{
    EditorHarness harness (900);
    const auto& range = harness.processor.parameters.getParameterRange (ID::eqHpfFreq);
    const auto track = expectedPixels (Layout::eqRange.rect, 900, 1200);
    auto* low = harness.processor.parameters.getParameter (ID::eqHpfFreq);
    auto* high = harness.processor.parameters.getParameter (ID::eqLpfFreq);

    harness.setPlain (ID::eqHpfFreq, 100.0f);
    harness.setPlain (ID::eqLpfFreq, 8000.0f);
    deliverPostedMessages();
    harness.editor->runTimerStep();

    GestureCounter lowCounter (*low), highCounter (*high);
    const float from = trackX (range, track, 100.0f);
    const float to = from + 60.0f;
    const float y = (float) track.getCentreY();
    harness.drag ({ from, y }, { to, y });

    EXPECT_NEAR (harness.raw (ID::eqHpfFreq), frequencyAt (range, track, to), 0.02f * frequencyAt (range, track, to));
    EXPECT_NEAR (harness.raw (ID::eqLpfFreq), 8000.0f, 0.01f);
    EXPECT_EQ (lowCounter.begins, 1);
    EXPECT_EQ (lowCounter.ends, 1);
    EXPECT_GT (lowCounter.changes, 0);
    EXPECT_EQ (lowCounter.changesOutsideGesture, 0);
    // The other cutoff is not touched: no gesture, no value sent.
    EXPECT_EQ (highCounter.begins, 0);
    EXPECT_EQ (highCounter.changes, 0);

    // Nothing is still queued that could land after the gesture.
    const float settled = harness.raw (ID::eqHpfFreq);
    deliverPostedMessages();
    EXPECT_EQ (lowCounter.changesOutsideGesture, 0);
    EXPECT_FLOAT_EQ (harness.raw (ID::eqHpfFreq), settled);
}

// The sizes a grab is tried at: two at 3:4 and one a host letterboxes (the
// 3:4 picture, 630 x 840, centred in it).
struct EqEditorSize
{
    const char* name;
    int width, height;
    juce::Rectangle<int> picture;
};

const EqEditorSize eqEditorSizes[] {
    { "600 x 800", 600, 800, { 0, 0, 600, 800 } },
    { "1200 x 1600", 1200, 1600, { 0, 0, 1200, 1600 } },
    { "900 x 840, letterboxed", 900, 840, { 135, 0, 630, 840 } },
};

// The EQ track in the editor's coordinates at that size.
juce::Rectangle<int> eqTrackAt (const EqEditorSize& size)
{
    return expectedPixels (Layout::eqRange.rect, size.picture.getWidth(), size.picture.getHeight())
           + size.picture.getPosition();
}

// Gives the editor that size as a host would, right before a grab: at a size
// that is not 3:4 the editor asks for one, and the ask lands at the next turn
// of the message loop.
void giveEqEditorSize (EditorHarness& harness, const EqEditorSize& size)
{
    harness.editor->setSize (size.width, size.height);
    ASSERT_EQ (harness.editor->getCanvas().getPicture(), size.picture);
}

// The cutoffs set and shown by the control, then the editor given the size.
void showEqCutoffsAt (EditorHarness& harness, float lowCut, float highCut, const EqEditorSize& size)
{
    harness.setPlain (ID::eqHpfFreq, lowCut);
    harness.setPlain (ID::eqLpfFreq, highCut);
    harness.editor->runTimerStep();
    giveEqEditorSize (harness, size);
}

// The cutoff a thumb does not show.
const char* otherCutoff (const char* cutoff)
{
    return juce::String (cutoff) == ID::eqHpfFreq ? ID::eqLpfFreq : ID::eqHpfFreq;
}

// What one grab of an EQ thumb does, with the cutoffs in order and crossed
// (a preset, automation or a host's generic editor can put the low cut above
// the high cut; the control then shows the sorted pair).
struct EqThumbCase
{
    const char* name;
    float lowCut, highCut; // plain values before the grab
    float grabHz;          // the thumb pressed, at the frequency it shows
    float dropHz;          // where that thumb is dragged to (the grab's own for a press only)
    const char* moves;     // the cutoff whose value that thumb shows
    float endHz;           // where it was dragged, or at the other thumb it cannot pass
};

// A thumb is a handle several pixels wide: wherever on it the press lands, a
// press and release leaves both cutoffs exactly as they were, and a drag
// moves the grabbed cutoff by the pointer's movement, not to the pixel under
// the pointer.
TEST (EditorControls, AnEqThumbMovesOnlyTheCutoffItShowsByThePointersMovement)
{
    const EqThumbCase cases[] {
        { "in order, left thumb, press only", 1000.0f, 5000.0f, 1000.0f, 1000.0f, ID::eqHpfFreq, 1000.0f },
        { "in order, left thumb, drag", 1000.0f, 5000.0f, 1000.0f, 400.0f, ID::eqHpfFreq, 400.0f },
        { "in order, left thumb, drag across the right", 1000.0f, 5000.0f, 1000.0f, 10000.0f, ID::eqHpfFreq, 5000.0f },
        { "in order, right thumb, press only", 1000.0f, 5000.0f, 5000.0f, 5000.0f, ID::eqLpfFreq, 5000.0f },
        { "in order, right thumb, drag", 1000.0f, 5000.0f, 5000.0f, 12000.0f, ID::eqLpfFreq, 12000.0f },
        { "in order, right thumb, drag across the left", 1000.0f, 5000.0f, 5000.0f, 300.0f, ID::eqLpfFreq, 1000.0f },
        { "crossed, left thumb, press only", 5000.0f, 1000.0f, 1000.0f, 1000.0f, ID::eqLpfFreq, 1000.0f },
        { "crossed, left thumb, drag", 5000.0f, 1000.0f, 1000.0f, 400.0f, ID::eqLpfFreq, 400.0f },
        { "crossed, left thumb, drag across the right", 5000.0f, 1000.0f, 1000.0f, 10000.0f, ID::eqLpfFreq, 5000.0f },
        { "crossed, right thumb, press only", 5000.0f, 1000.0f, 5000.0f, 5000.0f, ID::eqHpfFreq, 5000.0f },
        { "crossed, right thumb, drag", 5000.0f, 1000.0f, 5000.0f, 12000.0f, ID::eqHpfFreq, 12000.0f },
        { "crossed, right thumb, drag across the left", 5000.0f, 1000.0f, 5000.0f, 300.0f, ID::eqHpfFreq, 1000.0f },
    };

    EditorHarness harness;
    const auto& range = harness.processor.parameters.getParameterRange (ID::eqHpfFreq);
    auto* eq = dynamic_cast<Lanternmoth::EqRangeSlider*> (harness.editor->findControl ("eqRangeSlider"));
    ASSERT_NE (eq, nullptr);

    for (const auto& size : eqEditorSizes)
    {
        const auto track = eqTrackAt (size);
        const float y = (float) track.getCentreY();

        // Pixels between the press and the centre of the thumb pressed.
        for (const float offCentre : { 0.0f, -1.0f, 1.0f, -3.0f, 3.0f })
            for (const auto& c : cases)
            {
                SCOPED_TRACE (juce::String (c.name) + ", " + size.name + ", pressed " + juce::String (offCentre)
                              + " px off the thumb's centre");
                showEqCutoffsAt (harness, c.lowCut, c.highCut, size);

                const char* other = otherCutoff (c.moves);
                const float movedBefore = harness.raw (c.moves);
                const float otherBefore = harness.raw (other);
                GestureCounter moved (*harness.processor.parameters.getParameter (c.moves));
                GestureCounter untouched (*harness.processor.parameters.getParameter (other));

                const juce::Point<float> pressAt { trackX (range, track, c.grabHz) + offCentre, y };
                const float dragBy = trackX (range, track, c.dropHz) - trackX (range, track, c.grabHz);
                const bool pressOnly = c.dropHz == c.grabHz;
                if (pressOnly)
                    harness.click (pressAt);
                else
                    harness.drag (pressAt, pressAt.translated (dragBy, 0.0f));

                if (pressOnly)
                {
                    // Not a pixel's worth of change, and nothing sent to the host.
                    EXPECT_EQ (harness.raw (c.moves), movedBefore);
                    EXPECT_EQ (moved.changes, 0);
                }
                else
                {
                    // Through the parameter's own range, by the pointer's movement.
                    EXPECT_NEAR (trackX (range, track, harness.raw (c.moves)), trackX (range, track, c.endHz), 0.5f)
                        << harness.raw (c.moves) << " Hz";
                }
                // The other cutoff is not touched and no gesture opens on it.
                EXPECT_EQ (harness.raw (other), otherBefore);
                EXPECT_EQ (moved.begins, 1);
                EXPECT_EQ (moved.ends, 1);
                EXPECT_EQ (moved.changesOutsideGesture, 0);
                EXPECT_EQ (untouched.begins, 0);
                EXPECT_EQ (untouched.ends, 0);
                EXPECT_EQ (untouched.changes, 0);

                // Once the timer has synced the thumbs from the parameters, the
                // dropped thumb is still where it was dropped and the other has
                // not moved. In the picture's own coordinates: by then a
                // letterboxed editor may have taken the 3:4 size it asked for.
                const auto thumbsX = [eq, &harness]
                {
                    const float left = (float) (eq->getX() - harness.editor->getCanvas().getPicture().getX());
                    return std::pair { left + eq->xForValue (eq->getMinValue()),
                                       left + eq->xForValue (eq->getMaxValue()) };
                };
                const auto dropped = thumbsX();
                deliverPostedMessages();
                harness.editor->runTimerStep();
                const auto synced = thumbsX();
                EXPECT_NEAR (synced.first, dropped.first, 0.5f);
                EXPECT_NEAR (synced.second, dropped.second, 0.5f);
                const bool rightThumb = c.grabHz > juce::jmin (c.lowCut, c.highCut);
                EXPECT_NEAR (rightThumb ? synced.second : synced.first,
                             trackX (range, track, c.endHz) - (float) size.picture.getX(), 0.5f);
            }
    }
}

// A press on the track off both handles moves the nearer thumb (by value) to
// the frequency pressed, also in the grab area past the track's ends (to the
// end); the drag then follows the pointer. A press on a handle moves nothing,
// and its drag moves the thumb by the pointer's movement, up to the ends of
// the track.
TEST (EditorControls, AnEqPressOffTheHandlesMovesTheNearerThumbThereAndTheDragFollowsThePointer)
{
    const struct
    {
        const char* name;
        float lowCut, highCut;
        float pressHz, pressOffPx; // the press, in pixels from where that frequency lies
        float dragBy;
        const char* moves;
        float endHz, endOffPx; // where the grabbed thumb ends, in pixels from that frequency
    } cases[] {
        { "between the thumbs, press only", 200.0f, 8000.0f, 1000.0f, 0.0f, 0.0f, ID::eqHpfFreq, 1000.0f, 0.0f },
        { "between the thumbs, drag", 200.0f, 8000.0f, 1000.0f, 0.0f, 30.0f, ID::eqHpfFreq, 1000.0f, 30.0f },
        { "beyond the right thumb, press only", 200.0f, 2000.0f, 12000.0f, 0.0f, 0.0f, ID::eqLpfFreq, 12000.0f, 0.0f },
        { "crossed, between the thumbs, drag", 8000.0f, 200.0f, 1000.0f, 0.0f, 30.0f, ID::eqLpfFreq, 1000.0f, 30.0f },
        { "crossed, beyond the right thumb, press only", 2000.0f, 200.0f, 12000.0f, 0.0f, 0.0f, ID::eqHpfFreq, 12000.0f,
          0.0f },
        { "in the grab area before the track, press only", 1000.0f, 5000.0f, 20.0f, -5.0f, 0.0f, ID::eqHpfFreq, 20.0f,
          0.0f },
        { "in the grab area before the track, drag", 1000.0f, 5000.0f, 20.0f, -5.0f, 60.0f, ID::eqHpfFreq, 20.0f,
          55.0f },
        { "in the grab area past the track, drag", 1000.0f, 5000.0f, 20000.0f, 5.0f, -20.0f, ID::eqLpfFreq, 20000.0f,
          -15.0f },
        { "on the right handle, dragged past the end of the track", 1000.0f, 5000.0f, 5000.0f, 2.0f, 400.0f,
          ID::eqLpfFreq, 20000.0f, 0.0f },
        { "on the left handle, dragged past the start of the track", 1000.0f, 5000.0f, 1000.0f, -2.0f, -400.0f,
          ID::eqHpfFreq, 20.0f, 0.0f },
        { "crossed, on the right handle, dragged past the end of the track", 5000.0f, 1000.0f, 5000.0f, 1.0f, 400.0f,
          ID::eqHpfFreq, 20000.0f, 0.0f },
        { "crossed, on the left handle, dragged past the start of the track", 5000.0f, 1000.0f, 1000.0f, -3.0f, -400.0f,
          ID::eqLpfFreq, 20.0f, 0.0f },
        // The track is skewed: nearer in Hz to the low thumb, nearer on screen
        // to the high one.
        { "at 100 Hz and 10 kHz, nearer the right thumb on screen, press only", 100.0f, 10000.0f, 3400.0f, 0.0f, 0.0f,
          ID::eqLpfFreq, 3400.0f, 0.0f },
        { "at 100 Hz and 10 kHz, nearer the right thumb on screen, drag", 100.0f, 10000.0f, 3400.0f, 0.0f, -30.0f,
          ID::eqLpfFreq, 3400.0f, -30.0f },
        { "crossed, at 10 kHz and 100 Hz, nearer the right thumb on screen", 10000.0f, 100.0f, 3400.0f, 0.0f, 0.0f,
          ID::eqHpfFreq, 3400.0f, 0.0f },
        { "at 50 Hz and 2 kHz, nearer the right thumb on screen", 50.0f, 2000.0f, 743.0f, 0.0f, 0.0f, ID::eqLpfFreq,
          743.0f, 0.0f },
        { "at 1 kHz and 16 kHz, nearer the right thumb on screen", 1000.0f, 16000.0f, 7700.0f, 0.0f, 0.0f,
          ID::eqLpfFreq, 7700.0f, 0.0f },
    };

    EditorHarness harness;
    const auto& range = harness.processor.parameters.getParameterRange (ID::eqHpfFreq);

    for (const auto& size : eqEditorSizes)
    {
        const auto track = eqTrackAt (size);
        const float y = (float) track.getCentreY();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + size.name);
            showEqCutoffsAt (harness, c.lowCut, c.highCut, size);

            const char* other = otherCutoff (c.moves);
            const float movedBefore = harness.raw (c.moves);
            const float otherBefore = harness.raw (other);
            GestureCounter moved (*harness.processor.parameters.getParameter (c.moves));

            const juce::Point<float> pressAt { trackX (range, track, c.pressHz) + c.pressOffPx, y };
            if (c.dragBy == 0.0f)
                harness.click (pressAt);
            else
                harness.drag (pressAt, pressAt.translated (c.dragBy, 0.0f));

            const float endX = trackX (range, track, c.endHz) + c.endOffPx;
            EXPECT_NEAR (trackX (range, track, harness.raw (c.moves)), endX, 0.5f) << harness.raw (c.moves) << " Hz";
            EXPECT_NE (harness.raw (c.moves), movedBefore);
            EXPECT_EQ (harness.raw (other), otherBefore);
            EXPECT_EQ (moved.begins, 1);
            EXPECT_EQ (moved.ends, 1);
            EXPECT_EQ (moved.changesOutsideGesture, 0);
        }
    }

    // Past the ends the cutoffs stop exactly at the ends of their range.
    harness.setWidth (600);
    const auto track = eqTrackAt (eqEditorSizes[0]);
    harness.setPlain (ID::eqHpfFreq, 1000.0f);
    harness.setPlain (ID::eqLpfFreq, 5000.0f);
    harness.editor->runTimerStep();
    const float y = (float) track.getCentreY();
    const float lowX = trackX (range, track, 1000.0f), highX = trackX (range, track, 5000.0f);
    harness.drag ({ highX + 1.0f, y }, { highX + 301.0f, y });
    harness.drag ({ lowX - 1.0f, y }, { lowX - 301.0f, y });
    EXPECT_EQ (harness.raw (ID::eqLpfFreq), 20000.0f);
    EXPECT_EQ (harness.raw (ID::eqHpfFreq), 20.0f);
}

// Automation that moves a held thumb's cutoff is not shown until the thumb is
// let go, and a press without a drag does not write over it.
TEST (EditorControls, AHeldEqThumbLeavesAutomationAloneUntilItIsDragged)
{
    EditorHarness harness;
    const auto& range = harness.processor.parameters.getParameterRange (ID::eqHpfFreq);
    const auto track = eqTrackAt (eqEditorSizes[0]);
    auto* eq = dynamic_cast<Lanternmoth::EqRangeSlider*> (harness.editor->findControl ("eqRangeSlider"));
    ASSERT_NE (eq, nullptr);
    const float y = (float) track.getCentreY();
    harness.setPlain (ID::eqHpfFreq, 1000.0f);
    harness.setPlain (ID::eqLpfFreq, 5000.0f);
    harness.editor->runTimerStep();

    // Held still: the host's value stays, and the thumb shows it once let go.
    const juce::Point<float> onHigh { trackX (range, track, 5000.0f) + 2.0f, y };
    harness.press (onHigh);
    harness.setPlain (ID::eqLpfFreq, 3000.0f);
    harness.editor->runTimerStep();
    EXPECT_NEAR (eq->getMaxValue(), 5000.0, 0.01) << "a held thumb does not follow automation";
    harness.release (onHigh);
    EXPECT_EQ (harness.raw (ID::eqLpfFreq), 3000.0f);
    harness.editor->runTimerStep();
    EXPECT_NEAR (eq->getMaxValue(), 3000.0, 0.01);

    // Dragged: the thumb the user holds, where the user sees it, wins.
    const juce::Point<float> onLow { trackX (range, track, 1000.0f) - 3.0f, y };
    harness.press (onLow);
    harness.setPlain (ID::eqHpfFreq, 2000.0f);
    harness.editor->runTimerStep();
    harness.dragTo (onLow.translated (10.0f, 0.0f));
    harness.release (onLow.translated (10.0f, 0.0f));
    EXPECT_NEAR (trackX (range, track, harness.raw (ID::eqHpfFreq)), trackX (range, track, 1000.0f) + 10.0f, 0.5f);
    EXPECT_EQ (harness.raw (ID::eqLpfFreq), 3000.0f);
}

// Which thumb shows which cutoff follows every way the pair reaches the
// control, including swaps that leave the picture as it was.
TEST (EditorControls, AnEqThumbMovesTheCutoffItShowsHoweverThePairArrived)
{
    const struct
    {
        const char* name;
        bool reopen;                 // a new editor opened on the pair, before any timer tick
        float lowBefore, highBefore; // what the thumbs showed first (with reopen: nothing)
        float lowCut, highCut;       // the pair at the grab
        const char* rightThumbShows;
    } cases[] {
        { "editor opened on crossed cutoffs", true, 0.0f, 0.0f, 5000.0f, 1000.0f, ID::eqHpfFreq },
        { "editor opened on cutoffs in order", true, 0.0f, 0.0f, 1000.0f, 5000.0f, ID::eqLpfFreq },
        { "in order, then crossed to the same picture", false, 1000.0f, 5000.0f, 5000.0f, 1000.0f, ID::eqHpfFreq },
        { "crossed, then in order to the same picture", false, 5000.0f, 1000.0f, 1000.0f, 5000.0f, ID::eqLpfFreq },
    };

    EditorHarness harness (900);
    const auto& range = harness.processor.parameters.getParameterRange (ID::eqHpfFreq);
    const auto track = expectedPixels (Layout::eqRange.rect, 900, 1200);
    const float y = (float) track.getCentreY();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.reopen)
        {
            harness.setPlain (ID::eqHpfFreq, c.lowCut);
            harness.setPlain (ID::eqLpfFreq, c.highCut);
            harness.reopen (900);
        }
        else
        {
            harness.setPlain (ID::eqHpfFreq, c.lowBefore);
            harness.setPlain (ID::eqLpfFreq, c.highBefore);
            harness.editor->runTimerStep();
            harness.setPlain (ID::eqHpfFreq, c.lowCut);
            harness.setPlain (ID::eqLpfFreq, c.highCut);
            harness.editor->runTimerStep();
        }

        const char* other = otherCutoff (c.rightThumbShows);
        const float otherBefore = harness.raw (other);
        harness.drag ({ trackX (range, track, 5000.0f), y }, { trackX (range, track, 12000.0f), y });

        EXPECT_NEAR (trackX (range, track, harness.raw (c.rightThumbShows)), trackX (range, track, 12000.0f), 0.5f)
            << harness.raw (c.rightThumbShows) << " Hz";
        EXPECT_FLOAT_EQ (harness.raw (other), otherBefore);
    }
}

TEST (EditorControls, TheNearerEqThumbIsGrabbedAndThumbsNeverCross)
{
    EditorHarness harness (900);
    const auto& range = harness.processor.parameters.getParameterRange (ID::eqHpfFreq);
    const auto track = expectedPixels (Layout::eqRange.rect, 900, 1200);
    harness.setPlain (ID::eqHpfFreq, 200.0f);
    harness.setPlain (ID::eqLpfFreq, 2000.0f);
    harness.editor->runTimerStep();
    const float y = (float) track.getCentreY();

    // Dragging the high thumb far below the low one stops at the low one.
    harness.drag ({ trackX (range, track, 2000.0f), y }, { (float) track.getX() - 30.0f, y });
    EXPECT_NEAR (harness.raw (ID::eqLpfFreq), 200.0f, 1.0f);
    EXPECT_NEAR (harness.raw (ID::eqHpfFreq), 200.0f, 1.0f);
}

TEST (EditorControls, ADroppedEqThumbIsDrawnUnderThePointer)
{
    // The handle reaches above the fill; in those rows only the handle
    // changes when a thumb moves, so the columns that differ between two
    // drops show where each handle was drawn.
    EditorHarness harness (900);
    const auto& range = harness.processor.parameters.getParameterRange (ID::eqHpfFreq);
    const auto track = expectedPixels (Layout::eqRange.rect, 900, 1200);
    const auto handle = expectedPixels (Layout::eqLowOffset.rect, 900, 1200);
    const float y = (float) track.getCentreY();
    harness.setPlain (ID::eqLpfFreq, 20000.0f);
    harness.setPlain (ID::eqHpfFreq, 20.0f);
    harness.editor->runTimerStep();

    for (const float dropX : { 330.0f, 290.0f, 250.0f })
    {
        SCOPED_TRACE (dropX);
        harness.drag ({ trackX (range, track, harness.raw (ID::eqHpfFreq)), y }, { dropX, y });
        const auto withThumb = harness.snapshot();

        // Parked well to the right, so its handle cannot overlap the dropped one's.
        const float parkX = (float) track.getRight() - 60.0f;
        harness.drag ({ dropX, y }, { parkX, y });
        const auto parked = harness.snapshot();

        int first = -1, last = -1;
        for (int x = 0; x < (int) parkX - handle.getWidth() / 2 - 2; ++x)
            for (int row = handle.getY() + 2; row < track.getY() - 2; ++row)
                if (withThumb.getPixelAt (x, row) != parked.getPixelAt (x, row))
                {
                    if (first < 0)
                        first = x;
                    last = x;
                }

        ASSERT_GE (first, 0) << "the handle was not drawn";
        EXPECT_NEAR ((float) (first + last + 1) / 2.0f, dropX, 1.5f);
    }
}

// The part of the EQ handle's image that is drawn opaque: its first and last
// columns, read from the image, as shares of its width.
struct EqHandleOpaqueSpan
{
    float start = 0.0f, end = 0.0f; // 0 to 1 across the image; empty when unread

    static EqHandleOpaqueSpan read()
    {
        const auto image = Lanternmoth::Art::decodeArtImage (Lanternmoth::Art::makeArtSource ("eqhandle_png"));
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() >= 230)
                {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        if (first < 0)
            return {};
        return { (float) first / (float) image.getWidth(), (float) (last + 1) / (float) image.getWidth() };
    }

    bool isEmpty() const noexcept { return end <= start; }

    // Where it lies when the handle is drawn this wide around this x.
    float leftAt (float centre, float drawn) const noexcept { return centre - drawn / 2.0f + start * drawn; }
    float rightAt (float centre, float drawn) const noexcept { return centre - drawn / 2.0f + end * drawn; }
};

// A thumb is taken hold of within its handle as drawn and nowhere else: a
// press on any pixel column the opaque part of the handle's image covers (as
// the editor draws it across the offset anchor), its outermost ones
// included, leaves the cutoff as it was; a press just beside it moves the
// thumb there.
TEST (EditorControls, AnEqThumbIsTakenHoldOfWithinItsDrawnHandleOnly)
{
    const auto opaque = EqHandleOpaqueSpan::read();
    ASSERT_FALSE (opaque.isEmpty()) << "the handle's image has no opaque column";

    struct Thumb
    {
        const char* name;
        const char* cutoff;
        float hz;
        const Layout::NamedRect& anchor;
    };
    const Thumb thumbs[] { { "low thumb", ID::eqHpfFreq, 1000.0f, Layout::eqLowOffset },
                           { "high thumb", ID::eqLpfFreq, 5000.0f, Layout::eqHighOffset } };

    EditorHarness harness;
    const auto& range = harness.processor.parameters.getParameterRange (ID::eqHpfFreq);
    for (const auto& size : eqEditorSizes)
        for (const auto& thumb : thumbs)
        {
            const auto track = eqTrackAt (size);
            const float y = (float) track.getCentreY();
            const float drawn = (float) expectedPixels (thumb.anchor.rect, size.picture.getWidth(),
                                                        size.picture.getHeight())
                                    .getWidth();
            const float centre = trackX (range, track, thumb.hz);
            const float left = opaque.leftAt (centre, drawn), right = opaque.rightAt (centre, drawn);
            // The outermost pixel columns it covers, even in part.
            const float firstColumn = std::floor (left), lastColumn = std::ceil (right) - 1.0f;

            const struct
            {
                const char* where;
                float x;
                bool moves;
            } presses[] { { "on its left-most column", firstColumn, false },
                          { "on its right-most column", lastColumn, false },
                          { "just inside its left edge", left + 1.0f, false },
                          { "just inside its right edge", right - 1.0f, false },
                          { "two columns left of it", firstColumn - 2.0f, true },
                          { "two columns right of it", lastColumn + 2.0f, true } };
            for (const auto& press : presses)
            {
                SCOPED_TRACE (juce::String (thumb.name) + ", pressed " + press.where + ", " + size.name);
                showEqCutoffsAt (harness, 1000.0f, 5000.0f, size);
                harness.click ({ press.x, y });
                if (press.moves)
                    EXPECT_NEAR (trackX (range, track, harness.raw (thumb.cutoff)), press.x, 0.5f)
                        << harness.raw (thumb.cutoff) << " Hz";
                else
                    EXPECT_EQ (harness.raw (thumb.cutoff), thumb.hz);
                EXPECT_EQ (harness.raw (otherCutoff (thumb.cutoff)), thumb.hz == 1000.0f ? 5000.0f : 1000.0f);
            }
        }
}

// Both cutoffs at one value: the handles lie on top of each other, the low
// one drawn a little wider. A press on any column either covers and a drag
// pulls the thumbs apart the way it goes, inside the moved cutoff's gesture.
TEST (EditorControls, StackedEqThumbsComeApartTheWayTheDragGoes)
{
    const auto opaque = EqHandleOpaqueSpan::read();
    ASSERT_FALSE (opaque.isEmpty()) << "the handle's image has no opaque column";

    EditorHarness harness;
    const auto& range = harness.processor.parameters.getParameterRange (ID::eqHpfFreq);
    auto* eq = dynamic_cast<Lanternmoth::EqRangeSlider*> (harness.editor->findControl ("eqRangeSlider"));
    ASSERT_NE (eq, nullptr);
    for (const auto& size : eqEditorSizes)
        for (const float stacked : { 20.0f, 1000.0f })
        {
            const auto track = eqTrackAt (size);
            const float y = (float) track.getCentreY();
            const float centre = trackX (range, track, stacked);

            // The outermost columns either handle covers, even in part.
            float firstColumn = 1.0e9f, lastColumn = -1.0e9f;
            for (const auto* anchor : { &Layout::eqLowOffset, &Layout::eqHighOffset })
            {
                const float drawn =
                    (float) expectedPixels (anchor->rect, size.picture.getWidth(), size.picture.getHeight()).getWidth();
                firstColumn = std::min (firstColumn, std::floor (opaque.leftAt (centre, drawn)));
                lastColumn = std::max (lastColumn, std::ceil (opaque.rightAt (centre, drawn)) - 1.0f);
            }

            for (float x = firstColumn; x <= lastColumn; x += 1.0f)
                for (const float dragBy : { 60.0f, -60.0f })
                {
                    const bool right = dragBy > 0.0f;
                    if (! right && stacked == 20.0f)
                        continue; // nothing can move left of the track's start
                    SCOPED_TRACE (juce::String ("both at ") + juce::String (stacked) + " Hz, pressed at "
                                  + juce::String (x - centre) + " px from them, dragged by " + juce::String (dragBy)
                                  + ", " + size.name);
                    // Apart first: the control follows the cutoffs only once
                    // they move by more than a rounding.
                    showEqCutoffsAt (harness, 200.0f, 5000.0f, size);
                    showEqCutoffsAt (harness, stacked, stacked, size);
                    ASSERT_EQ (eq->getMinValue(), eq->getMaxValue());
                    const char* moves = right ? ID::eqLpfFreq : ID::eqHpfFreq;
                    GestureCounter moved (*harness.processor.parameters.getParameter (moves));
                    GestureCounter other (*harness.processor.parameters.getParameter (otherCutoff (moves)));

                    harness.drag ({ x, y }, { x + dragBy, y });
                    // Where the moved thumb is drawn: the cutoff near 20 Hz
                    // moves by less than its 0.01 Hz step across pixels.
                    const double movedValue = right ? eq->getMaxValue() : eq->getMinValue();
                    EXPECT_NEAR ((float) eq->getX() + eq->xForValue (movedValue), centre + dragBy, 0.5f)
                        << movedValue << " Hz";
                    EXPECT_EQ (harness.raw (moves) > stacked, right) << harness.raw (moves) << " Hz";
                    EXPECT_EQ (harness.raw (otherCutoff (moves)), stacked);
                    EXPECT_EQ (moved.ends, moved.begins);
                    EXPECT_GE (moved.begins, 1);
                    EXPECT_EQ (moved.changesOutsideGesture, 0);
                    EXPECT_EQ (other.changes, 0);
                    EXPECT_EQ (other.ends, other.begins);
                }
        }
}

TEST (EditorControls, OnlyARightClickOpensTheGuiScaleMenu)
{
    EditorHarness harness;
    harness.click ({ 10.0f, 10.0f });
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    harness.click ({ 10.0f, 10.0f }, true);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    // A right click on a control reaches the editor too.
    harness.click (harness.centreOf (ID::distDrive), true);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    // Also on an EQ thumb, which it leaves where it is, with no gesture left open.
    const auto& range = harness.processor.parameters.getParameterRange (ID::eqHpfFreq);
    const auto track = eqTrackAt (eqEditorSizes[0]);
    harness.setPlain (ID::eqHpfFreq, 1000.0f);
    harness.setPlain (ID::eqLpfFreq, 5000.0f);
    harness.editor->runTimerStep();
    GestureCounter low (*harness.processor.parameters.getParameter (ID::eqHpfFreq));
    GestureCounter high (*harness.processor.parameters.getParameter (ID::eqLpfFreq));
    for (const float hz : { 1000.0f, 5000.0f })
    {
        harness.click ({ trackX (range, track, hz) + 2.0f, (float) track.getCentreY() }, true);
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << hz;
    }
    EXPECT_EQ (harness.raw (ID::eqHpfFreq), 1000.0f);
    EXPECT_EQ (harness.raw (ID::eqLpfFreq), 5000.0f);
    EXPECT_EQ (low.changes + high.changes, 0);
    EXPECT_EQ (low.begins, low.ends);
    EXPECT_EQ (high.begins, high.ends);
}

TEST (EditorControls, EveryKeyStaysWithTheHost)
{
    EditorHarness harness;
    for (const auto& key : { juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress ('a'),
                             juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey) })
        EXPECT_FALSE (harness.editor->keyPressed (key));
}
} // namespace

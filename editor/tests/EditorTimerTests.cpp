// The editor's 16 ms timer, tick by tick with a clock the test drives: meter
// ballistics, reels, the EQ's sync with automation, what a tick repaints, the
// read-out's fade and the release of hidden art.

#include "editor/ArtCatalogue.h"
#include "editor/ArtSource.h"
#include "editor/EditorArt.h"
#include "editor/MainLayout.h"
#include "editor/tests/EditorHarness.h"
#include "engine/ParameterIDs.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Lanternmoth::Testing::EditorHarness;
namespace ID = Lanternmoth::ParameterIDs;

// The editor's timer, tick by tick, with every area it asks to repaint.
struct TimerDriver
{
    explicit TimerDriver (EditorHarness& h) : harness (h)
    {
        harness.editor->clock = [this] { return now; };
        harness.editor->onTimerRepaint = [this] (juce::Rectangle<int> area) { areas.push_back (area); };
    }

    void tick (double advanceMs = 16.0)
    {
        now += advanceMs;
        areas.clear();
        harness.editor->runTimerStep();
    }

    EditorHarness& harness;
    double now = 100000.0;
    std::vector<juce::Rectangle<int>> areas;
};

// The meter's ballistics written out from their description: 45 % of the
// way up, 12 % of the way down, no move inside 0.0008.
float nextVu (float level, float peak)
{
    const float c = peak > level ? 0.45f : 0.12f;
    const float next = level + (peak - level) * c;
    return std::abs (next - level) > 0.0008f ? next : level;
}

// How many stack layers the image cache holds at a tier.
int countStackCached (float tier)
{
    int n = 0;
    for (const auto* name : Lanternmoth::EditorArt::getStackLayerNames())
    {
        const auto source = Lanternmoth::Art::makeArtSource (name);
        const auto key = tier >= 0.995f
                             ? (juce::int64) (juce::pointer_sized_int) source.data
                             : Lanternmoth::Art::scaledCacheKey (source.data, Lanternmoth::Art::scalePercent (tier));
        n += juce::ImageCache::getFromHashCode (key).isValid() ? 1 : 0;
    }
    return n;
}

// Waits, with a generous deadline, until the cache holds every stack layer
// at the tier.
bool waitUntilStackCached (float tier)
{
    const auto all = (int) Lanternmoth::EditorArt::getStackLayerNames().size();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 30000.0;
    while (countStackCached (tier) < all)
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

TEST (EditorTimer, TheVuNeedleRisesAndFallsWithItsBallisticsAndRepaintsOnlyItsArea)
{
    EditorHarness harness;
    TimerDriver timer (harness);
    timer.tick();
    timer.tick();

    struct Step
    {
        float peak;
        int ticks;
    };
    float model = 0.0f;
    for (const auto& step : { Step { 1.0f, 6 }, Step { 0.0f, 10 }, Step { 0.3f, 3 }, Step { 0.0011f, 2 } })
    {
        harness.processor.outputPeak.store (step.peak);
        for (int i = 0; i < step.ticks; ++i)
        {
            const float before = model;
            model = nextVu (model, step.peak);
            timer.tick();
            ASSERT_FLOAT_EQ (harness.editor->getVuMeter().getLevel(), model) << "peak " << step.peak << " tick " << i;

            if (model != before)
            {
                ASSERT_EQ (timer.areas.size(), 1u);
                EXPECT_EQ (timer.areas[0], harness.editor->getVuMeter().getRepaintArea (
                                               harness.editor->getLayoutPixels(), harness.editor->getLocalBounds()));
            }
            else
            {
                EXPECT_TRUE (timer.areas.empty());
            }
        }
    }

    // From silence, the first tick of a full-scale peak lands at 0.45.
    EditorHarness fresh;
    TimerDriver freshTimer (fresh);
    fresh.processor.outputPeak.store (1.0f);
    freshTimer.tick();
    EXPECT_FLOAT_EQ (fresh.editor->getVuMeter().getLevel(), 0.45f);

    // A peak whose first step stays inside the dead band never moves it.
    EditorHarness quiet;
    TimerDriver quietTimer (quiet);
    quiet.processor.outputPeak.store (0.0017f);
    for (int i = 0; i < 5; ++i)
        quietTimer.tick();
    EXPECT_EQ (quiet.editor->getVuMeter().getLevel(), 0.0f);
}

TEST (EditorTimer, TheVuAreaCoversTheNeedleAtEveryLevelAndThePeakLight)
{
    EditorHarness harness (900);
    const auto area = harness.editor->getVuMeter().getRepaintArea (harness.editor->getLayoutPixels(),
                                                                   harness.editor->getLocalBounds());
    const auto light = harness.editor->getMainLayout().getRect ("vu_peak_light");
    const float sx = 900.0f / 1800.0f, sy = 1200.0f / 2400.0f;
    EXPECT_TRUE (area.contains (
        juce::Rectangle<float> (light.getX() * sx, light.getY() * sy, light.getWidth() * sx, light.getHeight() * sy)
            .getSmallestIntegerContainer()));

    // Every needle position lies inside it: rest, peak and between.
    const auto pivot = harness.editor->getMainLayout().getRect ("vu_pivot").getCentre() * juce::Point<float> (sx, sy);
    for (const char* end : { "vu_rest", "vu_peak" })
    {
        const auto tip = harness.editor->getMainLayout().getRect (end).getCentre() * juce::Point<float> (sx, sy);
        EXPECT_TRUE (area.contains (tip.toInt()));
        EXPECT_TRUE (area.contains (pivot.toInt()));
    }
    EXPECT_LT (area.getWidth() * area.getHeight(), 900 * 1200 / 20);
}

TEST (EditorTimer, TheGaugeFollowsGainReductionOnlyWhileTheCompressorWorks)
{
    EditorHarness harness;
    TimerDriver timer (harness);
    harness.setPlain (ID::compEnabled, 1.0f);
    harness.setPlain (ID::compAmount, 60.0f);
    timer.tick();

    auto& reduction = harness.processor.drumBussModule.gainReductionDb;
    reduction.store (-10.0f);
    float model = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        model += (-10.0f - model) * 0.45f;
        timer.tick();
        EXPECT_FLOAT_EQ (harness.editor->getCompressorGauge().getDb(), model);
        ASSERT_EQ (timer.areas.size(), 1u);
        EXPECT_EQ (timer.areas[0], harness.editor->getCompressorGauge().getRepaintArea (
                                       harness.editor->getLayoutPixels(), harness.editor->getLocalBounds()));
    }
    reduction.store (0.0f);
    model += (0.0f - model) * 0.08f;
    timer.tick();
    EXPECT_FLOAT_EQ (harness.editor->getCompressorGauge().getDb(), model);

    // A step under 0.05 dB is left alone.
    reduction.store (harness.editor->getCompressorGauge().getDb() + 0.04f);
    timer.tick();
    EXPECT_FLOAT_EQ (harness.editor->getCompressorGauge().getDb(), model);

    // At an amount of exactly 0.5 the gauge drops to 0 at once.
    harness.setPlain (ID::compAmount, 0.5f);
    timer.tick();
    EXPECT_EQ (harness.editor->getCompressorGauge().getDb(), 0.0f);
}

TEST (EditorTimer, TheReelsStepEvery33MillisecondsWhileTapeRunsAndWrapAfterSixtyOneFrames)
{
    EditorHarness harness;
    TimerDriver timer (harness);
    harness.setPlain (ID::tapeEnabled, 1.0f);
    harness.snapshot(); // the first paint loads the dynamic art the reels need
    timer.tick();
    ASSERT_EQ (harness.editor->getTapeReels().getFrame(), 1);
    ASSERT_EQ (timer.areas.size(), 1u);
    EXPECT_EQ (timer.areas[0], harness.editor->getTapeReels().getRepaintArea (harness.editor->getLayoutPixels(),
                                                                              harness.editor->getLocalBounds()));

    timer.tick (32.9);
    EXPECT_EQ (harness.editor->getTapeReels().getFrame(), 1);
    EXPECT_TRUE (timer.areas.empty());
    timer.tick (0.1);
    EXPECT_EQ (harness.editor->getTapeReels().getFrame(), 2);

    for (int i = 0; i < 59; ++i)
        timer.tick (33.0);
    EXPECT_EQ (harness.editor->getTapeReels().getFrame(), 0);

    // They stop where they are while tape is off or the plug-in bypassed.
    harness.setPlain (ID::bypass, 1.0f);
    timer.tick (100.0);
    EXPECT_EQ (harness.editor->getTapeReels().getFrame(), 0);
    harness.setPlain (ID::bypass, 0.0f);
    harness.setPlain (ID::tapeEnabled, 0.0f);
    timer.tick (100.0);
    EXPECT_EQ (harness.editor->getTapeReels().getFrame(), 0);
}

// The reels' area as the editor paints it, at a display scale.
juce::Image reelsPixels (EditorHarness& harness, float scale = 1.0f)
{
    const auto area = harness.editor->layoutPixels (Lanternmoth::MainLayout::tapeReels.name);
    return harness.editor->createComponentSnapshot (area, true, scale);
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            different += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return different;
}

TEST (EditorTimer, TheReelsAreDrawnAtOnceAfterAResizeOrAScaleChange)
{
    struct Case
    {
        const char* name;
        int width;
        float scale;
    };
    for (const auto& c : { Case { "resized", 900, 1.0f }, Case { "display scale changed", 600, 2.0f } })
    {
        SCOPED_TRACE (c.name);
        // One whole turn painted, so every frame is held at 600 x 800 and the
        // timer decodes nothing more; then a step to a held frame.
        EditorHarness harness (600);
        TimerDriver timer (harness);
        harness.setPlain (ID::tapeEnabled, 1.0f);
        for (int i = 0; i <= Lanternmoth::Art::reelFrameCount; ++i)
        {
            reelsPixels (harness);
            timer.tick (33.0);
        }
        const int frame = harness.editor->getTapeReels().getFrame();

        harness.setWidth (c.width);
        const auto shown = reelsPixels (harness, c.scale);

        // An editor with the same history of sizes (so the same art) that
        // holds no frames, showing the same frame.
        EditorHarness fresh (600);
        TimerDriver freshTimer (fresh);
        fresh.setPlain (ID::tapeEnabled, 1.0f);
        reelsPixels (fresh);
        fresh.setWidth (c.width);
        while (fresh.editor->getTapeReels().getFrame() != frame)
            freshTimer.tick (33.0);
        const auto expected = reelsPixels (fresh, c.scale);

        EXPECT_EQ (countDifferentPixels (shown, expected), 0);
    }
}

TEST (EditorTimer, TheEqFollowsAutomationAndCrossedCutoffsSettle)
{
    EditorHarness harness;
    TimerDriver timer (harness);
    auto* eq = dynamic_cast<juce::Slider*> (harness.editor->findControl ("eqRangeSlider"));
    ASSERT_NE (eq, nullptr);

    harness.setPlain (ID::eqHpfFreq, 150.0f);
    harness.setPlain (ID::eqLpfFreq, 9000.0f);
    timer.tick();
    EXPECT_NEAR (eq->getMinValue(), 150.0, 0.01);
    EXPECT_NEAR (eq->getMaxValue(), 9000.0, 0.01);
    EXPECT_EQ (timer.areas.size(), 1u);

    // Differences of 0.5 Hz or less are left alone.
    harness.setPlain (ID::eqHpfFreq, 150.4f);
    timer.tick();
    EXPECT_TRUE (timer.areas.empty());
    EXPECT_NEAR (eq->getMinValue(), 150.0, 0.01);

    // Crossed: the control shows the sorted pair and stops repainting.
    harness.setPlain (ID::eqHpfFreq, 5000.0f);
    harness.setPlain (ID::eqLpfFreq, 1000.0f);
    timer.tick();
    EXPECT_NEAR (eq->getMinValue(), 1000.0, 0.01);
    EXPECT_NEAR (eq->getMaxValue(), 5000.0, 0.01);
    for (int i = 0; i < 5; ++i)
    {
        timer.tick();
        EXPECT_TRUE (timer.areas.empty()) << "tick " << i;
    }
}

TEST (EditorTimer, AHiddenEditorDropsItsStackArtAndGetsItBackWhenPaintedAgain)
{
    EditorHarness harness (600, false);
    TimerDriver timer (harness);
    auto& art = harness.editor->getArt();
    harness.snapshot();
    ASSERT_GT (art.stackTier, 0.0f);
    ASSERT_TRUE (art.editorBackgroundSprite.isLoaded());

    timer.tick();
    EXPECT_EQ (art.stackTier, 0.0f);
    EXPECT_FALSE (art.editorBackgroundSprite.isLoaded());
    EXPECT_FALSE (harness.editor->getPaintCache().hasImage());

    harness.snapshot();
    EXPECT_GT (art.stackTier, 0.0f);
    EXPECT_TRUE (art.editorBackgroundSprite.isLoaded());
}

TEST (EditorTimer, AHiddenEditorNeverPaintedLetsGoOfItsPrefetchedArt)
{
    juce::ImageCache::releaseUnusedImages();
    EditorHarness harness (600, false);
    TimerDriver timer (harness);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const float tier = Lanternmoth::EditorArt::computeArtTier (harness.editor->getCanvas().getWidth(),
                                                               display != nullptr ? (float) display->scale : 1.0f);
    ASSERT_TRUE (waitUntilStackCached (tier)) << "the prefetch did not decode the stack";

    // Not at once: the host may tick the editor before it shows the window.
    for (int i = 1; i < LanternmothAudioProcessorEditor::prefetchReleaseTicks; ++i)
        timer.tick();
    EXPECT_EQ (countStackCached (tier), (int) Lanternmoth::EditorArt::getStackLayerNames().size());
    timer.tick();
    EXPECT_EQ (countStackCached (tier), 0) << "a hidden editor that was never painted holds its prefetched stack";

    // Shown and painted later, it decodes what it needs.
    harness.snapshot();
    EXPECT_TRUE (harness.editor->getArt().editorBackgroundSprite.isLoaded());
}

TEST (EditorTimer, StackArtTheCacheStoodInForGoesAfter1200TicksNotBefore)
{
    EditorHarness harness;
    TimerDriver timer (harness);
    auto& art = harness.editor->getArt();
    harness.snapshot();
    harness.snapshot();
    harness.snapshot();
    ASSERT_TRUE (harness.editor->getPaintCache().hasImage());
    ASSERT_GT (art.stackTier, 0.0f);

    for (int i = 0; i < 1199; ++i)
        timer.tick();
    EXPECT_GT (art.stackTier, 0.0f);
    timer.tick();
    EXPECT_EQ (art.stackTier, 0.0f);

    // The cache image still draws the window; a paint that cannot use it
    // loads the stack again.
    EXPECT_TRUE (harness.editor->getPaintCache().hasImage());
    harness.setWidth (750);
    harness.snapshot();
    EXPECT_GT (art.stackTier, 0.0f);
}

TEST (EditorTimer, TheReadOutFadesInWhileDraggingAndOutIn250MillisecondsAfter)
{
    EditorHarness harness;
    TimerDriver timer (harness);
    const auto knob = harness.centreOf (ID::distDrive);
    harness.press (knob);
    harness.dragTo (knob.translated (0.0f, -10.0f));
    EXPECT_TRUE (harness.editor->getValueReadout().isVisible());
    EXPECT_FALSE (harness.editor->getValueReadout().getText().isEmpty());

    timer.tick (60.0);
    EXPECT_NEAR (harness.editor->getValueReadout().getAlpha(), 0.5f, 1e-4f);
    timer.tick (60.0);
    EXPECT_NEAR (harness.editor->getValueReadout().getAlpha(), 1.0f, 1e-4f);
    harness.release (knob.translated (0.0f, -10.0f));

    timer.tick (125.0);
    EXPECT_NEAR (harness.editor->getValueReadout().getAlpha(), 0.5f, 1e-4f);
    EXPECT_TRUE (harness.editor->getValueReadout().isVisible());
    timer.tick (125.0);
    EXPECT_FALSE (harness.editor->getValueReadout().isVisible());
    // The tick that hides it still repaints where it was.
    EXPECT_FALSE (timer.areas.empty());
}
TEST (EditorTimer, AudioWithTheEditorOpenAndTickingAllocatesNothingAndTakesNoLock)
{
    if (! Lanternmoth::Testing::ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    EditorHarness harness;
    TimerDriver timer (harness);
    for (const auto* id : { ID::tapeEnabled, ID::compEnabled, ID::distEnabled, ID::resEnabled, ID::boomEnabled })
        harness.setPlain (id, 1.0f);
    harness.setPlain (ID::compAmount, 70.0f);
    harness.setPlain (ID::tapeWow, 40.0f);
    harness.processor.setRateAndBufferSizeDetails (48000.0, 512);
    harness.processor.prepareToPlay (48000.0, 512);
    harness.snapshot();

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);
    auto fill = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, random.nextFloat() * 1.6f - 0.8f);
    };
    fill();
    harness.processor.processBlock (block, midi);

    for (int round = 0; round < 20; ++round)
    {
        fill();
        {
            Lanternmoth::Testing::ScopedRealtimeCheck check;
            harness.processor.processBlock (block, midi);
            EXPECT_EQ (check.allocations(), 0);
            EXPECT_EQ (check.locks(), 0);
        }
        // The editor animates between blocks, as its timer would.
        timer.tick (33.0);
    }
    EXPECT_GT (harness.editor->getVuMeter().getLevel(), 0.0f);
}
} // namespace

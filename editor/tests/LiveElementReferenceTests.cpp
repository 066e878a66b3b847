// What the live elements draw, pinned by small reference pictures kept beside
// this file: the compressor gauge, the drive-mode light, the rate glows, the
// power glow and the VU needle and peak light, each for known values at two
// window sizes. The other paint tests compare the editor with itself, which
// a wrong rule (a gauge growing from the wrong side, a light one place off,
// a needle at the wrong angle) would pass.
//
// After a deliberate change of the art or of a rule, look at the new crops
// and write them afresh with LANTERNMOTH_WRITE_REFERENCE_IMAGES=1.

#include "editor/MainLayout.h"
#include "editor/tests/EditorHarness.h"
#include "engine/ParameterIDs.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Lanternmoth::Testing::EditorHarness;
namespace Layout = Lanternmoth::MainLayout;
namespace ID = Lanternmoth::ParameterIDs;

// The reference PNGs are read from, and in writing mode written to, editor/tests/reference under
// LANTERNMOTH_SOURCE_DIR.
juce::File referenceFolder() { return juce::File (LANTERNMOTH_SOURCE_DIR).getChildFile ("editor/tests/reference"); }

// Any non-empty value switches to writing, "0" included, because only emptiness is tested.
bool writingReferences()
{
    return juce::SystemStats::getEnvironmentVariable ("LANTERNMOTH_WRITE_REFERENCE_IMAGES", {}).isNotEmpty();
}

// Ticks the timer with a clock of its own until the meters have settled.
void settleMeters (EditorHarness& harness)
{
    // The clock starts at a fixed value and advances 16 per step, so 200 steps always cover the
    // same 3200 units and the meters settle to the same place on every run.
    double now = 100000.0;
    harness.editor->clock = [&now] { return now; };
    for (int i = 0; i < 200; ++i)
    {
        now += 16.0;
        harness.editor->runTimerStep();
    }
}

// A default rectangle is empty and sits at the origin. A union with it would stretch the result to
// (0, 0), so the first named rectangle is taken as it stands.
juce::Rectangle<int> unionOf (EditorHarness& harness, std::initializer_list<const char*> names)
{
    juce::Rectangle<int> area;
    for (const auto* name : names)
        area = area.isEmpty() ? harness.editor->layoutPixels (name)
                              : area.getUnion (harness.editor->layoutPixels (name));
    return area;
}

// Each entry holds the file stem, the setup that puts a fresh editor into a known state, and the
// crop to compare. The two widths are appended to the stem later.
struct Reference
{
    const char* name;
    std::function<void (EditorHarness&)> set;
    std::function<juce::Rectangle<int> (EditorHarness&)> area;
};

// The reduction goes into the atomic the gauge reads rather than through a parameter, so the timer
// has to run before the gauge shows it.
void comp (EditorHarness& h, float reductionDb)
{
    h.setPlain (ID::compEnabled, 1.0f);
    h.setPlain (ID::compAmount, 70.0f);
    h.processor.drumBussModule.gainReductionDb.store (reductionDb);
    settleMeters (h);
}

// Only parameters change here, and the test takes no timer step before painting.
void drive (EditorHarness& h, int mode)
{
    h.setPlain (ID::distEnabled, 1.0f);
    h.setPlain (ID::distMode, (float) mode);
}

void rates (EditorHarness& h, float hz, float bits)
{
    h.setPlain (ID::resEnabled, 1.0f);
    h.setPlain (ID::resSampleRate, hz);
    h.setPlain (ID::resBitDepth, bits);
}

// Hovered puts the pointer on the power button's centre. Otherwise it goes to (2, 2) near the
// window corner. One timer step follows so the hover state is picked up before painting.
void power (EditorHarness& h, bool bypassed, bool hovered)
{
    h.setPlain (ID::bypass, bypassed ? 1.0f : 0.0f);
    h.moveTo (hovered ? h.centreOf (Layout::power.name) : juce::Point<float> (2.0f, 2.0f));
    h.editor->runTimerStep();
}

void vu (EditorHarness& h, float peak)
{
    h.processor.outputPeak.store (peak);
    settleMeters (h);
}

// The 4 px margin keeps any drawing that spills past the gauge's layout rectangle inside the crop.
juce::Rectangle<int> gaugeArea (EditorHarness& h)
{
    return h.editor->layoutPixels (Layout::compGauge.name).expanded (4);
}

juce::Rectangle<int> lightsArea (EditorHarness& h)
{
    return unionOf (h, { Layout::driveModes[0].lightName, Layout::driveModes[1].lightName,
                         Layout::driveModes[2].lightName, Layout::driveModes[3].lightName })
        .expanded (4);
}

// The rate buttons are united the same way as in unionOf, but this crop gets no margin.
juce::Rectangle<int> ratesArea (EditorHarness& h)
{
    juce::Rectangle<int> area;
    for (const auto& rate : Layout::rateButtons)
        area = area.isEmpty() ? h.editor->layoutPixels (rate.name) : area.getUnion (h.editor->layoutPixels (rate.name));
    return area;
}

// The crop grows by half the button's size on each side, which doubles each dimension. A 40 × 20
// button gives an 80 × 40 crop that also takes in its glow.
juce::Rectangle<int> powerArea (EditorHarness& h)
{
    const auto r = h.editor->layoutPixels (Layout::power.name);
    return r.expanded (r.getWidth() / 2, r.getHeight() / 2);
}

juce::Rectangle<int> vuArea (EditorHarness& h)
{
    return h.editor->getVuMeter()
        .getRepaintArea (h.editor->getLayoutPixels(), h.editor->getLocalBounds())
        .expanded (12);
}

// There are 14 entries, each drawn at both widths, giving 28 files such as gauge-10db-600.png.
const Reference references[] {
    { "gauge-10db", [] (EditorHarness& h) { comp (h, -10.0f); }, gaugeArea },
    { "gauge-16db", [] (EditorHarness& h) { comp (h, -16.0f); }, gaugeArea },
    { "drive-mode-0", [] (EditorHarness& h) { drive (h, 0); }, lightsArea },
    { "drive-mode-1", [] (EditorHarness& h) { drive (h, 1); }, lightsArea },
    { "drive-mode-2", [] (EditorHarness& h) { drive (h, 2); }, lightsArea },
    { "drive-mode-3", [] (EditorHarness& h) { drive (h, 3); }, lightsArea },
    { "rates-22k-8bit", [] (EditorHarness& h) { rates (h, 22000.0f, 8.0f); }, ratesArea },
    { "rates-8k-16bit", [] (EditorHarness& h) { rates (h, 8000.0f, 16.0f); }, ratesArea },
    { "power-on", [] (EditorHarness& h) { power (h, false, false); }, powerArea },
    { "power-on-hovered", [] (EditorHarness& h) { power (h, false, true); }, powerArea },
    { "power-bypassed", [] (EditorHarness& h) { power (h, true, false); }, powerArea },
    { "power-bypassed-hovered", [] (EditorHarness& h) { power (h, true, true); }, powerArea },
    { "vu-half", [] (EditorHarness& h) { vu (h, 0.5f); }, vuArea },
    { "vu-peak", [] (EditorHarness& h) { vu (h, 1.0f); }, vuArea },
};

TEST (LiveElementReference, EachLiveElementDrawsItsReferencePictureAtTwoSizes)
{
    for (const int width : { 600, 1200 })
    {
        for (const auto& reference : references)
        {
            const auto fileName = juce::String (reference.name) + "-" + juce::String (width) + ".png";
            SCOPED_TRACE (fileName);
            // A new harness for every image keeps one reference's state, such as bypass or pointer
            // position, from leaking into the next.
            EditorHarness harness (width);
            reference.set (harness);
            const auto area = reference.area (harness);
            harness.snapshot(); // the second paint is the cached one a window shows
            // The snapshot includes child components and is taken at scale 1, so its size equals
            // the crop in editor pixels at the width being tested.
            const auto shown = harness.editor->createComponentSnapshot (area, true, 1.0f);

            const auto file = referenceFolder().getChildFile (fileName);
            // JUCE's FileOutputStream appends to an existing file, so the old reference is deleted
            // first. The comparison is skipped while writing.
            if (writingReferences())
            {
                file.deleteFile();
                juce::FileOutputStream out (file);
                ASSERT_TRUE (out.openedOk());
                ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shown, out));
                continue;
            }

            const auto expected = juce::ImageFileFormat::loadFrom (file);
            ASSERT_TRUE (expected.isValid()) << "missing reference " << file.getFullPathName();
            // A layout change that alters the crop size fails here, before any pixel is compared.
            ASSERT_EQ (expected.getBounds(), shown.getBounds());
            int different = 0;
            for (int y = 0; y < shown.getHeight(); ++y)
                for (int x = 0; x < shown.getWidth(); ++x)
                {
                    // Only the largest colour-channel gap counts, and alpha is ignored. A pixel
                    // counts as different when that gap exceeds 6 levels.
                    const auto a = shown.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                    const int d = juce::jmax (std::abs (a.getRed() - b.getRed()),
                                              std::abs (a.getGreen() - b.getGreen()),
                                              std::abs (a.getBlue() - b.getBlue()));
                    different += d > 6 ? 1 : 0;
                }
            // One pixel in 500 may differ. A 100 × 50 crop (5000 pixels) allows 10.
            EXPECT_LE (different, shown.getWidth() * shown.getHeight() / 500) << different << " pixels differ";
        }
    }
}
} // namespace

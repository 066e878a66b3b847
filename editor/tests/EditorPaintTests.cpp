// What the editor draws: the cached and the direct static layers agree, and
// each module panel shows its lit art only while the module is on, the
// plug-in is not bypassed and the magnitude is above zero.

#include "editor/ArtCatalogue.h"
#include "editor/ArtSource.h"
#include "editor/MainLayout.h"
#include "editor/tests/EditorHarness.h"
#include "engine/ParameterIDs.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
using Lanternmoth::Testing::EditorHarness;
namespace Layout = Lanternmoth::MainLayout;
namespace Art = Lanternmoth::Art;
namespace ID = Lanternmoth::ParameterIDs;

// The largest of the red, green and blue differences, with alpha ignored. For example, (10, 200,
// 30) against (12, 190, 30) gives 10. Every tolerance in these tests is measured this way.
int largestChannelDifference (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

// This reads b at each of a's coordinates, so both images must share bounds. The cache test
// asserts that before calling it.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            largest = juce::jmax (largest, largestChannelDifference (a.getPixelAt (x, y), b.getPixelAt (x, y)));
    return largest;
}

TEST (EditorPaint, TheCacheServesTheSecondPaintOnAndDrawsWhatTheDirectPathDraws)
{
    juce::Image cached;
    {
        // The cache's outcomes at one size follow a fixed sequence. The first paint draws
        // directly, the second builds the cache image, and the third and later paints use it.
        EditorHarness harness (600);
        const auto& cache = harness.editor->getPaintCache();
        harness.snapshot();
        EXPECT_EQ (cache.getLastOutcome(), Lanternmoth::StaticLayerCache::Outcome::direct);
        harness.snapshot();
        EXPECT_EQ (cache.getLastOutcome(), Lanternmoth::StaticLayerCache::Outcome::built);
        cached = harness.snapshot();
        EXPECT_EQ (cache.getLastOutcome(), Lanternmoth::StaticLayerCache::Outcome::used);

        // A new size is drawn directly once, then cached again.
        harness.setWidth (750);
        // After a resize, the first paint at the new size is direct again. The built, then used
        // sequence starts over from there.
        harness.snapshot();
        EXPECT_EQ (cache.getLastOutcome(), Lanternmoth::StaticLayerCache::Outcome::direct);
        harness.setWidth (600);
    }

    // Any non-empty value turns the cache off, "0" included, as the switches tests show. So all
    // three snapshots are drawn directly and no cache image is kept. The third snapshot is the
    // uncached reference.
    Lanternmoth::Testing::ScopedEnvironmentVariable noCache ("LANTERNMOTH_NO_PAINT_CACHE", "0");
    EditorHarness harness (600);
    harness.snapshot();
    harness.snapshot();
    const auto direct = harness.snapshot();
    EXPECT_EQ (harness.editor->getPaintCache().getLastOutcome(), Lanternmoth::StaticLayerCache::Outcome::direct);
    EXPECT_FALSE (harness.editor->getPaintCache().hasImage());

    ASSERT_EQ (cached.getBounds(), direct.getBounds());
    // The image drawn from the cache may differ from the direct one by at most 2 in any channel of
    // any pixel.
    EXPECT_LE (largestDifference (cached, direct), 2);
}

// Points of a module panel where its lit and unlit art differ clearly, are
// flat enough to survive resampling, and lie under no control, anchor or
// later layer.
struct Probe
{
    // A point in the 1800 x 2400 design space that the test scales down to the window, with the
    // lit and unlit art colours expected there.
    juce::Point<float> design;
    juce::Colour lit, unlit;
};

// The mean colour around a pixel (what resampling to the window's size
// averages), or nothing when the neighbourhood is not opaque or varies too
// much for a probe.
std::optional<juce::Colour> smoothOpaqueColourAt (const juce::Image& image, int x, int y)
{
    // Averages the 5 x 5 block centred on (x, y). A pixel that is not fully opaque, or that lies
    // more than 14 from the centre in any channel, rejects the whole point. findProbes keeps
    // centres 6 pixels inside the content, so the block's 2-pixel reach stays within it.
    int r = 0, g = 0, b = 0, n = 0;
    const auto centre = image.getPixelAt (x, y);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            const auto c = image.getPixelAt (x + dx, y + dy);
            if (c.getAlpha() != 255 || largestChannelDifference (c, centre) > 14)
                return {};
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            ++n;
        }
    // n is always 25 here, because any rejection returns early. The division truncates: a red sum
    // of 2512 gives 100.
    return juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
}

std::vector<Probe> findProbes (const Layout::Module& module, const Lanternmoth::LayoutStore& layout)
{
    const auto lit = Art::loadArtImage (Art::makeArtSource (module.onArt));
    const auto unlit = Art::loadArtImage (Art::makeArtSource (module.offArt));
    // The sprite spec gives the lit sprite's origin (x, y) and size in design units, plus its
    // content rectangle. Probes come only from that content rectangle.
    const auto* spec = Art::findSpriteSpec (module.onArt);
    if (! lit.isValid() || ! unlit.isValid() || spec == nullptr)
        return {};

    // A point is excluded if it falls in any of these areas: a layout entry grown by 14 on every
    // side, another module's sprite, or one of three named sprites.
    std::vector<juce::Rectangle<float>> covered;
    for (const auto& entry : layout.getEntries())
        covered.push_back (entry.rect.expanded (14.0f));
    for (const auto& other : Layout::modules)
        if (&other != &module)
            if (const auto* s = Art::findSpriteSpec (other.onArt))
                covered.push_back ({ s->x, s->y, s->w, s->h });
    for (const auto* name : { "VU_png", "topbar_new_png", "IO_png" })
        if (const auto* s = Art::findSpriteSpec (name))
            covered.push_back ({ s->x, s->y, s->w, s->h });

    std::vector<Probe> probes;
    // Candidates lie on a grid of 3 design units, inset 6 from the content edges. Both loops stop
    // once 6 probes are found.
    for (int y = spec->contentY + 6; y < spec->contentY + spec->contentH - 6 && probes.size() < 6; y += 3)
        for (int x = spec->contentX + 6; x < spec->contentX + spec->contentW - 6 && probes.size() < 6; x += 3)
        {
            const juce::Point<float> design ((float) x, (float) y);
            if (std::any_of (covered.begin(), covered.end(), [design] (auto r) { return r.contains (design); }))
                continue;
            // Design coordinates become pixel positions in the art by subtracting the sprite's
            // origin. A sprite at x 300 maps design x 360 to image column 60.
            const int ix = x - (int) spec->x, iy = y - (int) spec->y;
            const auto on = smoothOpaqueColourAt (lit, ix, iy);
            const auto off = smoothOpaqueColourAt (unlit, ix, iy);
            // A point is kept only where the lit and unlit colours differ by at least 40 in some
            // channel. That gap is what lets the test's two checks, within 12 of one colour and
            // more than 20 from the other, tell them apart.
            if (! on || ! off || largestChannelDifference (*on, *off) < 40)
                continue;
            probes.push_back ({ design, *on, *off });
            // Together with the loop's own step of 3, the next candidate on this row lies 63
            // design units further right.
            x += 60; // spread the probes over the panel
        }
    return probes;
}

TEST (EditorPaint, EachModuleShowsLitArtOnlyWhenOnUnbypassedAndAboveMagnitudeZero)
{
    EditorHarness harness (1200);
    // 1200 / 1800 and 1600 / 2400 are both 2/3. So a window 1200 wide is assumed to be 1600 tall,
    // keeping the design's 3:4 proportions.
    const int width = 1200, height = 1600;

    struct State
    {
        const char* name;
        bool enabled, bypassed;
        float magnitude;
        bool expectLit;
    };
    // Only the first state expects lit art. Each of the other states breaks exactly one condition:
    // the module's enable, bypass, or a magnitude above 0.
    const State states[] {
        { "on", true, false, 100.0f, true },
        { "switched off", false, false, 100.0f, false },
        { "bypassed", true, true, 100.0f, false },
        { "magnitude 0", true, false, 0.0f, false },
    };

    for (const auto& module : Layout::modules)
    {
        SCOPED_TRACE (module.name);
        const auto probes = findProbes (module, harness.editor->getMainLayout());
        ASSERT_FALSE (probes.empty()) << "no usable probe point on the panel";

        for (const auto& state : states)
        {
            SCOPED_TRACE (state.name);
            harness.setPlain (module.enableId, state.enabled ? 1.0f : 0.0f);
            harness.setPlain (ID::bypass, state.bypassed ? 1.0f : 0.0f);
            harness.setPlain (ID::magnitude, state.magnitude);
            const auto image = harness.snapshot();

            for (const auto& probe : probes)
            {
                // Design coordinates are scaled to window pixels. A probe at design (900, 1200) is
                // read at (600, 800).
                const int px = juce::roundToInt (probe.design.x * (float) width / 1800.0f);
                const int py = juce::roundToInt (probe.design.y * (float) height / 2400.0f);
                const auto seen = image.getPixelAt (px, py);
                const auto expected = state.expectLit ? probe.lit : probe.unlit;
                const auto other = state.expectLit ? probe.unlit : probe.lit;
                EXPECT_LE (largestChannelDifference (seen, expected), 12) << "at " << px << ", " << py;
                EXPECT_GT (largestChannelDifference (seen, other), 20) << "at " << px << ", " << py;
            }
        }
        // Bypass and magnitude return to the "on" baseline before the next module. The last state
        // left this module enabled.
        harness.setPlain (ID::bypass, 0.0f);
        harness.setPlain (ID::magnitude, 100.0f);
    }
}

// The meters repaint small areas, and each live element skips a repaint that
// it does not touch. Repainting only one element's area must leave there what
// a full paint leaves: an element that wrongly skipped would be missing.
TEST (EditorPaint, RepaintingOneElementsAreaLeavesWhatAFullPaintLeaves)
{
    EditorHarness harness (900);
    // Tape, boom with its solo, and distortion in mode 2 are switched on. Mode 2 matches the
    // driveModes[2] light among the areas below, so those live elements have something to draw.
    harness.setPlain (ID::tapeEnabled, 1.0f);
    harness.setPlain (ID::boomEnabled, 1.0f);
    harness.setPlain (ID::compBoomSolo, 1.0f);
    harness.setPlain (ID::distEnabled, 1.0f);
    harness.setPlain (ID::distMode, 2.0f);
    harness.setPlain (ID::magnitude, 60.0f);
    harness.snapshot();
    // The second snapshot at this size is the one that builds the cache image, as the cache test's
    // sequence shows.
    const auto full = harness.snapshot();

    // layoutPixels gives a layout element's rectangle in editor pixels.
    const auto boundsOf = [&harness] (const char* name) { return harness.editor->layoutPixels (name); };
    // The needle sweeps from its pivot up to the arc through its rest and peak marks.
    const auto needle = boundsOf (Layout::vuPivot.name)
                            .getUnion (boundsOf (Layout::vuRest.name))
                            .getUnion (boundsOf (Layout::vuPeak.name));
    const std::pair<const char*, juce::Rectangle<int>> areas[] {
        { "EQ range", boundsOf (Layout::eqRange.name) },
        { "EQ low thumb", boundsOf (Layout::eqLowOffset.name) },
        { "magnitude", boundsOf (Layout::magnitude.name) },
        { "boom solo", boundsOf (Layout::boomSolo.name) },
        { "tape reels", boundsOf (Layout::tapeReels.name) },
        { "drive mode light", boundsOf (Layout::driveModes[2].lightName) },
        { "VU needle", needle },
        { "VU peak light", boundsOf (Layout::vuPeakLight.name) },
        { "preset name", boundsOf (Layout::presetNameButton.name) },
    };

    for (const auto& [name, area] : areas)
    {
        SCOPED_TRACE (name);
        ASSERT_FALSE (area.isEmpty());
        // A cleared ARGB image the size of the full snapshot. With the clip reduced to one area,
        // only that area is painted into it.
        juce::Image partial (juce::Image::ARGB, full.getWidth(), full.getHeight(), true);
        {
            juce::Graphics g (partial);
            g.reduceClipRegion (area);
            // The true argument makes the editor and its children paint while ignoring the
            // component's own alpha, as paintEntireComponent does in JUCE.
            harness.editor->paintEntireComponent (g, true);
        }
        int largest = 0;
        // Only pixels inside the area are compared. Everything outside the clip stays transparent.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                largest = juce::jmax (largest,
                                      largestChannelDifference (partial.getPixelAt (x, y), full.getPixelAt (x, y)));
        EXPECT_LE (largest, 2);
    }
}
} // namespace

// The static-layer cache: the paint key, when the composed image is used,
// built or bypassed, its budget and failure rules, and that the composed
// image looks exactly like the layers drawn directly.
#include "editor/EditorArt.h"
#include "editor/EditorSwitches.h"
#include "editor/StaticLayerCache.h"
#include "tests/support/NewLogLines.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using Lanternmoth::EditorArt;
using Lanternmoth::PaintKey;
using Lanternmoth::StaticLayerCache;
using Outcome = StaticLayerCache::Outcome;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

PaintKey keyOf (int width, int height, float scale = 1.0f)
{
    return PaintKey::make (width, height, scale, 0.0f, 100.0f, 0x1f);
}

// A cache with a recorded paint: what the art callback was told and how often
// the stack was drawn.
struct RecordingPainter
{
    explicit RecordingPainter (juce::int64 budget, bool enabled = true) : cache (enabled, budget) {}

    Outcome paint (const PaintKey& key)
    {
        prepared.clear();
        stackDraws = 0;
        juce::Image target (juce::Image::RGB, juce::jmax (1, key.width), juce::jmax (1, key.height), true);
        juce::Graphics g (target);
        cache.paint (
            g, key, [this] (bool rebuild) { prepared.push_back (rebuild); },
            [this] (juce::Graphics& sg)
            {
                ++stackDraws;
                if (throwOnNextDraw)
                {
                    throwOnNextDraw = false;
                    throw std::bad_alloc();
                }
                sg.fillAll (juce::Colours::orange);
            });
        return cache.getLastOutcome();
    }

    StaticLayerCache cache;
    std::vector<bool> prepared;
    int stackDraws = 0;
    bool throwOnNextDraw = false;
};

constexpr juce::int64 plenty = Lanternmoth::EditorSwitches::defaultPaintCacheBudget;

// Nearest with ties to even, as the pixel sizes are rounded.
juce::int64 nearestEven (double v) { return (juce::int64) std::nearbyint (v); }

struct CacheFixture : ::testing::Test
{
    Lanternmoth::Testing::TempHome home;
    Lanternmoth::Testing::NewLogLines log;
};
} // namespace

TEST (PaintKey, MakeSanitisesEachField)
{
    const struct
    {
        float scale, bypass, magnitude;
        float expectedScale;
        bool expectedBypass;
        float expectedMagnitude;
    } cases[] {
        { 1.0f, 0.0f, 100.0f, 1.0f, false, 1.0f },
        { 2.0f, 1.0f, 50.0f, 2.0f, true, 0.5f },
        { 0.2f, 0.5f, 0.0f, 0.5f, true, 0.0f },
        { 10.0f, 0.49f, 150.0f, 4.0f, false, 1.0f },
        { 0.0f, notANumber, -5.0f, 1.0f, false, 0.0f },
        { -1.0f, 0.0f, notANumber, 1.0f, false, 0.0f },
        { notANumber, 0.0f, infinity, 1.0f, false, 0.0f },
        { infinity, 0.0f, -infinity, 1.0f, false, 0.0f },
        { 1.25f, 0.0f, 37.5f, 1.25f, false, 0.375f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " " + juce::String (c.bypass) + " " + juce::String (c.magnitude));
        const auto key = PaintKey::make (600, 800, c.scale, c.bypass, c.magnitude, 0x15);
        EXPECT_EQ (key.width, 600);
        EXPECT_EQ (key.height, 800);
        EXPECT_EQ (key.scale, c.expectedScale);
        EXPECT_EQ (key.bypassed, c.expectedBypass);
        EXPECT_EQ (key.magnitude, c.expectedMagnitude);
        EXPECT_EQ (key.moduleMask, 0x15u);
    }
}

TEST (PaintKey, EveryFieldTakesPartInEquality)
{
    const PaintKey invalid;
    EXPECT_EQ (invalid.width, 0);
    EXPECT_EQ (invalid.height, 0);
    EXPECT_EQ (invalid.scale, 0.0f);
    EXPECT_FALSE (invalid.bypassed);
    EXPECT_EQ (invalid.magnitude, -1.0f);
    EXPECT_EQ (invalid.moduleMask, 0u);

    const auto base = PaintKey::make (600, 800, 1.0f, 0.0f, 50.0f, 3);
    EXPECT_EQ (base, PaintKey::make (600, 800, 1.0f, 0.0f, 50.0f, 3));
    EXPECT_NE (base, invalid);

    const PaintKey others[] {
        PaintKey::make (601, 800, 1.0f, 0.0f, 50.0f, 3),   PaintKey::make (600, 801, 1.0f, 0.0f, 50.0f, 3),
        PaintKey::make (600, 800, 1.5f, 0.0f, 50.0f, 3),   PaintKey::make (600, 800, 1.0f, 1.0f, 50.0f, 3),
        PaintKey::make (600, 800, 1.0f, 0.0f, 50.001f, 3), PaintKey::make (600, 800, 1.0f, 0.0f, 50.0f, 2),
    };
    for (const auto& other : others)
    {
        EXPECT_NE (base, other);
        EXPECT_FALSE (base == other);
    }
}

// First paint of a key: direct. Second: composed, then drawn from the image.
// Third: the image alone, no art needed.
TEST_F (CacheFixture, FirstPaintDirectSecondBuildsThirdReuses)
{
    RecordingPainter p (plenty);
    const auto key = keyOf (600, 800);

    EXPECT_EQ (p.paint (key), Outcome::direct);
    EXPECT_EQ (p.prepared, std::vector<bool> { false });
    EXPECT_EQ (p.stackDraws, 1);
    EXPECT_FALSE (p.cache.hasImage());

    EXPECT_EQ (p.paint (key), Outcome::built);
    EXPECT_EQ (p.prepared, std::vector<bool> { true });
    EXPECT_EQ (p.stackDraws, 1);
    ASSERT_TRUE (p.cache.hasImage());
    EXPECT_EQ (p.cache.getCachedKey(), key);

    EXPECT_EQ (p.paint (key), Outcome::used);
    EXPECT_TRUE (p.prepared.empty());
    EXPECT_EQ (p.stackDraws, 0);

    // A new key (a resize step) is drawn directly, and composed only when it
    // is painted again; the old image stays until then.
    const auto resized = keyOf (660, 880);
    EXPECT_EQ (p.paint (resized), Outcome::direct);
    EXPECT_EQ (p.prepared, std::vector<bool> { false });
    EXPECT_EQ (p.cache.getCachedKey(), key);
    EXPECT_EQ (p.paint (resized), Outcome::built);
    EXPECT_EQ (p.cache.getCachedKey(), resized);
    EXPECT_EQ (p.cache.getLastPaintKey(), resized);

    // Back to a key whose image is gone: direct first again.
    EXPECT_EQ (p.paint (key), Outcome::direct);
    EXPECT_EQ (p.cache.getFailures(), 0);
    EXPECT_TRUE (log.take().isEmpty());
}

TEST_F (CacheFixture, DroppedImageIsBuiltAgainWhenTheKeyRepeats)
{
    RecordingPainter p (plenty);
    const auto key = keyOf (360, 480);
    p.paint (key);
    p.paint (key);
    ASSERT_TRUE (p.cache.hasImage());

    p.cache.drop();
    EXPECT_FALSE (p.cache.hasImage());
    EXPECT_EQ (p.paint (key), Outcome::built);
    EXPECT_EQ (p.prepared, std::vector<bool> { true });
    EXPECT_EQ (p.paint (key), Outcome::used);
}

TEST_F (CacheFixture, DisabledCacheAlwaysDrawsDirectly)
{
    RecordingPainter p (plenty, false);
    const auto key = keyOf (600, 800);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (p.paint (key), Outcome::direct);
        EXPECT_EQ (p.prepared, std::vector<bool> { false });
        EXPECT_EQ (p.stackDraws, 1);
    }
    EXPECT_FALSE (p.cache.hasImage());
    EXPECT_FALSE (p.cache.isEnabled());
}

// A budget of 0: every build fails and is drawn directly; the first failure
// is reported once; a failed key is not tried again while it is the last
// failed one; after three failures the cache is never tried again.
TEST_F (CacheFixture, ZeroBudgetFailsThreeTimesThenNeverAgainWithOneBreadcrumb)
{
    RecordingPainter p (0);
    const PaintKey keys[] { keyOf (600, 800), keyOf (660, 880, 1.5f), keyOf (720, 960, 2.0f), keyOf (780, 1040) };

    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (p.paint (keys[k]), Outcome::direct);
        EXPECT_EQ (p.paint (keys[k]), Outcome::buildFailed);
        EXPECT_EQ (p.prepared, std::vector<bool> { true });
        EXPECT_EQ (p.stackDraws, 1) << "drawn directly instead";
        EXPECT_EQ (p.cache.getFailures(), k + 1);

        // The same key again: not retried.
        EXPECT_EQ (p.paint (keys[k]), Outcome::direct);
        EXPECT_EQ (p.prepared, std::vector<bool> { false });
    }

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (p.paint (keys[3]), Outcome::direct);
    EXPECT_EQ (p.cache.getFailures(), 3);
    EXPECT_FALSE (p.cache.hasImage());

    const auto lines = log.take();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "static-stack cache alloc failed a=600.000 b=800.000 c=1.000");
}

// The budget is compared against the physical size: equal builds, one byte
// less does not. Sides are rounded to the nearest pixel, ties to even.
TEST_F (CacheFixture, BudgetExactlyTheImageSizeBuilds)
{
    const struct
    {
        int width, height;
        float scale;
    } cases[] { { 600, 800, 1.0f }, { 600, 800, 2.0f },  { 335, 447, 1.5f },
                { 333, 444, 1.5f }, { 601, 801, 1.25f }, { 1200, 1600, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " @" + juce::String (c.scale));
        const auto key = keyOf (c.width, c.height, c.scale);
        const auto pw = nearestEven ((double) c.width * c.scale), ph = nearestEven ((double) c.height * c.scale);

        RecordingPainter exact (pw * ph * 4);
        exact.paint (key);
        EXPECT_EQ (exact.paint (key), Outcome::built);
        ASSERT_TRUE (exact.cache.hasImage());
        EXPECT_EQ (exact.cache.getImage().getWidth(), pw);
        EXPECT_EQ (exact.cache.getImage().getHeight(), ph);
        EXPECT_EQ (exact.cache.getImage().getFormat(), juce::Image::RGB) << "opaque";

        RecordingPainter short_ (pw * ph * 4 - 1);
        short_.paint (key);
        EXPECT_EQ (short_.paint (key), Outcome::buildFailed);
    }
}

// Over the budget: the old image and its key stay and still serve their key.
// An exception while composing: the old image is gone.
TEST_F (CacheFixture, FailedBuildsKeepOrDropTheOldImageAsTheyShould)
{
    const auto small = keyOf (360, 480), large = keyOf (1200, 1600);
    RecordingPainter p (360 * 480 * 4);
    p.paint (small);
    ASSERT_EQ (p.paint (small), Outcome::built);

    p.paint (large);
    EXPECT_EQ (p.paint (large), Outcome::buildFailed);
    EXPECT_TRUE (p.cache.hasImage());
    EXPECT_EQ (p.cache.getCachedKey(), small);
    EXPECT_EQ (p.paint (small), Outcome::used);

    RecordingPainter q (plenty);
    q.paint (small);
    q.paint (small);
    const auto other = keyOf (400, 533);
    q.paint (other);
    q.throwOnNextDraw = true;
    EXPECT_EQ (q.paint (other), Outcome::buildFailed);
    EXPECT_EQ (q.stackDraws, 2) << "the throwing build, then the direct drawing";
    EXPECT_FALSE (q.cache.hasImage());
    EXPECT_EQ (q.cache.getCachedKey(), PaintKey {});
    EXPECT_EQ (q.cache.getFailures(), 1);

    const auto lines = log.take();
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "static-stack cache alloc failed a=1200.000 b=1600.000 c=1.000");
    EXPECT_EQ (lines[1], "static-stack cache alloc failed a=400.000 b=533.000 c=1.000");
}

// A failed key may be tried again once another key has failed after it.
TEST_F (CacheFixture, OnlyTheLastFailedKeyIsSkipped)
{
    const auto a = keyOf (1000, 1333), b = keyOf (1100, 1466);
    RecordingPainter p (600 * 800 * 4);
    p.paint (a);
    EXPECT_EQ (p.paint (a), Outcome::buildFailed);
    p.paint (b);
    EXPECT_EQ (p.paint (b), Outcome::buildFailed);
    p.paint (a);
    EXPECT_EQ (p.paint (a), Outcome::buildFailed) << "tried again";
    EXPECT_EQ (p.cache.getFailures(), 3);
}

namespace
{
// The real static layers, every module on at a magnitude, as the editor
// stacks them.
void drawStack (juce::Graphics& g, const EditorArt& art, juce::Rectangle<float> area, float magnitude)
{
    using Lanternmoth::Art::drawSprite;
    drawSprite (g, art.editorBackgroundSprite, area);
    drawSprite (g, art.ioSprite, area);
    const auto panel = [&] (const auto& off, const auto& on)
    {
        drawSprite (g, off, area);
        g.setOpacity (magnitude);
        drawSprite (g, on, area);
        g.setOpacity (1.0f);
    };
    panel (art.resamplerOffSprite, art.resamplerOnSprite);
    panel (art.compressorOffSprite, art.compressorOnSprite);
    panel (art.driveOffSprite, art.driveOnSprite);
    drawSprite (g, art.vuSprite, area);
    panel (art.tapeOffSprite, art.tapeOnSprite);
    panel (art.boomOffSprite, art.boomOnSprite);
    drawSprite (g, art.topBarSprite, area);
}

// A window's backing image (the X11 window keeps an ARGB one, cleared before
// each paint, where it can; an RGB one otherwise), painted at the key's scale.
juce::Image paintWindow (StaticLayerCache& cache, const PaintKey& key, const EditorArt& art,
                         juce::Image::PixelFormat format)
{
    juce::Image window (format, juce::roundToInt ((float) key.width * key.scale),
                        juce::roundToInt ((float) key.height * key.scale), true);
    juce::Graphics g (window);
    g.addTransform (juce::AffineTransform::scale (key.scale));
    cache.paint (g, key, {},
                 [&] (juce::Graphics& sg) {
                     drawStack (sg, art, { 0.0f, 0.0f, (float) key.width, (float) key.height }, key.magnitude);
                 });
    return window;
}

// A pixel as stored: premultiplied ARGB, or RGB.
juce::uint32 storedPixel (const juce::Image::BitmapData& pixels, int x, int y)
{
    const auto* p = pixels.getPixelPointer (x, y);
    if (pixels.pixelFormat == juce::Image::ARGB)
        return reinterpret_cast<const juce::PixelARGB*> (p)->getNativeARGB();
    return reinterpret_cast<const juce::PixelRGB*> (p)->getNativeARGB();
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (storedPixel (pa, x, y) != storedPixel (pb, x, y))
                ++count;
    return count;
}
} // namespace

// What a window holds after a paint from the composed image is exactly what
// a direct paint leaves, at the display scales and window formats a window
// meets, down to the edge pixels a layer covers only partly.
TEST_F (CacheFixture, ComposedImageShowsExactlyTheDirectDrawing)
{
    EditorArt art;
    for (const float scale : { 1.0f, 2.0f, 1.5f })
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            SCOPED_TRACE (juce::String (scale) + (format == juce::Image::ARGB ? " ARGB" : " RGB"));
            const auto key = PaintKey::make (360, 480, scale, 0.0f, 60.0f, 0x1f);
            art.loadStackArt (EditorArt::computeArtTier (key.width, key.scale));
            ASSERT_TRUE (art.editorBackgroundSprite.isLoaded());

            StaticLayerCache cache (true, plenty);
            const auto direct = paintWindow (cache, key, art, format);
            ASSERT_EQ (cache.getLastOutcome(), Outcome::direct);
            paintWindow (cache, key, art, format);
            ASSERT_EQ (cache.getLastOutcome(), Outcome::built);
            const auto fromCache = paintWindow (cache, key, art, format);
            ASSERT_EQ (cache.getLastOutcome(), Outcome::used);

            ASSERT_EQ (direct.getBounds(), fromCache.getBounds());
            EXPECT_EQ (differingPixels (direct, fromCache), 0);
            EXPECT_EQ (cache.getImage().getBounds(), direct.getBounds());

            // Opaque throughout, drawn directly or not.
            if (format == juce::Image::ARGB)
            {
                const juce::Image::BitmapData pixels (direct, juce::Image::BitmapData::readOnly);
                int translucent = 0;
                for (int y = 0; y < direct.getHeight(); ++y)
                    for (int x = 0; x < direct.getWidth(); ++x)
                        if (reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getAlpha() != 255)
                            ++translucent;
                EXPECT_EQ (translucent, 0);
            }

            // The layers really are there: the background is not black.
            EXPECT_NE (fromCache.getPixelAt (direct.getWidth() / 2, direct.getHeight() / 2), juce::Colours::black);
        }
}

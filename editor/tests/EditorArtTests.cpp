// The editor's art: tiers, the constructor, dynamic and stack groups with
// their load and release rules and log lines, popup art and cropped strips.
#include "editor/ArtSource.h"
#include "editor/EditorArt.h"
#include "editor/EditorSwitches.h"
#include "resources/BinaryData.h"
#include "tests/support/NewLogLines.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>

using Lanternmoth::EditorArt;
using Lanternmoth::EditorSwitches;
using Lanternmoth::Testing::ScopedEnvironmentVariable;
namespace Art = Lanternmoth::Art;

namespace
{
// The tier as plain arithmetic: a fixed percentage when the switch holds one
// of at least 1, else the window's physical width over the design width; up
// to the next 5 %, within 35 % .. 100 %.
float modelTier (double width, double scale, int switchPercent)
{
    double d = switchPercent >= 1 ? switchPercent / 100.0 : width * scale / 1800.0;
    if (! std::isfinite (d))
        d = 1.0;
    const double steps = std::ceil (20.0 * d - 0.0001);
    return (float) std::min (1.0, std::max (0.35, steps / 20.0));
}

// Side of an image decoded at a percentage, as plain arithmetic.
int scaledSide (int side, int percent)
{
    return std::max (1, (int) std::nearbyint ((double) ((float) side * ((float) percent / 100.0f))));
}

// A lookup that counts its calls per name and throws an allocation failure
// for one name, as a failing allocation would.
struct CountingLookup
{
    std::shared_ptr<std::map<std::string, int>> calls = std::make_shared<std::map<std::string, int>>();
    std::shared_ptr<std::string> failOn = std::make_shared<std::string>();

    EditorArt::SourceLookup get() const
    {
        return [calls = calls, failOn = failOn] (const char* name)
        {
            ++(*calls)[name];
            if (*failOn == name)
                throw std::bad_alloc();
            return Art::makeArtSource (name);
        };
    }

    int count (const std::string& name) const
    {
        const auto found = calls->find (name);
        return found != calls->end() ? found->second : 0;
    }
};

const char* const stackNames[] { "background_jpg",   "driveon_png",      "driveoff_png",      "tapeon_png",
                                 "tapeoff_png",      "boomon_png",       "boomoff_png",       "resampleron_png",
                                 "resampleroff_png", "compressoron_png", "compressoroff_png", "VU_png",
                                 "IO_png",           "IOoff_png",        "topbar_new_png" };

std::vector<const Art::Sprite*> stackSprites (const EditorArt& art)
{
    return { &art.editorBackgroundSprite,
             &art.driveOnSprite,
             &art.driveOffSprite,
             &art.tapeOnSprite,
             &art.tapeOffSprite,
             &art.boomOnSprite,
             &art.boomOffSprite,
             &art.resamplerOnSprite,
             &art.resamplerOffSprite,
             &art.compressorOnSprite,
             &art.compressorOffSprite,
             &art.vuSprite,
             &art.ioSprite,
             &art.ioOffSprite,
             &art.topBarSprite };
}

// Log lines in one string, so that a failure shows them.
std::string joined (const juce::StringArray& lines) { return lines.joinIntoString (" | ").toStdString(); }

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The art the first paint needs besides the stack, at full size.
const char* const dynamicNames[] { "eqhandle_png",        "eqhandleoff_png",       "EQfill_png",
                                   "EQfilloff_png",       "slider_png",            "modelight_png",
                                   "boomsoloon_png",      "boomsolooff_png",       "boomsolomoduleoff_png",
                                   "settingshover_png",   "arrowlefthover_png",    "arrowrighthover_png",
                                   "savebuttonhover_png", "presetbarhover_png",    "globaloff_png",
                                   "reel_off_png" };

// The embedded art copied into bytes of the test's own, so that what the
// image cache holds for them is this test's alone. A prefetch can be held at
// its first lookup (any thread but the test's waits while held), and the
// bytes can be spoilt: a decode of spoilt bytes gives nothing, so art that
// still loads afterwards is art decoded before.
class CopiedArt
{
public:
    CopiedArt()
    {
        for (int i = 0; i < Lanternmoth::BinaryData::numResources; ++i)
        {
            const auto& resource = Lanternmoth::BinaryData::resources[i];
            shared->bytes[resource.name].append (resource.data, (size_t) resource.size);
        }
        shared->open.signal();
    }

    EditorArt::SourceLookup get() const
    {
        return [shared = shared] (const char* name)
        {
            if (std::this_thread::get_id() != shared->owner)
                shared->open.wait (60000);
            Art::ArtSource source;
            if (const auto found = shared->bytes.find (name); found != shared->bytes.end())
            {
                source.data = static_cast<const char*> (found->second.getData());
                source.size = (int) found->second.getSize();
            }
            return source;
        };
    }

    void hold() { shared->open.reset(); }
    void letGo() { shared->open.signal(); }

    void spoil()
    {
        for (auto& [name, block] : shared->bytes)
            block.fillWith (0);
    }

    // Whether the image cache holds the named art at a scale (1: full size).
    bool cached (const char* name, float scale) const
    {
        const auto* data = shared->bytes.at (name).getData();
        const auto key = scale >= 0.995f ? (juce::int64) (juce::pointer_sized_int) data
                                         : Art::scaledCacheKey (static_cast<const char*> (data), Art::scalePercent (scale));
        return juce::ImageCache::getFromHashCode (key).isValid();
    }

    int countCachedStack (float tier) const
    {
        int n = 0;
        for (const auto* name : stackNames)
            n += cached (name, tier) ? 1 : 0;
        return n;
    }

    // Waits, with a generous deadline, until the cache holds the dynamic art
    // and the stack at the tier: what a prefetch for that tier decodes.
    bool waitForPrefetchedArt (float tier) const
    {
        const auto all = [&]
        {
            for (const auto* name : dynamicNames)
                if (! cached (name, 1.0f))
                    return false;
            return countCachedStack (tier) == (int) std::size (stackNames);
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! all())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return true;
    }

private:
    struct Shared
    {
        std::map<std::string, juce::MemoryBlock> bytes; // filled before any lookup
        juce::WaitableEvent open { true };
        const std::thread::id owner = std::this_thread::get_id();
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

// What a paint loads at a tier, against a plain decode of the embedded art.
void expectTheFirstPaintsArt (EditorArt& art, float tier)
{
    art.loadDynamicArt();
    art.loadStackArt (tier);
    EXPECT_EQ (art.stackTier, tier);

    const auto sprites = stackSprites (art);
    for (size_t i = 0; i < sprites.size(); ++i)
        EXPECT_TRUE (
            samePixels (sprites[i]->image, Art::decodeArtImageScaled (Art::makeArtSource (stackNames[i]), tier)))
            << stackNames[i];

    const struct
    {
        const juce::Image& image;
        const char* name;
    } dynamicImages[] { { art.eqHandleImage, "eqhandle_png" },
                        { art.eqFillSprite.image, "EQfill_png" },
                        { art.boomSoloModuleOffImage, "boomsolomoduleoff_png" },
                        { art.globalOffSprite.image, "globaloff_png" },
                        { art.reelOffImage, "reel_off_png" } };
    for (const auto& d : dynamicImages)
        EXPECT_TRUE (d.image.isValid() && samePixels (d.image, Art::decodeArtImage (Art::makeArtSource (d.name))))
            << d.name;
}

struct ArtFixture : ::testing::Test
{
    void SetUp() override
    {
        EditorSwitches::reread();
        juce::ImageCache::releaseUnusedImages();
    }

    void TearDown() override
    {
        EditorSwitches::reread();
        juce::ImageCache::releaseUnusedImages();
    }

    Lanternmoth::Testing::TempHome home;
    Lanternmoth::Testing::NewLogLines log;
};
} // namespace

//==============================================================================
TEST (EditorArtTier, FollowsThePhysicalWidthInFivePercentSteps)
{
    const ScopedEnvironmentVariable unset ("LANTERNMOTH_ART_TIER", std::nullopt);
    EditorSwitches::reread();

    const struct
    {
        int width;
        float scale;
        float tier;
    } cases[] {
        { 900, 1.0f, 0.5f },  { 1000, 1.0f, 0.6f }, { 600, 1.0f, 0.35f },  { 360, 1.0f, 0.35f },
        { 1200, 1.5f, 1.0f }, { 1800, 1.0f, 1.0f }, { 1790, 1.0f, 1.0f },  { 1200, 1.0f, 0.7f },
        { 600, 2.0f, 0.7f },  { 900, 2.0f, 1.0f },  { 1080, 1.0f, 0.6f },  { 1081, 1.0f, 0.65f },
        { 720, 1.0f, 0.4f },  { 0, 1.0f, 0.35f },   { -600, 1.0f, 0.35f }, { 4000, 4.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " @" + juce::String (c.scale));
        EXPECT_EQ (EditorArt::computeArtTier (c.width, c.scale), c.tier);
        EXPECT_EQ (EditorArt::computeArtTier (c.width, c.scale), modelTier (c.width, c.scale, 0));
    }

    // A scale that is not a number or not finite counts as the full tier.
    EXPECT_EQ (EditorArt::computeArtTier (600, std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ (EditorArt::computeArtTier (600, std::numeric_limits<float>::infinity()), 1.0f);
    EditorSwitches::reread();
}

TEST (EditorArtTier, SwitchFixesTheTierOnlyWhenItHoldsAPercentage)
{
    const struct
    {
        const char* value;
        int percent; // what the switch reads as
    } cases[] { { "0", 0 },
                { "-20", -20 },
                { "abc", 0 },
                { "", 0 },
                { "50", 50 },
                { "200", 200 },
                { " 73 ", 73 },
                { "1", 1 },
                { "35x", 35 },
                { "100", 100 },
                { "99999999999999999999", 2147483647 } };

    const std::pair<int, float> windows[] { { 360, 1.0f }, { 900, 1.0f }, { 1200, 2.0f }, { 1000, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const ScopedEnvironmentVariable tier ("LANTERNMOTH_ART_TIER", c.value);
        EditorSwitches::reread();
        for (const auto& [width, scale] : windows)
            EXPECT_EQ (EditorArt::computeArtTier (width, scale), modelTier (width, scale, c.percent)) << width;
    }

    // The named examples.
    const ScopedEnvironmentVariable half ("LANTERNMOTH_ART_TIER", "50");
    EditorSwitches::reread();
    EXPECT_EQ (EditorArt::computeArtTier (360, 1.0f), 0.5f);
    EXPECT_EQ (EditorArt::computeArtTier (1200, 2.0f), 0.5f);
    {
        const ScopedEnvironmentVariable twice ("LANTERNMOTH_ART_TIER", "200");
        EditorSwitches::reread();
        EXPECT_EQ (EditorArt::computeArtTier (360, 1.0f), 1.0f);
    }
    {
        const ScopedEnvironmentVariable none ("LANTERNMOTH_ART_TIER", "0");
        EditorSwitches::reread();
        EXPECT_EQ (EditorArt::computeArtTier (900, 1.0f), 0.5f);
        EXPECT_EQ (EditorArt::computeArtTier (1000, 1.0f), 0.6f);
    }
    EditorSwitches::reread();
}

//==============================================================================
using EditorArtLoading = ArtFixture;

TEST_F (EditorArtLoading, ConstructorDecodesTheFiveLongLivedImagesInOrder)
{
    std::vector<std::string> order;
    EditorArt art (
        [&order] (const char* name)
        {
            order.push_back (name);
            return Art::makeArtSource (name);
        });

    EXPECT_EQ (order, (std::vector<std::string> { "dial_png", "offknob_png", "switch_png", "switchoff_png",
                                                  "buttons_glow_png" }));
    const struct
    {
        const juce::Image& image;
        const char* name;
    } images[] { { art.dialImage, "dial_png" },
                 { art.offKnobImage, "offknob_png" },
                 { art.switchImage, "switch_png" },
                 { art.switchOffImage, "switchoff_png" },
                 { art.buttonsGlowImage, "buttons_glow_png" } };
    for (const auto& i : images)
    {
        SCOPED_TRACE (i.name);
        // Full size, shared through the image cache.
        EXPECT_EQ (i.image, Art::loadArtImage (Art::makeArtSource (i.name)));
        const auto* info = Art::findResourceInfo (i.name);
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (i.image.getWidth(), info->width);
        EXPECT_EQ (i.image.getHeight(), info->height);
    }
    EXPECT_FALSE (art.dynamicArtLoaded);
    EXPECT_EQ (art.stackTier, 0.0f);
    EXPECT_FALSE (art.editorBackgroundSprite.isLoaded());
}

TEST_F (EditorArtLoading, DynamicArtLoadsOnceAtFullSize)
{
    CountingLookup lookup;
    EditorArt art (lookup.get());
    art.loadDynamicArt();
    art.loadDynamicArt();

    EXPECT_TRUE (art.dynamicArtLoaded);
    EXPECT_EQ (lookup.count ("eqhandle_png"), 1);
    EXPECT_EQ (lookup.count ("reel_off_png"), 1);

    const struct
    {
        const juce::Image& image;
        const char* name;
    } images[] { { art.eqHandleImage, "eqhandle_png" },
                 { art.eqHandleOffImage, "eqhandleoff_png" },
                 { art.magnitudeHandleImage, "slider_png" },
                 { art.modeLightImage, "modelight_png" },
                 { art.boomSoloOnImage, "boomsoloon_png" },
                 { art.boomSoloOffImage, "boomsolooff_png" },
                 { art.boomSoloModuleOffImage, "boomsolomoduleoff_png" },
                 { art.reelOffImage, "reel_off_png" } };
    for (const auto& i : images)
    {
        SCOPED_TRACE (i.name);
        EXPECT_EQ (i.image, Art::loadArtImage (Art::makeArtSource (i.name)));
        EXPECT_EQ (i.image.getWidth(), Art::findResourceInfo (i.name)->width);
    }

    const struct
    {
        const Art::Sprite& sprite;
        const char* name;
    } sprites[] { { art.eqFillSprite, "EQfill_png" },
                  { art.eqFillOffSprite, "EQfilloff_png" },
                  { art.settingsHoverSprite, "settingshover_png" },
                  { art.prevHoverSprite, "arrowlefthover_png" },
                  { art.nextHoverSprite, "arrowrighthover_png" },
                  { art.saveHoverSprite, "savebuttonhover_png" },
                  { art.presetBarHoverSprite, "presetbarhover_png" },
                  { art.globalOffSprite, "globaloff_png" } };
    for (const auto& s : sprites)
    {
        SCOPED_TRACE (s.name);
        const auto& spec = *Art::findSpriteSpec (s.name);
        EXPECT_EQ (s.sprite.image, Art::loadArtImage (Art::makeArtSource (s.name)));
        EXPECT_EQ (s.sprite.bounds, juce::Rectangle<float> (spec.x, spec.y, spec.w, spec.h));
        EXPECT_EQ (s.sprite.canvas, juce::Rectangle<float> (0, 0, spec.canvasWidth, spec.canvasHeight));
        EXPECT_EQ (s.sprite.contentBounds,
                   juce::Rectangle<int> (spec.contentX, spec.contentY, spec.contentW, spec.contentH));
    }

    EXPECT_EQ (joined (log.take()), "dynamic art loaded");
}

// An allocation failure part-way: what was loaded stays, the rest stays
// empty, and later paints do not try again.
TEST_F (EditorArtLoading, FailedDynamicLoadKeepsWhatItHasAndIsNotRepeated)
{
    CountingLookup lookup;
    *lookup.failOn = "slider_png";
    EditorArt art (lookup.get());

    art.loadDynamicArt();
    EXPECT_TRUE (art.dynamicArtLoaded);
    EXPECT_TRUE (art.eqHandleImage.isValid());
    EXPECT_TRUE (art.eqHandleOffImage.isValid());
    EXPECT_TRUE (art.eqFillSprite.isLoaded());
    EXPECT_TRUE (art.eqFillOffSprite.isLoaded());
    EXPECT_FALSE (art.magnitudeHandleImage.isValid());
    EXPECT_FALSE (art.modeLightImage.isValid());
    EXPECT_FALSE (art.globalOffSprite.isLoaded());
    EXPECT_FALSE (art.reelOffImage.isValid());

    for (int paint = 0; paint < 3; ++paint)
        art.loadDynamicArt();
    EXPECT_EQ (lookup.count ("slider_png"), 1);
    EXPECT_EQ (lookup.count ("eqhandle_png"), 1);

    EXPECT_EQ (joined (log.take()), "dynamic art load failed");
}

TEST_F (EditorArtLoading, StackArtLoadsEveryLayerAtTheTier)
{
    EditorArt art;
    for (const float tier : { 0.35f, 0.7f, 1.0f })
    {
        SCOPED_TRACE (tier);
        art.loadStackArt (tier);
        EXPECT_EQ (art.stackTier, tier);

        const auto sprites = stackSprites (art);
        for (size_t i = 0; i < sprites.size(); ++i)
        {
            SCOPED_TRACE (stackNames[i]);
            const auto& sprite = *sprites[i];
            const auto& spec = *Art::findSpriteSpec (stackNames[i]);
            ASSERT_TRUE (sprite.isLoaded());
            const int percent = (int) std::nearbyint (tier * 100.0f);
            const int w = (int) spec.w, h = (int) spec.h;
            EXPECT_EQ (sprite.image.getWidth(), tier >= 1.0f ? w : scaledSide (w, percent));
            EXPECT_EQ (sprite.image.getHeight(), tier >= 1.0f ? h : scaledSide (h, percent));
            EXPECT_EQ (sprite.bounds, juce::Rectangle<float> (spec.x, spec.y, spec.w, spec.h));
            EXPECT_EQ (sprite.canvas, juce::Rectangle<float> (0, 0, 1800, 2400));
            EXPECT_EQ (sprite.contentBounds,
                       juce::Rectangle<int> (spec.contentX, spec.contentY, spec.contentW, spec.contentH));

            // What any other loader of that art at that tier gets: one decode,
            // shared through the image cache.
            EXPECT_EQ (sprite.image, Art::loadArtImageScaled (Art::makeArtSource (stackNames[i]), tier));
        }
    }

    EXPECT_EQ (joined (log.take()),
               "stack art loaded a=35.000 | stack art loaded a=70.000 | stack art loaded a=100.000");
}

// The layers hold exactly the pixels the plain scaled decoding gives.
TEST_F (EditorArtLoading, StackLayersMatchAPlainDecode)
{
    EditorArt art;
    art.loadStackArt (0.5f);
    const auto sprites = stackSprites (art);
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        SCOPED_TRACE (stackNames[i]);
        const auto plain = Art::decodeArtImageScaled (Art::makeArtSource (stackNames[i]), 0.5f);
        EXPECT_TRUE (samePixels (sprites[i]->image, plain));
    }
}

TEST_F (EditorArtLoading, TwoEditorsShareTheDecodedLayers)
{
    CountingLookup lookup;
    EditorArt first, second (lookup.get());
    first.loadStackArt (0.5f);
    second.loadStackArt (0.5f);
    const auto a = stackSprites (first), b = stackSprites (second);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (a[i]->image, b[i]->image) << stackNames[i];
}

// Growing raises the tier only when the paint is about to compose its cache
// image; shrinking never lowers it; a missing stack loads at any paint.
TEST_F (EditorArtLoading, StackRuleRaisesTheTierOnlyOnARebuild)
{
    CountingLookup lookup;
    EditorArt art (lookup.get());
    const auto loads = [&] { return lookup.count ("background_jpg"); };

    art.stackIdleTicks = 50;
    art.applyStackArtRule (0.5f, false);
    EXPECT_EQ (art.stackTier, 0.5f);
    EXPECT_EQ (art.stackIdleTicks, 0);
    EXPECT_EQ (loads(), 1);

    art.stackIdleTicks = 7;
    art.applyStackArtRule (0.7f, false);
    EXPECT_EQ (art.stackTier, 0.5f) << "a direct paint of a larger window keeps the tier";
    EXPECT_EQ (art.stackIdleTicks, 0);
    EXPECT_EQ (loads(), 1);

    art.applyStackArtRule (0.5005f, true);
    EXPECT_EQ (loads(), 1) << "within the tolerance";

    art.applyStackArtRule (0.7f, true);
    EXPECT_EQ (art.stackTier, 0.7f);
    EXPECT_EQ (loads(), 2);
    EXPECT_EQ (art.editorBackgroundSprite.image.getWidth(), 1260);

    art.applyStackArtRule (0.35f, true);
    art.applyStackArtRule (0.35f, false);
    EXPECT_EQ (art.stackTier, 0.7f) << "shrinking never lowers the tier";
    EXPECT_EQ (loads(), 2);

    // The background gone: loaded again, at the tier asked for.
    art.editorBackgroundSprite = {};
    art.applyStackArtRule (0.35f, false);
    EXPECT_EQ (art.stackTier, 0.35f);
    EXPECT_EQ (loads(), 3);

    art.releaseStackArt();
    art.applyStackArtRule (0.5f, false);
    EXPECT_EQ (art.stackTier, 0.5f);
    EXPECT_EQ (loads(), 4);
}

TEST_F (EditorArtLoading, ReleaseDropsTheStackOnceAndLogsIt)
{
    EditorArt art;
    art.loadStackArt (0.35f);
    EXPECT_EQ (joined (log.take()), "stack art loaded a=35.000");
    const auto background = Art::makeArtSource ("background_jpg");
    ASSERT_TRUE (juce::ImageCache::getFromHashCode (Art::scaledCacheKey (background.data, 35)).isValid());

    art.releaseStackArt();
    EXPECT_EQ (art.stackTier, 0.0f);
    for (const auto* sprite : stackSprites (art))
    {
        EXPECT_FALSE (sprite->isLoaded());
        EXPECT_TRUE (sprite->bounds.isEmpty()) << "reset to the default sprite";
    }
    EXPECT_FALSE (juce::ImageCache::getFromHashCode (Art::scaledCacheKey (background.data, 35)).isValid())
        << "the cache keeps nothing that no holder needs";

    EXPECT_EQ (joined (log.take()), "stack art released");

    art.releaseStackArt();
    EXPECT_EQ (joined (log.take()), "");
}

// An allocation failure part-way: the layers built before it stay, the tier
// keeps its old value, and the next paint that misses the stack tries again.
TEST_F (EditorArtLoading, FailedStackLoadKeepsItsLayersAndIsRetried)
{
    CountingLookup lookup;
    EditorArt art (lookup.get());
    art.loadStackArt (0.5f);
    log.take();

    *lookup.failOn = "boomon_png";
    art.applyStackArtRule (0.7f, true);
    EXPECT_EQ (art.stackTier, 0.5f);
    const auto sprites = stackSprites (art);
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        SCOPED_TRACE (stackNames[i]);
        // Layers before the failing one are at the new tier, the rest at the old.
        const int expectedWidth = scaledSide ((int) Art::findSpriteSpec (stackNames[i])->w, i < 5 ? 70 : 50);
        EXPECT_EQ (sprites[i]->image.getWidth(), expectedWidth);
    }
    EXPECT_EQ (joined (log.take()), "stack art load failed");

    // From nothing: the tier stays 0, so the next paint tries again.
    EditorArt fresh (lookup.get());
    fresh.loadStackArt (0.35f);
    EXPECT_EQ (fresh.stackTier, 0.0f);
    EXPECT_TRUE (fresh.editorBackgroundSprite.isLoaded());
    EXPECT_FALSE (fresh.boomOnSprite.isLoaded());

    *lookup.failOn = "";
    fresh.applyStackArtRule (0.35f, false);
    EXPECT_EQ (fresh.stackTier, 0.35f);
    EXPECT_TRUE (fresh.topBarSprite.isLoaded());
    EXPECT_EQ (joined (log.take()), "stack art load failed | stack art loaded a=35.000");
}

//==============================================================================
TEST_F (EditorArtLoading, PopupArtIsTheSettingsCardAtTheTier)
{
    EditorArt art;
    const auto popup = art.makePopupArt (0.5f);
    ASSERT_TRUE (popup.background.isLoaded());
    ASSERT_TRUE (popup.close.isLoaded());
    EXPECT_EQ (popup.background.image.getWidth(), 900);
    EXPECT_EQ (popup.background.image.getHeight(), scaledSide (1355, 50));
    EXPECT_EQ (popup.background.canvas, juce::Rectangle<float> (0, 0, 1800, 1355));
    EXPECT_EQ (popup.close.image.getWidth(), scaledSide (93, 50));
    EXPECT_EQ (popup.close.bounds, juce::Rectangle<float> (1674, 30, 93, 93));
    EXPECT_EQ (popup.close.contentBounds, juce::Rectangle<int> (1682, 38, 77, 77));

    const auto full = art.makePopupArt (1.0f);
    EXPECT_EQ (full.background.image, Art::loadArtImage (Art::makeArtSource ("settings_bg_png")));

    // Opened from a click: an allocation failure leaves that piece missing.
    CountingLookup lookup;
    *lookup.failOn = "closebutton_png";
    EditorArt failing (lookup.get());
    const auto partial = failing.makePopupArt (0.5f);
    EXPECT_TRUE (partial.background.isLoaded());
    EXPECT_FALSE (partial.close.isLoaded());
}

namespace
{
// The crop of a strip as plain arithmetic: crop rectangle in full strip
// pixels mapped onto the decoded size, nearest (ties to even), clipped.
juce::Rectangle<int> modelCrop (juce::Rectangle<int> crop, int width, int height)
{
    const auto x = (int) std::nearbyint (crop.getX() * (double) width / 1672.0);
    const auto y = (int) std::nearbyint (crop.getY() * (double) height / 940.0);
    const auto w = (int) std::nearbyint (crop.getWidth() * (double) width / 1672.0);
    const auto h = (int) std::nearbyint (crop.getHeight() * (double) height / 940.0);
    return juce::Rectangle<int> (x, y, w, h).getIntersection ({ 0, 0, width, height });
}
} // namespace

TEST_F (EditorArtLoading, CroppedStripIsAnIndependentSectionAtTheScale)
{
    EditorArt art;
    const juce::Rectangle<int> crop (321, 454, 1041, 207);

    for (const float scale : { 0.5f, 0.35f, 0.73f, 1.0f })
    {
        SCOPED_TRACE (scale);
        const auto strip = Art::decodeArtImageScaled (Art::makeArtSource ("import_png"), scale);
        const auto expected = modelCrop (crop, strip.getWidth(), strip.getHeight());
        const auto image = art.loadCroppedArtImage ("import_png", crop, scale);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getBounds(), expected.withZeroOrigin());
        EXPECT_TRUE (samePixels (image, strip.getClippedImage (expected)));

        // Its own pixels: not a window into a whole decoded strip.
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        EXPECT_EQ (pixels.lineStride, image.getWidth() * pixels.pixelStride);
    }

    // Ties at the half pixel round to even: at 50 % the crop's x is 160.5.
    const auto half = art.loadCroppedArtImage ("select_png", crop, 0.5f);
    EXPECT_EQ (half.getWidth(), 520);  // 520.5
    EXPECT_EQ (half.getHeight(), 104); // 103.5
}

TEST_F (EditorArtLoading, CroppedStripEdgeCases)
{
    EditorArt art;
    const auto strip = Art::decodeArtImage (Art::makeArtSource ("export_png"));
    ASSERT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 0, 1672, 940));

    // Covering the whole strip (or more): the decoded image itself.
    for (const auto crop : { juce::Rectangle<int> (0, 0, 1672, 940), juce::Rectangle<int> (-10, -10, 5000, 5000) })
    {
        const auto whole = art.loadCroppedArtImage ("export_png", crop, 1.0f);
        EXPECT_EQ (whole.getBounds(), strip.getBounds());
        EXPECT_TRUE (samePixels (whole, strip));
    }

    // Partly outside: clipped.
    const auto corner = art.loadCroppedArtImage ("export_png", { 1600, 900, 200, 200 }, 1.0f);
    EXPECT_EQ (corner.getBounds(), juce::Rectangle<int> (0, 0, 72, 40));

    // Nothing left: null.
    EXPECT_FALSE (art.loadCroppedArtImage ("export_png", { 2000, 0, 10, 10 }, 1.0f).isValid());
    EXPECT_FALSE (art.loadCroppedArtImage ("export_png", { 10, 10, 0, 10 }, 1.0f).isValid());
    EXPECT_FALSE (art.loadCroppedArtImage ("export_png", { 0, 0, 4, 4 }, 0.1f).isValid()) << "0.4 px rounds to 0";
    EXPECT_FALSE (art.loadCroppedArtImage ("no_such_png", { 0, 0, 100, 100 }, 1.0f).isValid());

    // A scale that cannot be decoded at falls back to the full size.
    EXPECT_EQ (art.loadCroppedArtImage ("export_png", { 321, 454, 1041, 207 }, 0.0f).getBounds(),
               juce::Rectangle<int> (0, 0, 1041, 207));

    // Opened from a click: an allocation failure gives no image.
    CountingLookup lookup;
    *lookup.failOn = "cancel_png";
    EditorArt failing (lookup.get());
    EXPECT_FALSE (failing.loadCroppedArtImage ("cancel_png", { 321, 454, 1041, 207 }, 0.5f).isValid());
}

// The prefetch runs on a thread of its own while the editor is being made
// and shown (the ThreadSanitizer stage runs these).
TEST_F (EditorArtLoading, PrefetchConcurrencyLoadsWhatAPlainLoadLoads)
{
    EditorArt prefetched, plain;
    prefetched.prefetch (0.5f);
    prefetched.loadDynamicArt(); // waits for the prefetch
    prefetched.loadStackArt (0.5f);
    plain.loadDynamicArt();
    plain.loadStackArt (0.5f);

    const auto a = stackSprites (prefetched), b = stackSprites (plain);
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_TRUE (a[i]->isLoaded()) << stackNames[i];
        EXPECT_TRUE (samePixels (a[i]->image, b[i]->image)) << stackNames[i];
    }
    EXPECT_TRUE (samePixels (prefetched.eqHandleImage, plain.eqHandleImage));
    EXPECT_TRUE (samePixels (prefetched.eqFillSprite.image, plain.eqFillSprite.image));
}

TEST_F (EditorArtLoading, PrefetchConcurrencyEndsBeforeTheArtIsGoneOrReleased)
{
    // Gone while decoding: the destructor waits for the thread.
    for (int i = 0; i < 3; ++i)
    {
        EditorArt art;
        art.prefetch (1.0f);
    }

    // Released: what the prefetch decoded is let go with the layers.
    EditorArt art;
    art.prefetch (0.35f);
    art.loadStackArt (0.35f);
    art.releaseStackArt();
    EXPECT_FALSE (art.editorBackgroundSprite.isLoaded());

    // A prefetch at a tier the paint does not use changes nothing it loads.
    EditorArt other;
    other.prefetch (1.0f);
    other.loadStackArt (0.5f);
    EXPECT_EQ (other.stackTier, 0.5f);
    EXPECT_EQ (other.editorBackgroundSprite.image.getWidth(),
               Art::loadArtImageScaled (Art::makeArtSource ("background_jpg"), 0.5f).getWidth());
}

TEST_F (EditorArtLoading, PrefetchConcurrencyFollowsAResizeBeforeTheFirstPaint)
{
    EditorArt art;
    art.prefetch (1.0f);
    art.retargetPrefetch (0.5f);
    art.retargetPrefetch (0.35f);
    art.loadStackArt (0.35f);
    EXPECT_EQ (art.stackTier, 0.35f);

    const auto sprites = stackSprites (art);
    for (size_t i = 0; i < sprites.size(); ++i)
        EXPECT_TRUE (
            samePixels (sprites[i]->image, Art::decodeArtImageScaled (Art::makeArtSource (stackNames[i]), 0.35f)))
            << stackNames[i];
}

// What the prefetch is for: the first paint finds its art decoded. The bytes
// are spoilt once the prefetch is done, so anything the paint decodes itself
// comes out empty.
TEST_F (EditorArtLoading, PrefetchConcurrencyLeavesTheFirstPaintNothingToDecode)
{
    CopiedArt copied;
    EditorArt art (copied.get());
    art.prefetch (0.5f);
    ASSERT_TRUE (copied.waitForPrefetchedArt (0.5f)) << "the prefetch did not decode the first paint's art";

    copied.spoil();
    expectTheFirstPaintsArt (art, 0.5f);
}

TEST_F (EditorArtLoading, PrefetchConcurrencyRetargetedBeforeTheFirstPaintDecodesTheTierItNeeds)
{
    CopiedArt copied;
    EditorArt art (copied.get());

    // The window is resized while the prefetch has not decoded anything yet.
    copied.hold();
    art.prefetch (1.0f);
    art.retargetPrefetch (0.35f);
    copied.letGo();
    ASSERT_TRUE (copied.waitForPrefetchedArt (0.35f)) << "the prefetch did not decode the resized window's tier";

    copied.spoil();
    expectTheFirstPaintsArt (art, 0.35f);
}

// An editor closed right after it opened, before anything was decoded: the
// prefetch stops between images instead of decoding the whole stack first.
TEST_F (EditorArtLoading, PrefetchConcurrencyStopsBetweenImagesWhenTheArtGoes)
{
    CopiedArt copied;
    auto art = std::make_unique<EditorArt> (copied.get());
    art->prefetch (1.0f);
    art.reset();
    EXPECT_LT (copied.countCachedStack (1.0f), (int) std::size (stackNames));
}

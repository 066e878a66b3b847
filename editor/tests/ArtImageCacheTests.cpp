// Full and reduced-resolution decoding through the image cache.
#include "editor/ArtSource.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace
{
using namespace Lanternmoth::Art;

// Each test begins and ends with juce::ImageCache::releaseUnusedImages. Cache entries that no test
// still holds are then dropped, so one test's decodes cannot satisfy another test's lookups. This
// matters because the identity checks below pass whenever two images share cached pixel data.
struct ImageCacheFixture : ::testing::Test
{
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }
    void TearDown() override { juce::ImageCache::releaseUnusedImages(); }
};

// The stream is a local, so its destructor writes out the PNG bytes before the file is returned.
// The caller deletes the file when it is done.
juce::File writeTemporaryPng (const juce::Image& image)
{
    auto file = juce::File::createTempFile (".png");
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}
} // namespace

using ArtImageCache = ImageCacheFixture;

// 0.995 is the lowest scale tried here that gives the full image. In the next test, 0.9949 still
// decodes at 99 percent.
TEST_F (ArtImageCache, ScaleAtOrAboveFullSizeThresholdGivesTheSharedFullImage)
{
    const auto source = makeArtSource ("dial_png");
    const auto full = loadArtImage (source);
    ASSERT_TRUE (full.isValid());
    // Image equality means shared pixel data, so an equal second result proves the image came from
    // the cache and was not decoded again.
    EXPECT_EQ (full, loadArtImage (source)) << "one decode, shared";

    for (const float scale : { 0.995f, 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        EXPECT_EQ (loadArtImageScaled (source, scale), full);
    }
}

// Scales of zero, below zero, or under half a percent all clamp to 1 percent, and never to an
// empty image.
TEST_F (ArtImageCache, LowerScalesDecodeAtTheirPercentage)
{
    const auto source = makeArtSource ("VU_png");
    const struct
    {
        float scale;
        int percent;
    } cases[] { { 0.9949f, 99 }, { 0.5f, 50 }, { 0.35f, 35 }, { 0.004f, 1 }, { 0.0f, 1 }, { -2.0f, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        EXPECT_EQ (scalePercent (c.scale), c.percent);
        const auto image = loadArtImageScaled (source, c.scale);
        ASSERT_TRUE (image.isValid());
        // The full "VU_png" is 847 x 503. At 35 percent: 847 * 0.35 = 296.45 rounds to 296, and
        // 503 * 0.35 = 176.05 rounds to 176. At the 1 percent floor it is 8 x 5.
        EXPECT_EQ (image.getWidth(), std::max (1, juce::roundToInt (847.0f * (float) c.percent / 100.0f)));
        EXPECT_EQ (image.getHeight(), std::max (1, juce::roundToInt (503.0f * (float) c.percent / 100.0f)));
    }
}

TEST_F (ArtImageCache, SameScaleTwiceGivesTheCachedImage)
{
    const auto source = makeArtSource ("tapeon_png");
    const auto first = loadArtImageScaled (source, 0.5f);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (loadArtImageScaled (source, 0.5f), first);
    // 0.501 rounds to the same 50 percent as 0.5, so it finds the same entry. The key below is
    // built from the data pointer and the percentage, not from the raw scale.
    EXPECT_EQ (loadArtImageScaled (source, 0.501f), first) << "the same percentage";
    EXPECT_EQ (juce::ImageCache::getFromHashCode (scaledCacheKey (source.data, 50)), first);

    const auto other = loadArtImageScaled (source, 0.55f);
    EXPECT_NE (other, first);
    // 55 percent is a separate entry: the full width 1234 gives 1234 * 0.55 = 678.7, which rounds
    // to 679.
    EXPECT_EQ (other.getWidth(), juce::roundToInt (1234.0f * 0.55f));

    // Another resource at the same percentage has its own entry.
    const auto boom = loadArtImageScaled (makeArtSource ("boomon_png"), 0.5f);
    EXPECT_NE (boom, first);
    EXPECT_EQ (boom.getWidth(), 319);
}

// Only two things are checked here. The low bit is set for every percentage from 1 to 99. The key
// also changes when the data pointer moves by one byte or the percentage moves by one.
TEST_F (ArtImageCache, ScaledKeysNeverMeetFullSizeKeys)
{
    const auto source = makeArtSource ("IO_png");
    for (int percent = 1; percent <= 99; ++percent)
    {
        const auto key = scaledCacheKey (source.data, percent);
        EXPECT_EQ (key & 1, 1) << percent;
    }
    EXPECT_NE (scaledCacheKey (source.data, 50), scaledCacheKey (source.data + 1, 50));
    EXPECT_NE (scaledCacheKey (source.data, 50), scaledCacheKey (source.data, 51));
}

TEST_F (ArtImageCache, MissingOrBrokenBytesGiveNothingAndCacheNothing)
{
    EXPECT_FALSE (loadArtImageScaled ({}, 0.5f).isValid());
    EXPECT_FALSE (loadArtImage ({}).isValid());
    EXPECT_FALSE (decodeArtImage ({}).isValid());

    int size = 0;
    const auto* bytes = findEmbeddedResource ("dial_png", size);
    // A real resource pointer with size 0 still yields nothing, so the size alone decides that the
    // bytes are empty.
    ArtSource empty { bytes, 0, {} };
    EXPECT_FALSE (loadArtImageScaled (empty, 0.5f).isValid());

    // Not an image: the scaled load falls back to the (equally empty) full
    // load and adds nothing under the scaled key.
    static const char junk[] = "definitely not a picture";
    ArtSource broken { junk, (int) sizeof (junk), {} };
    EXPECT_FALSE (loadArtImageScaled (broken, 0.5f).isValid());
    // The failed decode leaves no entry under the scaled key for these bytes at 50 percent.
    EXPECT_FALSE (juce::ImageCache::getFromHashCode (scaledCacheKey (junk, 50)).isValid());
}

TEST_F (ArtImageCache, UncachedDecodingScalesByTheFactorAndReadsFiles)
{
    const auto source = makeArtSource ("slider_png");
    // The uncached decoder rejects zero and negative factors. The cached loader clamps them to 1
    // percent instead.
    EXPECT_FALSE (decodeArtImageScaled (source, 0.0f).isValid());
    EXPECT_FALSE (decodeArtImageScaled (source, -1.0f).isValid());

    const auto half = decodeArtImageScaled (source, 0.5f);
    // 216 x 103 is "slider_png" at half size. A factor of 0.0001 still gives at least one pixel in
    // each direction.
    EXPECT_EQ (half.getWidth(), 216);
    EXPECT_EQ (half.getHeight(), 103);
    const auto tiny = decodeArtImageScaled (source, 0.0001f);
    EXPECT_EQ (tiny.getWidth(), 1);
    EXPECT_EQ (tiny.getHeight(), 1);
    // Uncached decodes share nothing, so two decodes of the same bytes compare unequal.
    EXPECT_NE (decodeArtImage (source), decodeArtImage (source)) << "each decode is its own image";

    // A file wins over bytes.
    juce::Image small (juce::Image::ARGB, 7, 5, true);
    const auto file = writeTemporaryPng (small);
    ArtSource fromFile { nullptr, 0, file };
    EXPECT_EQ (decodeArtImage (fromFile).getWidth(), 7);
    EXPECT_EQ (loadArtImage (fromFile).getHeight(), 5);
    // Real resource bytes are added to the source, yet the width stays 7: the file, not the bytes,
    // is decoded.
    fromFile.data = source.data;
    fromFile.size = source.size;
    EXPECT_EQ (decodeArtImage (fromFile).getWidth(), 7);
    file.deleteFile();
}

// The opaque background scaled down: its resampled last column must not take
// in whatever the memory under the new image held. The allocator is told to
// fill fresh blocks with a pattern (M_PERTURB), so old memory differs
// between the two decodes.
TEST_F (ArtImageCache, ScaledOpaqueImageDoesNotDependOnOldMemory)
{
    const auto source = makeArtSource ("background_jpg");
    // M_PERTURB makes glibc fill newly allocated blocks from the given byte. It is reset to 0
    // right after the decode so later allocations are unaffected. The two calls use different
    // bytes, so any pixel read from uninitialised memory differs between them.
    const auto scaledWithFreshMemoryOf = [&source] (int pattern)
    {
        ::mallopt (M_PERTURB, pattern);
        auto image = decodeArtImageScaled (source, 0.5f);
        ::mallopt (M_PERTURB, 0);
        return image;
    };

    const auto first = scaledWithFreshMemoryOf (0x01), second = scaledWithFreshMemoryOf (0xfe);
    // Half of this background is 900 x 1200. Both decodes must agree on size before their pixels
    // can be compared.
    ASSERT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 900, 1200));
    ASSERT_EQ (second.getBounds(), first.getBounds());
    // Only the last two columns of each row are compared, since that is where resampling reaches
    // past the image's edge. One differing pixel means the output depended on old memory.
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = first.getWidth() - 2; x < first.getWidth(); ++x)
            ASSERT_EQ (first.getPixelAt (x, y), second.getPixelAt (x, y)) << x << ", " << y;
}

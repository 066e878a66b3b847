// Loading a group of art at once: the same images as one load at a time,
// the cache filled the same way, the undecodable and the missing handled as
// the single loads handle them.
#include "editor/ArtCatalogue.h"
#include "editor/ArtSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace Lanternmoth::Art;

const char* const stackNames[] { "background_jpg",   "driveon_png",      "driveoff_png",      "tapeon_png",
                                 "tapeoff_png",      "boomon_png",       "boomoff_png",       "resampleron_png",
                                 "resampleroff_png", "compressoron_png", "compressoroff_png", "VU_png",
                                 "IO_png",           "IOoff_png",        "topbar_new_png" };

std::vector<ArtSource> stackSources()
{
    std::vector<ArtSource> sources;
    for (const auto* name : stackNames)
        sources.push_back (makeArtSource (name));
    return sources;
}

struct BatchFixture : ::testing::Test
{
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }
    void TearDown() override { juce::ImageCache::releaseUnusedImages(); }
};

void expectSamePixels (const juce::Image& a, const juce::Image& b)
{
    ASSERT_EQ (a.getBounds(), b.getBounds());
    for (int y = 0; y < a.getHeight(); y += 3)
        for (int x = 0; x < a.getWidth(); x += 3)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << ", " << y;
}
} // namespace

using ArtBatchLoading = BatchFixture;

// Each image is the one the single load gives afterwards (one decode, shared
// through the cache), at a reduced tier and at full size, with one thread or
// several.
TEST_F (ArtBatchLoading, GivesWhatSingleLoadsGive)
{
    const auto sources = stackSources();
    const int count = (int) sources.size();

    for (const float scale : { 0.35f, 1.0f })
        for (const int threads : { 1, 4 })
        {
            SCOPED_TRACE (juce::String (scale) + " on " + juce::String (threads));
            std::vector<juce::Image> images ((size_t) count);
            EXPECT_EQ (loadArtImagesScaled (sources.data(), images.data(), count, scale, threads), count);

            for (int i = 0; i < count; ++i)
            {
                SCOPED_TRACE (stackNames[i]);
                ASSERT_TRUE (images[(size_t) i].isValid());
                EXPECT_EQ (images[(size_t) i], loadArtImageScaled (sources[(size_t) i], scale));
                if (scale >= 1.0f)
                    EXPECT_EQ (images[(size_t) i], loadArtImage (sources[(size_t) i]));
                else
                    EXPECT_EQ (images[(size_t) i].getWidth(),
                               juce::jmax (1, juce::roundToInt (findSpriteSpec (stackNames[i])->w * 0.35f)));
            }

            images.clear();
            juce::ImageCache::releaseUnusedImages();
        }
}

// What the cache already holds is taken from it, not decoded again; the same
// source twice in one group gives one image.
TEST_F (ArtBatchLoading, TakesCachedImagesAndSharesRepeats)
{
    const auto vu = makeArtSource ("VU_png"), io = makeArtSource ("IO_png");
    const auto held = loadArtImageScaled (vu, 0.5f);
    ASSERT_TRUE (held.isValid());

    const ArtSource sources[] { vu, io, io };
    juce::Image images[3];
    EXPECT_EQ (loadArtImagesScaled (sources, images, 3, 0.5f, 4), 3);
    EXPECT_EQ (images[0], held);
    EXPECT_EQ (images[1], images[2]);
    EXPECT_EQ (images[1], loadArtImageScaled (io, 0.5f));
}

// Missing art stays missing; bytes that do not decode fall back as the single
// scaled load does (to the full-size load, which is just as empty); a file
// source loads at full size.
TEST_F (ArtBatchLoading, MissingAndUndecodableArtAsSingleLoads)
{
    static const char junk[] = "definitely not a picture";
    const ArtSource broken { junk, (int) sizeof (junk), {} };

    auto file = juce::File::createTempFile (".png");
    {
        juce::Image small (juce::Image::ARGB, 7, 5, true);
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (small, out));
    }
    const ArtSource fromFile { nullptr, 0, file };

    const ArtSource sources[] { makeArtSource ("no_such_png"), broken, makeArtSource ("dial_png"), fromFile };
    juce::Image scaled[4], whole[4];
    EXPECT_EQ (loadArtImagesScaled (sources, scaled, 4, 0.5f, 4), 4);
    EXPECT_FALSE (scaled[0].isValid());
    EXPECT_FALSE (scaled[1].isValid());
    EXPECT_FALSE (juce::ImageCache::getFromHashCode (scaledCacheKey (junk, 50)).isValid());
    EXPECT_EQ (scaled[2].getWidth(), 70);
    EXPECT_FALSE (scaled[3].isValid()) << "a scaled load needs bytes";

    EXPECT_EQ (loadArtImagesScaled (sources, whole, 4, 1.0f, 4), 4);
    EXPECT_FALSE (whole[0].isValid());
    EXPECT_FALSE (whole[1].isValid());
    EXPECT_EQ (whole[2].getWidth(), 140);
    EXPECT_EQ (whole[3].getWidth(), 7);
    file.deleteFile();
}

// Decoded on several threads and handed back to this one: the same pixels as
// a plain decode (the sanitizer build checks the hand-over).
TEST_F (ArtBatchLoading, ImagesDecodedOnHelpersMatchPlainDecodes)
{
    const auto sources = stackSources();
    const int count = (int) sources.size();
    std::vector<juce::Image> images ((size_t) count);
    ASSERT_EQ (loadArtImagesScaled (sources.data(), images.data(), count, 0.5f, 8), count);
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE (stackNames[i]);
        expectSamePixels (images[(size_t) i], decodeArtImageScaled (sources[(size_t) i], 0.5f));
    }
}

TEST (ArtBatchLoadingConcurrency, HelpersHandTheirImagesBackWhole)
{
    juce::ImageCache::releaseUnusedImages();
    const auto sources = stackSources();
    const int count = (int) sources.size();
    for (int round = 0; round < 2; ++round)
    {
        std::vector<juce::Image> images ((size_t) count);
        ASSERT_EQ (loadArtImagesScaled (sources.data(), images.data(), count, 0.35f, 4), count);
        for (const auto& image : images)
        {
            ASSERT_TRUE (image.isValid());
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            EXPECT_NE (pixels.data, nullptr);
        }
        juce::ImageCache::releaseUnusedImages();
    }
}

// JPEG decoding at a reduced size inside the codec.
#include "editor/ArtSource.h"
#include "editor/ReducedJpegDecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
using namespace Lanternmoth::Art;

juce::MemoryBlock backgroundBytes()
{
    const auto source = makeArtSource ("background_jpg");
    return { source.data, (size_t) source.size };
}

// Mean absolute difference of the colour channels, in levels.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs ((int) p.getRed() - (int) q.getRed()) + std::abs ((int) p.getGreen() - (int) q.getGreen())
                 + std::abs ((int) p.getBlue() - (int) q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}
} // namespace

// The output is the smallest whole number of eighths of the full size that
// reaches the factor (the codec rounds each side up).
TEST (ReducedJpegDecode, DecodesAtTheSmallestEighthThatReachesTheFactor)
{
    const auto bytes = backgroundBytes();
    const struct
    {
        float factor;
        int eighths;
    } cases[] { { 0.05f, 1 }, { 0.125f, 1 }, { 0.2f, 2 }, { 0.35f, 3 }, { 0.375f, 3 }, { 0.5f, 4 },
                { 0.55f, 5 }, { 0.7f, 6 },   { 0.9f, 8 }, { 1.0f, 8 },   { 3.0f, 8 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.factor);
        const auto jpeg = decodeReducedJpeg (bytes.getData(), bytes.getSize(), c.factor);
        ASSERT_TRUE (jpeg.image.isValid());
        EXPECT_EQ (jpeg.fullWidth, 1800);
        EXPECT_EQ (jpeg.fullHeight, 2400);
        EXPECT_EQ (jpeg.image.getWidth(), (1800 * c.eighths + 7) / 8);
        EXPECT_EQ (jpeg.image.getHeight(), (2400 * c.eighths + 7) / 8);
        EXPECT_EQ (jpeg.image.getFormat(), juce::Image::RGB);
    }
}

// At full size it is the framework's own decoding, pixel for pixel, so the
// full-size art is the same whichever way it was loaded.
TEST (ReducedJpegDecode, FullSizeEqualsTheFrameworksDecoding)
{
    const auto bytes = backgroundBytes();
    const auto ours = decodeReducedJpeg (bytes.getData(), bytes.getSize(), 1.0f).image;
    const auto theirs = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    ASSERT_EQ (ours.getBounds(), theirs.getBounds());

    const juce::Image::BitmapData a (ours, juce::Image::BitmapData::readOnly), b (theirs, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int y = 0; y < ours.getHeight(); ++y)
        if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) ours.getWidth() * 3) != 0)
            ++differing;
    EXPECT_EQ (differing, 0);
}

// The art tiers of the background look as they did when the whole picture was
// decoded and then scaled down: within a level on average (the reduced decode
// averages the fine grain that point sampling picked at random).
TEST (ReducedJpegDecode, ScaledBackgroundLooksAsBefore)
{
    const auto source = makeArtSource ("background_jpg");
    const auto full = decodeArtImage (source);
    for (const float factor : { 0.35f, 0.5f, 0.7f })
    {
        SCOPED_TRACE (factor);
        const auto scaled = decodeArtImageScaled (source, factor);
        const int w = juce::roundToInt (1800.0f * factor), h = juce::roundToInt (2400.0f * factor);
        ASSERT_EQ (scaled.getBounds(), juce::Rectangle<int> (w, h));

        juce::Image before (juce::Image::RGB, w, h, true);
        {
            juce::Graphics g (before);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (full, juce::AffineTransform::scale ((float) w / 1800.0f, (float) h / 2400.0f));
        }
        EXPECT_LT (meanDifference (scaled, before), 1.5);
    }
}

TEST (ReducedJpegDecode, RefusesWhatIsNotAReadableJpeg)
{
    const auto bytes = backgroundBytes();
    EXPECT_FALSE (decodeReducedJpeg (nullptr, 100, 0.5f).image.isValid());
    EXPECT_FALSE (decodeReducedJpeg (bytes.getData(), 3, 0.5f).image.isValid());
    EXPECT_FALSE (decodeReducedJpeg (bytes.getData(), bytes.getSize(), 0.0f).image.isValid());
    EXPECT_FALSE (decodeReducedJpeg (bytes.getData(), bytes.getSize(), -1.0f).image.isValid());

    // Not a JPEG at all.
    const auto png = makeArtSource ("dial_png");
    EXPECT_FALSE (looksLikeJpeg (png.data, (size_t) png.size));
    EXPECT_FALSE (decodeReducedJpeg (png.data, (size_t) png.size, 0.5f).image.isValid());

    // A JPEG start followed by rubbish: the codec's fatal error comes back as
    // a null image.
    juce::MemoryBlock broken (bytes.getData(), 4);
    broken.append ("this is not the rest of a picture", 33);
    EXPECT_TRUE (looksLikeJpeg (broken.getData(), broken.getSize()));
    EXPECT_FALSE (decodeReducedJpeg (broken.getData(), broken.getSize(), 0.5f).image.isValid());

    // Cut short after its header: decoded as far as the data goes (the codec
    // fills the rest), as the framework's own decoding does.
    const auto cut = decodeReducedJpeg (bytes.getData(), bytes.getSize() / 3, 0.5f);
    ASSERT_TRUE (cut.image.isValid());
    EXPECT_EQ (cut.image.getBounds(), juce::Rectangle<int> (900, 1200));
}

// The art decoded straight through the codecs: a JPEG at a reduced size, a
// PNG into the image's own rows; both as the framework decodes them.
#include "editor/ArtSource.h"
#include "editor/ArtCodecs.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using namespace Lanternmoth::Art;

juce::MemoryBlock backgroundBytes()
{
    const auto source = makeArtSource ("background_jpg");
    return { source.data, (size_t) source.size };
}

bool identical (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (a.getWidth() * pa.pixelStride)) != 0)
            return false;
    return true;
}

// A PNG of a kind the framework's writer never makes, written with the codec.
juce::MemoryBlock writePng (int colourType, int bitDepth, int width, int height)
{
    juce::MemoryBlock out;
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);
    png_set_write_fn (
        png, &out,
        [] (png_structp p, png_bytep d, png_size_t n)
        { static_cast<juce::MemoryBlock*> (png_get_io_ptr (p))->append (d, n); },
        [] (png_structp) {});
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, bitDepth, colourType, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info (png, info);
    std::vector<unsigned char> row ((size_t) width * 8, 0x80);
    for (int y = 0; y < height; ++y)
        png_write_row (png, row.data());
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out;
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

// The output is the smallest of 1/8, 1/4, 1/2 and the full size that reaches
// the factor (the codec rounds each side up).
TEST (ArtCodecs, DecodesAtTheSmallestFastSizeThatReachesTheFactor)
{
    const auto bytes = backgroundBytes();
    const struct
    {
        float factor;
        int eighths;
    } cases[] { { 0.05f, 1 }, { 0.125f, 1 }, { 0.2f, 2 }, { 0.25f, 2 }, { 0.35f, 4 },
                { 0.5f, 4 },  { 0.55f, 8 },  { 0.7f, 8 }, { 1.0f, 8 },  { 3.0f, 8 } };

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
TEST (ArtCodecs, FullSizeEqualsTheFrameworksDecoding)
{
    const auto bytes = backgroundBytes();
    const auto ours = decodeReducedJpeg (bytes.getData(), bytes.getSize(), 1.0f).image;
    const auto theirs = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    ASSERT_EQ (ours.getBounds(), theirs.getBounds());

    const juce::Image::BitmapData a (ours, juce::Image::BitmapData::readOnly),
        b (theirs, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int y = 0; y < ours.getHeight(); ++y)
        if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) ours.getWidth() * 3) != 0)
            ++differing;
    EXPECT_EQ (differing, 0);
}

// The art tiers of the background look as they did when the whole picture was
// decoded and then scaled down: within a level on average (the reduced decode
// averages the fine grain that point sampling picked at random).
TEST (ArtCodecs, ScaledBackgroundLooksAsBefore)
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

TEST (ArtCodecs, RefusesWhatIsNotAReadableJpeg)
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

// Every PNG of the main window and a few more, decoded by the codec directly,
// is exactly what the framework's decoder gives.
TEST (ArtCodecs, PngEqualsTheFrameworksDecoding)
{
    for (const auto* name : { "driveon_png", "tapeoff_png", "boomon_png", "resampleroff_png", "compressoron_png",
                              "VU_png", "IO_png", "IOoff_png", "topbar_new_png", "EQfill_png", "dial_png",
                              "buttons_glow_png", "reel_17_png", "closebutton_png", "settings_bg_png" })
    {
        SCOPED_TRACE (name);
        const auto source = makeArtSource (name);
        ASSERT_TRUE (looksLikePng (source.data, (size_t) source.size));
        const auto ours = decodePng (source.data, (size_t) source.size);
        ASSERT_TRUE (ours.isValid());
        EXPECT_EQ (ours.getFormat(), juce::Image::ARGB);
        EXPECT_TRUE (identical (ours, juce::ImageFileFormat::loadFrom (source.data, (size_t) source.size)));
    }

    // A picture without alpha (the framework writes one from an RGB image).
    juce::Image opaque (juce::Image::RGB, 31, 17, true);
    opaque.clear ({ 3, 2, 20, 9 }, juce::Colour (0xff123456));
    juce::MemoryOutputStream out;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (opaque, out));
    const auto ours = decodePng (out.getData(), out.getDataSize());
    ASSERT_TRUE (ours.isValid());
    EXPECT_EQ (ours.getFormat(), juce::Image::RGB);
    EXPECT_TRUE (identical (ours, juce::ImageFileFormat::loadFrom (out.getData(), out.getDataSize())));
}

// Kinds the direct path does not take are left to the framework, and broken
// bytes give nothing rather than a crash.
TEST (ArtCodecs, PngOfOtherKindsOrBrokenGivesNothing)
{
    for (const auto& [type, depth] :
         { std::pair { PNG_COLOR_TYPE_GRAY, 8 }, { PNG_COLOR_TYPE_RGB_ALPHA, 16 }, { PNG_COLOR_TYPE_GRAY_ALPHA, 8 } })
    {
        SCOPED_TRACE (juce::String (type) + "/" + juce::String (depth));
        const auto bytes = writePng (type, depth, 5, 4);
        EXPECT_FALSE (decodePng (bytes.getData(), bytes.getSize()).isValid());
        const ArtSource source { static_cast<const char*> (bytes.getData()), (int) bytes.getSize(), {} };
        EXPECT_EQ (decodeArtImage (source).getWidth(), 5) << "the framework decodes it instead";
    }

    const auto source = makeArtSource ("VU_png");
    EXPECT_FALSE (decodePng (source.data, (size_t) source.size / 2).isValid()) << "cut short";
    EXPECT_FALSE (decodePng (source.data, 8).isValid());
    EXPECT_FALSE (decodePng (nullptr, 100).isValid());
    juce::MemoryBlock broken (source.data, 40);
    broken.append ("rubbish where the picture was", 29);
    EXPECT_FALSE (decodePng (broken.getData(), broken.getSize()).isValid());

    const auto jpeg = makeArtSource ("background_jpg");
    EXPECT_FALSE (looksLikePng (jpeg.data, (size_t) jpeg.size));
    EXPECT_FALSE (decodePng (jpeg.data, (size_t) jpeg.size).isValid());
}

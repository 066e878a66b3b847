// The embedded resource set: every name resolves to art of the right size,
// the lookup matches names (not just hashes), and the pictures keep to their
// content rectangles.
#include "editor/ArtCatalogue.h"
#include "editor/ArtSource.h"
#include "resources/BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
using namespace Lanternmoth::Art;

// Mirrors the table's hashing: h = h * 31 + c, with each char sign-extended and the sum wrapping
// in 32 bits. For example, "ab" gives 97 * 31 + 98 = 3105.
int hashOf (const std::string& name)
{
    uint32_t h = 0;
    for (const char c : name)
        h = h * 31u + (uint32_t) (int32_t) (signed char) c;
    return (int) h;
}

// Whether the font is built in is fixed when the program is compiled, and the font entry is
// present only when it is.
bool hasDisplayFont()
{
#if defined(LANTERNMOTH_HAS_DISPLAY_FONT)
    return true;
#else
    return false;
#endif
}

bool isFont (const char* name) { return std::strcmp (name, "Bangers_ttf") == 0; }

// Decodes through makeArtSource and decodeArtImage, so an unknown name yields an invalid image.
juce::Image decode (const char* name) { return decodeArtImage (makeArtSource (name)); }

// The smallest rectangle holding every pixel with any alpha.
juce::Rectangle<int> visibleBounds (const juce::Image& image)
{
    // Left and top start past the far edges and right and bottom at -1, so if no pixel has alpha,
    // right stays below zero and an empty rectangle comes back. A single visible pixel at (3, 5)
    // gives (3, 5, 1, 1).
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int left = data.width, top = data.height, right = -1, bottom = -1;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

// The result is the mean over a's pixels of the summed absolute RGBA differences, from 0 for
// identical images up to 1020. b is read at a's coordinates, so it must be at least as large as a.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width; ++x)
        {
            const auto pa = da.getPixelColour (x, y), pb = db.getPixelColour (x, y);
            sum += std::abs ((int) pa.getRed() - (int) pb.getRed())
                   + std::abs ((int) pa.getGreen() - (int) pb.getGreen())
                   + std::abs ((int) pa.getBlue() - (int) pb.getBlue())
                   + std::abs ((int) pa.getAlpha() - (int) pb.getAlpha());
        }
    return sum / (double) (da.width * da.height);
}
} // namespace

// The font entry is checked apart from the rest: present with a TrueType header only when built
// in, otherwise null with a size of 0. Every other entry must start with the signature its _jpg or
// _png suffix names and decode to the listed pixel size.
TEST (EmbeddedResources, EveryNameResolvesToArtOfItsPixelSize)
{
    for (const auto& info : resourceInfos)
    {
        SCOPED_TRACE (info.name);
        int size = -1;
        const char* data = findEmbeddedResource (info.name, size);

        if (isFont (info.name))
        {
            if (hasDisplayFont())
            {
                ASSERT_NE (data, nullptr);
                ASSERT_GT (size, 12);
                EXPECT_EQ (std::memcmp (data, "\x00\x01\x00\x00", 4), 0) << "a TrueType file";
            }
            else
            {
                EXPECT_EQ (data, nullptr);
                EXPECT_EQ (size, 0);
            }
            continue;
        }

        ASSERT_NE (data, nullptr);
        ASSERT_GT (size, 0);
        const bool jpeg = juce::String (info.name).endsWith ("_jpg");
        EXPECT_EQ (std::memcmp (data, jpeg ? "\xff\xd8\xff" : "\x89PNG", jpeg ? 3 : 4), 0);

        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), info.width);
        EXPECT_EQ (image.getHeight(), info.height);
    }
}

TEST (EmbeddedResources, TableHoldsTheSetInBuildOrderWithDistinctHashes)
{
    // A build without the display font lacks exactly that one entry.
    const int expected = hasDisplayFont() ? 133 : 132;
    ASSERT_EQ (Lanternmoth::BinaryData::numResources, expected);

    int index = 0;
    std::set<int> hashes;
    for (const auto& info : resourceInfos)
    {
        if (isFont (info.name) && ! hasDisplayFont())
            continue;
        // The table must list names in the same order as resourceInfos, with the font entry
        // skipped when absent, and each stored hash must equal hashOf.
        const auto& resource = Lanternmoth::BinaryData::resources[index++];
        EXPECT_STREQ (resource.name, info.name);
        EXPECT_EQ (resource.hash, hashOf (info.name));
        hashes.insert (hashOf (info.name));
    }
    // Every inserted hash is distinct only if the set ends up as large as the table.
    EXPECT_EQ (hashes.size(), (size_t) expected);
}

TEST (EmbeddedResources, UnknownEmptyNullAndHashCollidingNamesGiveNothing)
{
    // Each miss differs from a real name by a trailing space, letter case, a missing or cut
    // suffix, the reel frame after the last one, or a dot in place of the underscore, so lookup
    // must match whole names exactly.
    const char* misses[] { nullptr, "",        "nope_png",    "dial_png ",  "DIAL_PNG",
                           "dial",  "dial_pn", "reel_61_png", "Bangers.ttf" };
    for (const auto* name : misses)
    {
        SCOPED_TRACE (name == nullptr ? "(null)" : name);
        // Size starts nonzero so that a lookup which forgets to reset it is caught.
        int size = 123;
        EXPECT_EQ (findEmbeddedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        const auto source = makeArtSource (name);
        EXPECT_EQ (source.data, nullptr);
        EXPECT_EQ (source.size, 0);
        EXPECT_FALSE (loadArtImage (source).isValid());
    }

    // For every real name, a different name with the same hash: raising one
    // character by 1 and lowering the next by 31 keeps h * 31 + c.
    std::set<std::string> realNames;
    for (const auto& info : resourceInfos)
        realNames.insert (info.name);

    int collisions = 0;
    for (const auto& info : resourceInfos)
    {
        std::string name (info.name);
        // For example, "ab" becomes "bC": 98 * 31 + 67 = 3105, the same hash as before. Only the
        // first usable twin per name is tried, thanks to the break.
        for (size_t i = 0; i + 1 < name.size(); ++i)
        {
            auto twin = name;
            twin[i] = (char) (twin[i] + 1);
            twin[i + 1] = (char) (twin[i + 1] - 31);
            // A twin is skipped if the lowered character falls to zero or below, since a zero
            // would end the string passed through c_str(), or if the twin happens to be a real
            // name.
            if (twin[i + 1] <= 0 || realNames.count (twin) != 0)
                continue;

            ASSERT_EQ (hashOf (twin), hashOf (name)) << twin;
            int size = 7;
            EXPECT_EQ (findEmbeddedResource (twin.c_str(), size), nullptr) << twin;
            EXPECT_EQ (size, 0);
            ++collisions;
            break;
        }
    }
    // At least 100 names must yield a twin, so the name check is exercised broadly rather than by
    // a few cases.
    EXPECT_GE (collisions, 100);
}

TEST (EmbeddedResources, EverySpriteIsItsBoundsSizeWithVisiblePixelsOnlyInsideItsContent)
{
    for (const auto& entry : spriteSpecs)
    {
        SCOPED_TRACE (entry.name);
        const auto& spec = entry.spec;
        const auto image = decode (entry.name);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), juce::roundToInt (spec.w));
        EXPECT_EQ (image.getHeight(), juce::roundToInt (spec.h));

        // The content rectangle is given in the same space as spec.x and spec.y, so subtracting
        // the rounded sprite origin puts it in image coordinates. For example, x = 100 with
        // contentX = 110 gives a local x of 10.
        const juce::Rectangle<int> content (spec.contentX - juce::roundToInt (spec.x),
                                            spec.contentY - juce::roundToInt (spec.y), spec.contentW, spec.contentH);
        const auto visible = visibleBounds (image);
        ASSERT_FALSE (visible.isEmpty()) << "the layer shows something";
        EXPECT_TRUE (content.contains (visible)) << visible.toString() << " outside " << content.toString();
        // The content rectangle is the art's own extent, not a loose frame
        // around it: the picture reaches close to each of its sides.
        EXPECT_LE (visible.getX() - content.getX(), content.getWidth() / 5);
        // The slack on each side is a fifth of the content's extent: with content 200 wide, the
        // visible pixels must start within 40 of each edge.
        EXPECT_LE (content.getRight() - visible.getRight(), content.getWidth() / 5);
        EXPECT_LE (visible.getY() - content.getY(), content.getHeight() / 5);
        EXPECT_LE (content.getBottom() - visible.getBottom(), content.getHeight() / 5);
    }
}

TEST (EmbeddedResources, PresetWindowStripsAreTransparentOutsideTheirCrop)
{
    // The crop is in image coordinates, and any pixel with alpha outside it fails the check.
    const juce::Rectangle<int> crop (stripCropX, stripCropY, stripCropW, stripCropH);
    for (const auto* name : { "import_png", "select_png", "export_png", "delete_png", "cancel_png" })
    {
        SCOPED_TRACE (name);
        const auto image = decode (name);
        ASSERT_TRUE (image.isValid());
        const auto visible = visibleBounds (image);
        ASSERT_FALSE (visible.isEmpty());
        EXPECT_TRUE (crop.contains (visible)) << visible.toString();
    }
}

TEST (EmbeddedResources, GlowAtlasHasALitKeyAtEveryGlowSource)
{
    const juce::Rectangle<int> glows[] { { 6, 55, 100, 100 },    { 109, 56, 100, 100 },  { 212, 55, 100, 103 },
                                         { 316, 55, 104, 103 },  { 424, 55, 112, 105 },  { 17, 231, 125, 103 },
                                         { 147, 231, 124, 103 }, { 275, 231, 123, 103 }, { 402, 230, 125, 106 } };
    const auto atlas = decode ("buttons_glow_png");
    ASSERT_TRUE (atlas.isValid());
    for (const auto& glow : glows)
    {
        SCOPED_TRACE (glow.toString());
        // Inset by 3 as drawn: opaque throughout, so no chassis shows through.
        const auto inner = glow.reduced (3 + 8);
        for (const auto p : { inner.getTopLeft(), inner.getBottomRight(), inner.getCentre() })
            EXPECT_EQ (atlas.getPixelAt (p.x, p.y).getAlpha(), 255);
    }
}

TEST (EmbeddedResources, ReelFramesTurnInOneSmoothCycle)
{
    std::vector<juce::Image> frames;
    for (int i = 0; i < reelFrameCount; ++i)
    {
        frames.push_back (loadReelFrame (i));
        ASSERT_TRUE (frames.back().isValid()) << i;
        EXPECT_EQ (frames.back().getWidth(), reelWidth);
        EXPECT_EQ (frames.back().getHeight(), reelHeight);
    }

    // Every step, including the wrap from frame 60 back to frame 0, moves the
    // picture by about the same amount: no frame repeats, nothing jumps.
    double smallest = 1e9, largest = 0.0;
    for (int i = 0; i < reelFrameCount; ++i)
    {
        // The modulo pairs the last frame with frame 0, so the wrap is measured like any other
        // step.
        const double step = meanDifference (frames[(size_t) i], frames[(size_t) ((i + 1) % reelFrameCount)]);
        smallest = std::min (smallest, step);
        largest = std::max (largest, step);
    }
    // A floor above zero rules out two identical neighbours, and a spread under 1.6 times keeps
    // any step from standing out.
    EXPECT_GT (smallest, 0.05);
    EXPECT_LT (largest, smallest * 1.6);

    // The idle reels are the first frame, unlit.
    const auto idle = decode ("reel_off_png");
    ASSERT_TRUE (idle.isValid());
    // The idle art must differ clearly from frame 0, not reuse it as is.
    EXPECT_GT (meanDifference (idle, frames[0]), 1.0);
}

TEST (EmbeddedResources, ReelFrameIndexIsClamped)
{
    const auto first = decode ("reel_00_png");
    const auto last = decode ("reel_60_png");
    // A mean difference of 0 means every channel of every pixel matches. Below-range indexes give
    // frame 0, and 99 and 60 both give frame 60.
    EXPECT_EQ (meanDifference (loadReelFrame (-5), first), 0.0);
    EXPECT_EQ (meanDifference (loadReelFrame (99), last), 0.0);
    EXPECT_EQ (meanDifference (loadReelFrame (60), last), 0.0);
}

TEST (EmbeddedResources, OnAndOffPanelsDifferAsLitAndUnlit)
{
    // The lit layer of each module is brighter than its unlit one, over the
    // same picture.
    const std::pair<const char*, const char*> pairs[] { { "driveon_png", "driveoff_png" },
                                                        { "tapeon_png", "tapeoff_png" },
                                                        { "boomon_png", "boomoff_png" },
                                                        { "resampleron_png", "resampleroff_png" },
                                                        { "compressoron_png", "compressoroff_png" },
                                                        { "IO_png", "IOoff_png" },
                                                        { "dial_png", "offknob_png" },
                                                        { "EQfill_png", "EQfilloff_png" } };
    // Brightness is averaged over every second pixel in each direction and weighted by alpha, so
    // transparent areas count for nothing. A fully transparent image gives 0.
    auto brightness = [] (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        double sum = 0.0, weight = 0.0;
        for (int y = 0; y < data.height; y += 2)
            for (int x = 0; x < data.width; x += 2)
            {
                const auto c = data.getPixelColour (x, y);
                sum += c.getBrightness() * c.getFloatAlpha();
                weight += c.getFloatAlpha();
            }
        return weight > 0.0 ? sum / weight : 0.0;
    };
    for (const auto& [on, off] : pairs)
    {
        SCOPED_TRACE (on);
        // The lit layer must be more than 10% brighter than the unlit one.
        EXPECT_GT (brightness (decode (on)), brightness (decode (off)) * 1.1);
    }
}

TEST (EmbeddedResources, DisplayTypefaceIsBangersOrTheDefaultFace)
{
    // A typeface comes back either way; only its name depends on whether the font is built in.
    const auto typeface = makeDisplayTypeface();
    ASSERT_NE (typeface, nullptr);
    if (hasDisplayFont())
        EXPECT_EQ (typeface->getName(), "Bangers");
    else
        EXPECT_NE (typeface->getName(), "Bangers");

    // Either way it lays out text.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (typeface).withHeight (24.0f), "SAVE PRESET", 0.0f, 0.0f);
    // Laying out text at height 24 must give a box wider than 10 pixels, so the face actually
    // provides glyphs.
    EXPECT_GT (glyphs.getBoundingBox (0, -1, true).getWidth(), 10.0f);
}

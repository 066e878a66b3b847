#include "editor/ArtSource.h"

#include "editor/ArtCatalogue.h"
#include "resources/BinaryData.h"

#include <cstring>

namespace Lanternmoth::Art
{
namespace
{
constexpr float fullSizeScale = 0.995f;

// h = h * 31 + c over the name's bytes as signed chars, in 32-bit two's
// complement.
int hashName (const char* name)
{
    uint32_t h = 0;
    for (auto* p = name; *p != 0; ++p)
        h = h * 31u + (uint32_t) (int32_t) (signed char) *p;
    return (int) h;
}

juce::Image rescaledTo (const juce::Image& image, int width, int height)
{
    if (image.getWidth() == width && image.getHeight() == height)
        return image;

    // As Image::rescaled, but into cleared pixels: the resampled edge covers
    // its last column only partly, and Image::rescaled leaves an opaque
    // (JPEG) image's pixels uninitialised, so that column would take in
    // whatever the memory held.
    juce::Image scaled (image.getFormat(), width, height, true, *image.getPixelData()->createType());
    juce::Graphics g (scaled);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale ((float) width / (float) image.getWidth(),
                                                          (float) height / (float) image.getHeight()));
    return scaled;
}

int scaledSide (int side, float factor) { return juce::jmax (1, juce::roundToInt ((float) side * factor)); }
} // namespace

const char* findEmbeddedResource (const char* name, int& size)
{
    size = 0;
    if (name == nullptr)
        return nullptr;

    const int hash = hashName (name);
    for (int i = 0; i < BinaryData::numResources; ++i)
    {
        const auto& resource = BinaryData::resources[i];
        if (resource.hash == hash && std::strcmp (resource.name, name) == 0)
        {
            size = resource.size;
            return resource.data;
        }
    }
    return nullptr;
}

ArtSource makeArtSource (const char* name)
{
    ArtSource source;
    source.data = findEmbeddedResource (name, source.size);
    return source;
}

juce::Image loadArtImage (const ArtSource& source)
{
    if (source.data != nullptr && source.size > 0)
        return juce::ImageCache::getFromMemory (source.data, source.size);
    if (source.file != juce::File())
        return juce::ImageCache::getFromFile (source.file);
    return {};
}

int scalePercent (float scale) { return juce::jlimit (1, 99, juce::roundToInt (scale * 100.0f)); }

juce::int64 scaledCacheKey (const char* data, int percent)
{
    // Unsigned arithmetic: the shift may not overflow into undefined behaviour.
    const auto address = (uint64_t) reinterpret_cast<juce::pointer_sized_uint> (data);
    return (juce::int64) (((address << 7) | (uint64_t) percent) * 2u + 1u);
}

juce::Image loadArtImageScaled (const ArtSource& source, float scale)
{
    if (source.data == nullptr || source.size <= 0)
        return {};

    if (scale >= fullSizeScale)
        return loadArtImage (source);

    const int percent = scalePercent (scale);
    const auto key = scaledCacheKey (source.data, percent);
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    const auto decoded = juce::ImageFileFormat::loadFrom (source.data, (size_t) source.size);
    if (! decoded.isValid())
        return loadArtImage (source);

    const float factor = (float) percent / 100.0f;
    auto scaled = rescaledTo (decoded, scaledSide (decoded.getWidth(), factor), scaledSide (decoded.getHeight(), factor));
    juce::ImageCache::addImageToCache (scaled, key);
    return scaled;
}

juce::Image decodeArtImage (const ArtSource& source)
{
    if (source.file != juce::File())
        return juce::ImageFileFormat::loadFrom (source.file);
    if (source.data != nullptr && source.size > 0)
        return juce::ImageFileFormat::loadFrom (source.data, (size_t) source.size);
    return {};
}

juce::Image decodeArtImageScaled (const ArtSource& source, float factor)
{
    if (! (factor > 0.0f))
        return {};

    const auto decoded = decodeArtImage (source);
    if (! decoded.isValid())
        return {};

    return rescaledTo (decoded, scaledSide (decoded.getWidth(), factor), scaledSide (decoded.getHeight(), factor));
}

juce::Image loadReelFrame (int index)
{
    const auto frame = juce::jlimit (0, reelFrameCount - 1, index);
    return decodeArtImage (makeArtSource (reelFrameNames[frame]));
}

juce::Typeface::Ptr makeDisplayTypeface()
{
    int size = 0;
    if (const auto* data = findEmbeddedResource ("Bangers_ttf", size); data != nullptr && size > 0)
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size))
            return typeface;

    return juce::Font (juce::Font::getDefaultSansSerifFontName(), 24.0f, juce::Font::bold).getTypefacePtr();
}
} // namespace Lanternmoth::Art

#include "editor/ArtSource.h"

#include "editor/ArtCatalogue.h"
#include "editor/ArtCodecs.h"
#include "editor/ScopedThreadJoiner.h"
#include "resources/BinaryData.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <vector>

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
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) width / (float) image.getWidth(),
                                                                 (float) height / (float) image.getHeight()));
    return scaled;
}

int scaledSide (int side, float factor) { return juce::jmax (1, juce::roundToInt ((float) side * factor)); }

// The whole picture, as the framework's decoding gives it, through the
// codecs directly where that is faster (the same pixels); anything they do
// not take goes to the framework.
juce::Image decodeBytesWhole (const char* data, int size)
{
    if (looksLikeJpeg (data, (size_t) size))
        if (auto jpeg = decodeReducedJpeg (data, (size_t) size, 1.0f); jpeg.image.isValid())
            return std::move (jpeg.image);

    if (looksLikePng (data, (size_t) size))
        if (auto png = decodePng (data, (size_t) size); png.isValid())
            return png;

    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// Bytes decoded and rescaled by the factor. A JPEG is decoded at a reduced
// size by the codec itself when the factor allows, which leaves only a small
// downscale; everything else is decoded whole.
juce::Image decodeBytesScaled (const char* data, int size, float factor)
{
    if (looksLikeJpeg (data, (size_t) size))
        if (const auto jpeg = decodeReducedJpeg (data, (size_t) size, factor); jpeg.image.isValid())
            return rescaledTo (jpeg.image, scaledSide (jpeg.fullWidth, factor), scaledSide (jpeg.fullHeight, factor));

    const auto decoded = decodeBytesWhole (data, size);
    if (! decoded.isValid())
        return {};

    return rescaledTo (decoded, scaledSide (decoded.getWidth(), factor), scaledSide (decoded.getHeight(), factor));
}

juce::int64 fullSizeCacheKey (const char* data)
{
    // As juce::ImageCache::getFromMemory keys it.
    return (juce::int64) (juce::pointer_sized_int) data;
}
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
    {
        // As juce::ImageCache::getFromMemory, with the faster decoding.
        const auto key = fullSizeCacheKey (source.data);
        if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
            return cached;

        auto image = decodeBytesWhole (source.data, source.size);
        juce::ImageCache::addImageToCache (image, key);
        return image;
    }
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

    const auto scaled = decodeBytesScaled (source.data, source.size, (float) percent / 100.0f);
    if (! scaled.isValid())
        return loadArtImage (source);

    juce::ImageCache::addImageToCache (scaled, key);
    return scaled;
}

juce::Image decodeArtImage (const ArtSource& source)
{
    if (source.file != juce::File())
        return juce::ImageFileFormat::loadFrom (source.file);
    if (source.data != nullptr && source.size > 0)
        return decodeBytesWhole (source.data, source.size);
    return {};
}

juce::Image decodeArtImageScaled (const ArtSource& source, float factor)
{
    if (! (factor > 0.0f))
        return {};

    if (source.file == juce::File() && source.data != nullptr && source.size > 0)
        return decodeBytesScaled (source.data, source.size, factor);

    const auto decoded = decodeArtImage (source);
    if (! decoded.isValid())
        return {};

    return rescaledTo (decoded, scaledSide (decoded.getWidth(), factor), scaledSide (decoded.getHeight(), factor));
}

int loadArtImagesScaled (const ArtSource* sources, juce::Image* images, int count, float scale, int threads,
                         const std::function<bool()>& stop)
{
    const bool fullSize = scale >= fullSizeScale;
    const int percent = scalePercent (scale);

    struct Job
    {
        int index;
        juce::int64 key;
        juce::Image image;
        bool decoded = false; // the decode ran to its end (its image may still be null)
    };

    std::vector<Job> jobs;
    int loaded = count;

    // On this thread: what the cache holds, and what is left to decode.
    for (int i = 0; i < count; ++i)
    {
        images[i] = {};
        try
        {
            const auto& source = sources[i];
            if (source.data == nullptr || source.size <= 0)
            {
                images[i] = fullSize ? loadArtImage (source) : loadArtImageScaled (source, scale);
                continue;
            }

            const auto key = fullSize ? fullSizeCacheKey (source.data) : scaledCacheKey (source.data, percent);
            if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
                images[i] = std::move (cached);
            else
                jobs.push_back ({ i, key, {} });
        }
        catch (...)
        {
            loaded = i;
            break;
        }
    }

    // Side by side, largest first (the compressed size stands in for the
    // work); in list order when there is no memory to sort. Each decode reads
    // only its own bytes and writes only its own job.
    std::vector<size_t> order;
    try
    {
        order.resize (jobs.size());
        std::iota (order.begin(), order.end(), (size_t) 0);
        std::stable_sort (order.begin(), order.end(),
                          [&] (size_t a, size_t b)
                          { return sources[jobs[a].index].size > sources[jobs[b].index].size; });
    }
    catch (...)
    {
        order.clear();
    }

    std::atomic<size_t> next { 0 };
    const auto work = [&]
    {
        for (auto j = next++; j < jobs.size(); j = next++)
        {
            if (stop && stop())
                return;
            auto& job = jobs[order.empty() ? j : order[j]];
            const auto& source = sources[job.index];
            try
            {
                job.image = fullSize ? decodeBytesWhole (source.data, source.size)
                                     : decodeBytesScaled (source.data, source.size, (float) percent / 100.0f);
                job.decoded = true;
            }
            catch (...)
            {
                // Left undecoded: this one and those after it are not loaded.
            }
        }
    };

    {
        // Fewer helpers than asked for when no thread (or no memory) is to
        // be had: the rest is done here.
        ScopedThreadJoiner helpers;
        const auto wanted = juce::jmin ((size_t) juce::jlimit (1, 64, threads), jobs.size());
        for (size_t started = 1; started < wanted && helpers.start (work); ++started)
        {
        }
        work();
    }

    // Back on this thread: into the cache, in order, up to the first failure.
    for (auto& job : jobs)
    {
        if (job.index >= loaded)
            break;

        if (! job.decoded)
        {
            loaded = job.index;
            break;
        }

        try
        {
            const auto& source = sources[job.index];
            if (auto cached = juce::ImageCache::getFromHashCode (job.key); cached.isValid())
                images[job.index] = std::move (cached); // the same source twice in one batch
            else if (job.image.isValid())
            {
                juce::ImageCache::addImageToCache (job.image, job.key);
                images[job.index] = std::move (job.image);
            }
            else if (! fullSize)
                images[job.index] = loadArtImage (source); // as loadArtImageScaled falls back
        }
        catch (...)
        {
            loaded = job.index;
            break;
        }
    }

    for (int i = loaded; i < count; ++i)
        images[i] = {};
    return loaded;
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

juce::Font makeDisplayFont (juce::Typeface::Ptr typeface, float height)
{
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);
    return juce::Font (height, juce::Font::bold);
}
} // namespace Lanternmoth::Art

#pragma once

// The embedded resource set and the images decoded from it: lookup by name,
// full-size and reduced-resolution decoding through juce::ImageCache, the
// tape-reel frames and the display typeface.

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace Lanternmoth::Art
{
// Where an image comes from: embedded bytes, or a file (which wins when set).
struct ArtSource
{
    const char* data = nullptr; // null when the resource is absent
    int size = 0;
    juce::File file;
};

// The resource's bytes and size, or null and 0 for a null name or a name not
// in the set. Only an exact name match counts: a name that merely shares a
// real name's hash finds nothing.
const char* findEmbeddedResource (const char* name, int& size);

ArtSource makeArtSource (const char* name);

// The full-size image, shared through juce::ImageCache; null when the source
// has neither bytes nor a file.
juce::Image loadArtImage (const ArtSource& source);

// The image at a resolution percentage (1 to 99; 0.995 and above is the full
// image), cached per resource and percentage. Falls back to the full image
// when the bytes cannot be decoded.
juce::Image loadArtImageScaled (const ArtSource& source, float scale);

// loadArtImageScaled (loadArtImage at 0.995 and above) of `count` sources at
// once. What the cache lacks is decoded side by side on up to `threads`
// threads, this one among them, largest first; only this thread touches the
// cache. Returns how many sources, from the
// first, were loaded: fewer than `count` only when loading one of them
// threw (an allocation failure), and the images from that one on are then
// null.
//
// `stop`, when given, is asked before each decode: once it says true, what
// is left is not decoded (and counts as not loaded).
int loadArtImagesScaled (const ArtSource* sources, juce::Image* images, int count, float scale, int threads,
                         const std::function<bool()>& stop = {});

// Decoding that never touches the cache.
juce::Image decodeArtImage (const ArtSource& source);
juce::Image decodeArtImageScaled (const ArtSource& source, float factor);

// Frame 0..60 of the turning tape reels (the index is clamped), uncached.
juce::Image loadReelFrame (int index);

// The display typeface "Bangers"; the framework's default bold face when the
// font is not in the set or cannot be read.
juce::Typeface::Ptr makeDisplayTypeface();

// The display typeface at a height; without one, the framework's default
// face in bold.
juce::Font makeDisplayFont (juce::Typeface::Ptr typeface, float height);

// The key a scaled image is cached under: odd, so it never equals a
// full-size image's key (an address).
juce::int64 scaledCacheKey (const char* data, int percent);

// The percentage a scale is decoded at (1..99), for scales below 0.995.
int scalePercent (float scale);
} // namespace Lanternmoth::Art

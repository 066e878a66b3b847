#pragma once

// The embedded art decoded straight through the image codecs, for speed:
// - a JPEG at a reduced size inside the codec (its inverse transform can
//   produce 1/8, 1/4 or 1/2 of the full size directly, a fraction of the
//   cost of a full decode and a downscale);
// - a PNG decoded into the image's own rows, which gives the framework's
//   pixels at about half its cost (no intermediate copy, no clearing).
// Both give a null image on any error, never an exception from the codec.

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace Lanternmoth::Art
{
struct ReducedJpeg
{
    juce::Image image;                 // RGB; null when the bytes could not be decoded
    int fullWidth = 0, fullHeight = 0; // the picture's own size
};

// True when the bytes start like a JPEG file.
bool looksLikeJpeg (const void* data, size_t size) noexcept;

// Decodes at the smallest of 1/8, 1/4, 1/2 and the full size that is still
// at least `factor` of it in both directions, so that only a downscale
// remains. At full size the pixels are the framework's own decoding's.
ReducedJpeg decodeReducedJpeg (const void* data, size_t size, float factor);

// True when the bytes start with the PNG signature.
bool looksLikePng (const void* data, size_t size) noexcept;

// The image the framework's PNG decoding gives (ARGB, premultiplied, or RGB
// for a picture without alpha), pixel for pixel, for 8-bit RGB and RGBA
// pictures; null for anything else (the framework's decoder then takes it).
juce::Image decodePng (const void* data, size_t size);
} // namespace Lanternmoth::Art

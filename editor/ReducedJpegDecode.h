#pragma once

// JPEG decoding at a reduced size inside the codec: its inverse transform
// can produce n/8 of the full size directly (n = 1..8), which costs a
// fraction of a full decode followed by a downscale. Used for the large
// background art at the smaller art tiers.

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace Lanternmoth::Art
{
struct ReducedJpeg
{
    juce::Image image;              // RGB; null when the bytes could not be decoded
    int fullWidth = 0, fullHeight = 0; // the picture's own size
};

// True when the bytes start like a JPEG file.
bool looksLikeJpeg (const void* data, size_t size) noexcept;

// Decodes at the smallest n/8 of the full size that is still at least
// `factor` of it in both directions (the full size for a factor of 1 or
// more), so that only a small downscale remains. Any error gives a null
// image (never an exception from the codec).
ReducedJpeg decodeReducedJpeg (const void* data, size_t size, float factor);
} // namespace Lanternmoth::Art

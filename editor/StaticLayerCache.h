#pragma once

// The main window's static layers (background, strips, module panels, VU
// panel, top bar) composed into one image at the display's pixel scale and
// reused while nothing they depend on changes. A new key is drawn directly
// once and cached from the second paint that sees it, so a live resize
// caches nothing; a build that fails (over the budget, no memory) is drawn
// directly and, after three failures, never tried again.
//
// The layers are composed on opaque black (an RGB image), and a direct paint
// fills black first as well: the stack covers the whole window, so nothing
// shows of that black but the edge pixels a layer covers only partly, and a
// paint from the image and a direct one leave exactly the same pixels.

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace Lanternmoth
{
// What the static layers depend on. Compared field by field (floats exactly).
struct PaintKey
{
    int width = 0, height = 0;
    float scale = 0.0f; // physical pixels per logical pixel, 0.5 .. 4
    bool bypassed = false;
    float magnitude = -1.0f; // 0 .. 1
    juce::uint32 moduleMask = 0;

    // The key of a paint: the scale clamped to 0.5 .. 4 (1 when not finite
    // or not above 0), bypass on at 0.5 or more, magnitude / 100 clamped to
    // 0 .. 1 (0 when not finite).
    static PaintKey make (int width, int height, float scale, float bypassValue, float magnitudeValue,
                          juce::uint32 moduleMask) noexcept;

    bool operator== (const PaintKey& other) const noexcept;
    bool operator!= (const PaintKey& other) const noexcept { return ! operator== (other); }
};

class StaticLayerCache
{
public:
    StaticLayerCache (bool enabled, juce::int64 budgetBytes);

    enum class Outcome
    {
        none,  // nothing painted yet
        used,  // drawn from the cache image
        built, // the cache image was built, then drawn
        buildFailed,
        direct // drawn without the cache
    };

    // Paints the static layers for this key onto (0, 0, key.width, key.height).
    // prepareArt (rebuild) runs whenever the cache image cannot serve, before
    // anything is drawn; drawStack draws the layers in logical pixels (into
    // the window, or into the cache image through a context scaled by
    // key.scale). A build that fails for the first time pushes the breadcrumb
    // "static-stack cache alloc failed" (width, height, scale).
    void paint (juce::Graphics& g, const PaintKey& key, const std::function<void (bool rebuild)>& prepareArt,
                const std::function<void (juce::Graphics&)>& drawStack);

    // Drops the image (resized, hidden editor).
    void drop() noexcept;

    bool isEnabled() const noexcept { return enabled; }
    bool hasImage() const noexcept { return image.isValid(); }
    const juce::Image& getImage() const noexcept { return image; }
    const PaintKey& getCachedKey() const noexcept { return cachedKey; }
    const PaintKey& getLastPaintKey() const noexcept { return lastPaintKey; }
    int getFailures() const noexcept { return failures; }
    Outcome getLastOutcome() const noexcept { return lastOutcome; }

private:
    bool build (const PaintKey& key, const std::function<void (juce::Graphics&)>& drawStack);

    const bool enabled;
    const juce::int64 budgetBytes;
    juce::Image image;
    PaintKey cachedKey, lastPaintKey, failedKey;
    bool hasFailedKey = false;
    int failures = 0;
    Outcome lastOutcome = Outcome::none;
};
} // namespace Lanternmoth

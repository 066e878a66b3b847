#include "editor/StaticLayerCache.h"

#include "services/ActivityLog.h"

#include <cmath>
#include <limits>

namespace Lanternmoth
{
namespace
{
constexpr int maxFailures = 3;

// Physical pixels of a logical side, at least 1: the nearest whole pixel
// (ties to even, as roundToInt), kept in 64 bits so that no side a key can
// carry overflows.
juce::int64 physicalSide (int logical, float scale)
{
    return juce::jmax ((juce::int64) 1, (juce::int64) std::nearbyint ((double) logical * (double) scale));
}

// pw x ph x 4 <= budget, without forming a product that could overflow.
bool fitsBudget (juce::int64 pw, juce::int64 ph, juce::int64 budget)
{
    if (budget < 4)
        return false;
    const auto pixels = budget / 4;
    return pw <= pixels && ph <= pixels / pw;
}
} // namespace

PaintKey PaintKey::make (int width, int height, float scale, float bypassValue, float magnitudeValue,
                         juce::uint32 moduleMask) noexcept
{
    PaintKey key;
    key.width = width;
    key.height = height;
    key.scale = std::isfinite (scale) && scale > 0.0f ? juce::jlimit (0.5f, 4.0f, scale) : 1.0f;
    key.bypassed = bypassValue >= 0.5f;
    key.magnitude = std::isfinite (magnitudeValue) ? juce::jlimit (0.0f, 1.0f, magnitudeValue / 100.0f) : 0.0f;
    key.moduleMask = moduleMask;
    return key;
}

bool PaintKey::operator== (const PaintKey& other) const noexcept
{
    return width == other.width && height == other.height && scale == other.scale && bypassed == other.bypassed
           && magnitude == other.magnitude && moduleMask == other.moduleMask;
}

StaticLayerCache::StaticLayerCache (bool enabledToUse, juce::int64 budget)
    : enabled (enabledToUse)
    , budgetBytes (budget)
{
}

void StaticLayerCache::paint (juce::Graphics& g, const PaintKey& key,
                              const std::function<void (bool rebuild)>& prepareArt,
                              const std::function<void (juce::Graphics&)>& drawStack)
{
    const auto drawImage = [&]
    {
        if (! image.isValid() || g.getClipBounds().isEmpty())
            return;
        g.setOpacity (1.0f);
        g.drawImage (image, { 0.0f, 0.0f, (float) key.width, (float) key.height },
                     juce::RectanglePlacement::stretchToFit);
    };
    // On opaque black, as the composed image holds them, so that a direct
    // paint and a paint from the image leave the same pixels (a layer whose
    // edge covers its last pixels only partly would otherwise leave them
    // slightly transparent in the one and over black in the other).
    const auto drawDirectly = [&]
    {
        g.setColour (juce::Colours::black);
        g.fillRect (0, 0, key.width, key.height);
        if (drawStack)
            drawStack (g);
    };

    if (enabled && image.isValid() && key == cachedKey)
    {
        drawImage();
        lastOutcome = Outcome::used;
        lastPaintKey = key;
        return;
    }

    // Only a key seen by two paints in a row is worth composing: a live resize
    // changes it every time.
    const bool rebuild = enabled && key == lastPaintKey && failures < maxFailures
                         && ! (hasFailedKey && key == failedKey);

    if (prepareArt)
        prepareArt (rebuild);

    if (! rebuild)
    {
        drawDirectly();
        lastOutcome = Outcome::direct;
    }
    else if (build (key, drawStack))
    {
        drawImage();
        lastOutcome = Outcome::built;
    }
    else
    {
        failedKey = key;
        hasFailedKey = true;
        if (++failures == 1)
            Diagnostics::ActivityLog::getInstance().pushBreadcrumb ("static-stack cache alloc failed", key.width,
                                                                    key.height, key.scale, 0);
        drawDirectly();
        lastOutcome = Outcome::buildFailed;
    }

    lastPaintKey = key;
}

bool StaticLayerCache::build (const PaintKey& key, const std::function<void (juce::Graphics&)>& drawStack)
{
    const auto pw = physicalSide (key.width, key.scale);
    const auto ph = physicalSide (key.height, key.scale);
    if (! fitsBudget (pw, ph, budgetBytes) || pw > std::numeric_limits<int>::max()
        || ph > std::numeric_limits<int>::max())
        return false; // the old image stays

    image = {};
    cachedKey = {};

    try
    {
        // Opaque (cleared to black): the stack covers the whole window, and an
        // image without alpha is copied to the window rather than blended,
        // which keeps a full repaint within a frame's budget on a 2x display.
        juce::Image composed (juce::Image::RGB, (int) pw, (int) ph, true, juce::NativeImageType());
        if (! composed.isValid())
            return false;

        {
            const juce::Image::BitmapData pixels (composed, juce::Image::BitmapData::readOnly);
            if (pixels.data == nullptr || pixels.lineStride < 1)
                return false;
        }

        {
            juce::Graphics g (composed);
            g.addTransform (juce::AffineTransform::scale (key.scale));
            if (drawStack)
                drawStack (g);
        }

        image = std::move (composed);
        cachedKey = key;
        return true;
    }
    catch (...)
    {
        image = {};
        cachedKey = {};
        return false;
    }
}

void StaticLayerCache::drop() noexcept
{
    image = {};
    cachedKey = {};
}
} // namespace Lanternmoth

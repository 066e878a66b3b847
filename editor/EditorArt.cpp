#include "editor/EditorArt.h"

#include "editor/EditorSwitches.h"
#include "editor/ScopedThreadJoiner.h"
#include "services/ActivityLog.h"

#include <array>
#include <cmath>
#include <iterator>
#include <thread>

namespace Lanternmoth
{
namespace
{
using Diagnostics::ActivityLog;

constexpr float minimumTier = 0.35f, maximumTier = 1.0f;
constexpr double designWidth = 1800.0;

// Threads that decode a group of art side by side, this one among them: a
// few, and one core fewer than the machine has, so that the host's audio
// keeps a core while an editor opens.
int decodeThreads()
{
    static const int threads = juce::jlimit (1, 4, (int) std::thread::hardware_concurrency() - 1);
    return threads;
}

// The prefetch runs while the host builds the window, when the editor has
// nothing else to do, and its stack decode is what the first picture waits
// for: all cores but one, up to eight.
int prefetchThreads()
{
    static const int threads = juce::jlimit (1, 8, (int) std::thread::hardware_concurrency() - 1);
    return threads;
}

// The dynamic art in the order it is loaded: full-size images, and sprites
// placed by their table entries.
struct DynamicArt
{
    const char* name;
    juce::Image EditorArt::*image;
    Art::Sprite EditorArt::*sprite;
};

const DynamicArt dynamicArt[] {
    { "eqhandle_png", &EditorArt::eqHandleImage, nullptr },
    { "eqhandleoff_png", &EditorArt::eqHandleOffImage, nullptr },
    { "EQfill_png", nullptr, &EditorArt::eqFillSprite },
    { "EQfilloff_png", nullptr, &EditorArt::eqFillOffSprite },
    { "slider_png", &EditorArt::magnitudeHandleImage, nullptr },
    { "modelight_png", &EditorArt::modeLightImage, nullptr },
    { "boomsoloon_png", &EditorArt::boomSoloOnImage, nullptr },
    { "boomsolooff_png", &EditorArt::boomSoloOffImage, nullptr },
    { "boomsolomoduleoff_png", &EditorArt::boomSoloModuleOffImage, nullptr },
    { "settingshover_png", nullptr, &EditorArt::settingsHoverSprite },
    { "arrowlefthover_png", nullptr, &EditorArt::prevHoverSprite },
    { "arrowrighthover_png", nullptr, &EditorArt::nextHoverSprite },
    { "savebuttonhover_png", nullptr, &EditorArt::saveHoverSprite },
    { "presetbarhover_png", nullptr, &EditorArt::presetBarHoverSprite },
    { "globaloff_png", nullptr, &EditorArt::globalOffSprite },
    { "reel_off_png", &EditorArt::reelOffImage, nullptr },
};

// The static layers in the order they are built.
struct StackLayer
{
    const char* name;
    Art::Sprite EditorArt::*member;
};

const StackLayer stackLayers[] {
    { "background_jpg", &EditorArt::editorBackgroundSprite },
    { "driveon_png", &EditorArt::driveOnSprite },
    { "driveoff_png", &EditorArt::driveOffSprite },
    { "tapeon_png", &EditorArt::tapeOnSprite },
    { "tapeoff_png", &EditorArt::tapeOffSprite },
    { "boomon_png", &EditorArt::boomOnSprite },
    { "boomoff_png", &EditorArt::boomOffSprite },
    { "resampleron_png", &EditorArt::resamplerOnSprite },
    { "resampleroff_png", &EditorArt::resamplerOffSprite },
    { "compressoron_png", &EditorArt::compressorOnSprite },
    { "compressoroff_png", &EditorArt::compressorOffSprite },
    { "VU_png", &EditorArt::vuSprite },
    { "IO_png", &EditorArt::ioSprite },
    { "IOoff_png", &EditorArt::ioOffSprite },
    { "topbar_new_png", &EditorArt::topBarSprite },
};

const char* nameOf (const DynamicArt& art) { return art.name; }
const char* nameOf (const StackLayer& layer) { return layer.name; }

const Art::SpriteSpec& specOf (const char* name)
{
    static const Art::SpriteSpec none {};
    const auto* spec = Art::findSpriteSpec (name);
    return spec != nullptr ? *spec : none;
}

// A group of art looked up in order and loaded at a scale, decoded side by
// side. Returns how many entries, from the first, were loaded (fewer than N
// when anything threw: a failing lookup or decode, or no memory for the
// work itself); the rest of `images` is null.
template <typename Entry, size_t N>
int loadGroup (const EditorArt::SourceLookup& lookup, const Entry (&entries)[N], float scale,
               std::array<juce::Image, N>& images, int threads = decodeThreads(),
               const std::function<bool()>& stop = {}) noexcept
{
    std::array<Art::ArtSource, N> sources;
    int found = 0;
    try
    {
        for (; found < (int) N; ++found)
            sources[(size_t) found] = lookup (nameOf (entries[found]));
    }
    catch (...)
    {
        // Everything before the failing lookup is still loaded.
    }

    try
    {
        return Art::loadArtImagesScaled (sources.data(), images.data(), found, scale, threads, stop);
    }
    catch (...)
    {
        images.fill ({});
        return 0;
    }
}

void pushBreadcrumb (const char* message, double a = 0.0)
{
    ActivityLog::getInstance().pushBreadcrumb (message, a, 0, 0, 0);
}
} // namespace

EditorArt::EditorArt (SourceLookup lookupToUse) : lookup (std::move (lookupToUse))
{
    dialImage = Art::loadArtImage (lookup ("dial_png"));
    offKnobImage = Art::loadArtImage (lookup ("offknob_png"));
    switchImage = Art::loadArtImage (lookup ("switch_png"));
    switchOffImage = Art::loadArtImage (lookup ("switchoff_png"));
    buttonsGlowImage = Art::loadArtImage (lookup ("buttons_glow_png"));
}

EditorArt::~EditorArt() { stopPrefetch(); }

void EditorArt::prefetch (float stackTierToDecode)
{
    finishPrefetch();
    prefetchTier.store (stackTierToDecode);
    prefetchStopped.store (false);
    try
    {
        prefetchThread = std::thread (
            [this, source = lookup]
            {
                const auto stopped = [this] { return prefetchStopped.load(); };

                // The small dynamic art beside the stack, whose largest
                // layers take longest.
                std::array<juce::Image, std::size (dynamicArt)> dynamicImages;
                std::array<juce::Image, std::size (stackLayers)> stackImages;
                const auto decodeDynamic = [&] { loadGroup (source, dynamicArt, 1.0f, dynamicImages, 1, stopped); };
                {
                    Art::ScopedThreadJoiner beside;
                    const bool started = beside.start (decodeDynamic);
                    const int threads = juce::jmax (1, prefetchThreads() - (started ? 1 : 0));

                    // Decoded again, and only what is left, whenever the tier
                    // wanted changes on the way (the window was resized).
                    for (auto tier = prefetchTier.load(); ! stopped(); tier = prefetchTier.load())
                    {
                        loadGroup (source, stackLayers, tier, stackImages, threads,
                                   [this, tier, stopped] { return stopped() || prefetchTier.load() != tier; });
                        if (prefetchTier.load() == tier)
                            break;
                    }
                    if (! started)
                        decodeDynamic();
                }
                if (stopped())
                    return; // nobody is left to load what was decoded

                try
                {
                    prefetched.assign (dynamicImages.begin(), dynamicImages.end());
                    prefetched.insert (prefetched.end(), stackImages.begin(), stackImages.end());
                }
                catch (...)
                {
                    // Nothing kept: the paint decodes what the cache no longer holds.
                }
            });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the first paint decodes, as without a prefetch.
    }
}

void EditorArt::retargetPrefetch (float stackTierToDecode)
{
    if (prefetchThread.joinable())
        prefetchTier.store (stackTierToDecode);
}

void EditorArt::releasePrefetchedArt()
{
    if (! prefetchThread.joinable() && prefetched.empty())
        return;
    stopPrefetch();
    juce::ImageCache::releaseUnusedImages();
}

void EditorArt::finishPrefetch()
{
    if (prefetchThread.joinable())
        prefetchThread.join();
}

// What is being decoded now is finished; nothing after it is started.
void EditorArt::stopPrefetch()
{
    prefetchStopped.store (true);
    finishPrefetch();
    prefetched.clear();
}

void EditorArt::loadDynamicArt()
{
    if (dynamicArtLoaded)
        return;
    finishPrefetch();

    // Attempted once: a failure is not retried on every paint.
    dynamicArtLoaded = true;

    std::array<juce::Image, std::size (dynamicArt)> images;
    const int loaded = loadGroup (lookup, dynamicArt, 1.0f, images);

    // What was loaded before a failure is kept.
    for (int i = 0; i < loaded; ++i)
    {
        const auto& art = dynamicArt[i];
        if (art.image != nullptr)
            this->*art.image = images[(size_t) i];
        else
            this->*art.sprite = Art::makeSpriteWithImage (images[(size_t) i], specOf (art.name));
    }

    pushBreadcrumb (loaded == (int) images.size() ? "dynamic art loaded" : "dynamic art load failed");
}

void EditorArt::loadStackArt (float tier)
{
    // A prefetch still running decodes what this load needs, and is waited for.
    retargetPrefetch (tier);
    finishPrefetch();
    std::array<juce::Image, std::size (stackLayers)> images;
    const int loaded = loadGroup (lookup, stackLayers, tier, images);
    prefetched.clear();

    // The layers built before a failure stay; the next paint that misses the
    // stack tries again.
    for (int i = 0; i < loaded; ++i)
        this->*stackLayers[i].member = Art::makeSpriteWithImage (images[(size_t) i], specOf (stackLayers[i].name));

    if (loaded < (int) images.size())
    {
        pushBreadcrumb ("stack art load failed");
        return;
    }

    stackTier = tier;
    pushBreadcrumb ("stack art loaded", juce::roundToInt (tier * 100.0f));
}

void EditorArt::releaseStackArt()
{
    if (stackTier <= 0.0f)
        return;

    stackTier = 0.0f;
    for (const auto& art : stackLayers)
        this->*art.member = {};
    finishPrefetch();
    prefetched.clear();
    juce::ImageCache::releaseUnusedImages();
    ActivityLog::getInstance().writeLine ("stack art released");
}

std::vector<const char*> EditorArt::getStackLayerNames()
{
    std::vector<const char*> names;
    for (const auto& layer : stackLayers)
        names.push_back (layer.name);
    return names;
}

std::vector<const Art::Sprite*> EditorArt::getStackSprites() const
{
    std::vector<const Art::Sprite*> sprites;
    for (const auto& layer : stackLayers)
        sprites.push_back (&(this->*layer.member));
    return sprites;
}

void EditorArt::applyStackArtRule (float tier, bool rebuild)
{
    stackIdleTicks = 0;
    if (stackTier <= 0.0f || ! editorBackgroundSprite.isLoaded() || (rebuild && tier > stackTier + 0.001f))
        loadStackArt (tier);
}

float EditorArt::computeArtTier (int width, float scale)
{
    const int fixedPercent = EditorSwitches::artTierPercent();
    double d = fixedPercent >= 1 ? fixedPercent / 100.0 : (double) width * (double) scale / designWidth;
    if (! std::isfinite (d))
        d = 1.0;
    return juce::jlimit (minimumTier, maximumTier, (float) (std::ceil (20.0 * d - 0.0001) / 20.0));
}

Art::PopupArt EditorArt::makePopupArt (float tier) const
{
    // Opened from a click: an allocation failure leaves that piece missing.
    const auto sprite = [this, tier] (const char* name)
    {
        try
        {
            return Art::makeSpriteAtScale (lookup (name), specOf (name), tier);
        }
        catch (const std::bad_alloc&)
        {
            return Art::Sprite {};
        }
    };

    Art::PopupArt art;
    art.background = sprite ("settings_bg_png");
    art.close = sprite ("closebutton_png");
    return art;
}

juce::Image EditorArt::loadCroppedArtImage (const char* name, juce::Rectangle<int> crop, float scale) const
{
    try
    {
        return decodeCroppedArtImage (name, crop, scale);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

juce::Image EditorArt::decodeCroppedArtImage (const char* name, juce::Rectangle<int> crop, float scale) const
{
    const auto source = lookup (name);
    auto image = Art::decodeArtImageScaled (source, scale);
    if (! image.isValid())
        image = Art::decodeArtImage (source);
    if (! image.isValid())
        return {};

    // The crop is given in the strip's full-size pixels.
    const double w = image.getWidth(), h = image.getHeight();
    const auto across = [w] (int v) { return juce::roundToInt ((double) v * w / Art::stripWidth); };
    const auto down = [h] (int v) { return juce::roundToInt ((double) v * h / Art::stripHeight); };
    const juce::Rectangle<int> section (across (crop.getX()), down (crop.getY()), across (crop.getWidth()),
                                        down (crop.getHeight()));
    const auto clipped = section.getIntersection (image.getBounds());
    if (clipped.getWidth() < 1 || clipped.getHeight() < 1)
        return {};
    if (clipped == image.getBounds())
        return image;

    // A copy of its own, so that nothing keeps the whole decoded strip.
    return image.getClippedImage (clipped).createCopy();
}
} // namespace Lanternmoth

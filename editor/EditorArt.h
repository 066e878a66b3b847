#pragma once

// The main window's art and when it is held: the constructor art (kept for
// the editor's life), the dynamic art (decoded once, by the first paint), and
// the stack art (the static layers, decoded at the art tier the window needs,
// released once the composed cache image has stood in for them long enough
// or the editor stops showing). Popups get their own art when they open.

#include "editor/PopupArt.h"
#include "editor/Sprite.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace Lanternmoth
{
class EditorArt
{
public:
    // How a resource name becomes its bytes; tests give one that fails.
    using SourceLookup = std::function<Art::ArtSource (const char* name)>;

    // Decodes the constructor art, in order: dial, off knob, switch,
    // switch off, buttons glow.
    explicit EditorArt (SourceLookup lookup = Art::makeArtSource);
    ~EditorArt();

    // Starts decoding the dynamic art, and the stack art at this tier, on a
    // thread of its own: an editor's first paint comes only after the host
    // has made and shown its window, and then finds the art decoded (held
    // here and in the framework's image cache) instead of decoding it. Any
    // load waits for it first. The destructor stops it between images and
    // waits only for the images already being decoded.
    void prefetch (float stackTierToDecode);

    // A prefetch still running decodes the stack at this tier instead (the
    // window changed size before its first paint).
    void retargetPrefetch (float stackTierToDecode);

    // Stops a prefetch between images and lets go of what it decoded, for
    // an editor hidden before its first paint; nothing when there is none.
    void releasePrefetchedArt();

    // ---- Constructor art ----------------------------------------------------
    juce::Image dialImage, offKnobImage, switchImage, switchOffImage, buttonsGlowImage;

    // ---- Dynamic art --------------------------------------------------------
    juce::Image eqHandleImage, eqHandleOffImage, magnitudeHandleImage, modeLightImage;
    juce::Image boomSoloOnImage, boomSoloOffImage, boomSoloModuleOffImage, reelOffImage;
    Art::Sprite eqFillSprite, eqFillOffSprite;
    Art::Sprite settingsHoverSprite, prevHoverSprite, nextHoverSprite, saveHoverSprite, presetBarHoverSprite,
        globalOffSprite;

    // Set once attempted, even when it failed (a failed load is not retried).
    bool dynamicArtLoaded = false;

    // Once per editor; pushes "dynamic art loaded" or "dynamic art load failed".
    void loadDynamicArt();

    // ---- Stack art ----------------------------------------------------------
    Art::Sprite editorBackgroundSprite;
    Art::Sprite driveOnSprite, driveOffSprite, tapeOnSprite, tapeOffSprite, boomOnSprite, boomOffSprite;
    Art::Sprite resamplerOnSprite, resamplerOffSprite, compressorOnSprite, compressorOffSprite;
    Art::Sprite vuSprite, ioSprite, ioOffSprite, topBarSprite;

    float stackTier = 0.0f; // 0: not loaded
    int stackIdleTicks = 0; // timer ticks since a paint last needed the stack art

    // Builds every stack layer at the tier; pushes "stack art loaded" (tier in
    // percent) or "stack art load failed".
    void loadStackArt (float tier);

    // Drops the stack layers and logs "stack art released"; nothing when
    // not loaded.
    void releaseStackArt();

    // The stack layers' art names and sprites, in the order they are built
    // (for measuring them).
    static std::vector<const char*> getStackLayerNames();
    std::vector<const Art::Sprite*> getStackSprites() const;

    // Run by painting whenever the cache image cannot serve: resets the idle
    // count and loads the stack when it is missing, or, when the paint is
    // about to build the cache, at a higher tier than it holds. A lower tier
    // never reloads.
    void applyStackArtRule (float tier, bool rebuild);

    // ---- Tiers and popup art --------------------------------------------------

    // ceil(20 d - 0.0001) / 20 within 0.35 .. 1, where d is
    // LANTERNMOTH_ART_TIER / 100 when that is at least 1, else
    // width x scale / 1800 (1 when not finite).
    static float computeArtTier (int width, float scale);

    // The settings card background and the close cross at a tier, for a
    // popup about to open.
    Art::PopupArt makePopupArt (float tier) const;

    // A section of a 1672 x 940 strip (crop in strip pixels) at a scale,
    // decoded without the cache; an independent image so nothing keeps the
    // whole strip. An allocation failure gives a null image.
    juce::Image loadCroppedArtImage (const char* name, juce::Rectangle<int> crop, float scale) const;

    // The same, but a failure (an allocation failure) reaches the caller, for
    // callers that try again later.
    juce::Image decodeCroppedArtImage (const char* name, juce::Rectangle<int> crop, float scale) const;

    // Where the named art comes from, through the lookup this art was given.
    Art::ArtSource findSource (const char* name) const { return lookup (name); }

private:
    void finishPrefetch();
    void stopPrefetch();

    SourceLookup lookup;
    std::thread prefetchThread;
    std::atomic<float> prefetchTier { 0.0f }; // the message thread writes; the prefetch reads
    std::atomic<bool> prefetchStopped { false }; // likewise
    // What the prefetch decoded, kept alive until loaded: written by the
    // prefetch thread, read and cleared on the message thread after the join.
    std::vector<juce::Image> prefetched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorArt)
};
} // namespace Lanternmoth

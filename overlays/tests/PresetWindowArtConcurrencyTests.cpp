// The browser's art is decoded on several threads when it opens: each
// picture must arrive whole, the same as when decoded one by one.
#include "editor/EditorArt.h"
#include "engine/LanternmothAudioProcessor.h"
#include "overlays/PresetOverlays.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

namespace
{
using namespace Lanternmoth;

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || ! a.isValid())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

TEST (PresetWindowArtConcurrency, EveryPictureArrivesWholeAtEachOpening)
{
    Testing::TempHome home;
    LanternmothAudioProcessor processor;
    juce::Component owner;
    owner.setSize (600, 800);
    EditorArt art;
    LayoutStore popupLayout ("save-popup-layout.json", 300.0f, 162.0f);
    LayoutStore windowLayout ("preset-window-layout.json", 1800.0f, 1355.0f);
    DesktopBridge desktop;
    const float tier = 0.45f;
    PresetOverlays overlays (
        processor.presetManager, desktop, owner, art, [tier] { return tier; }, popupLayout, windowLayout);
    auto& window = overlays.getPresetWindow();

    const char* strips[] { "import_png", "select_png", "export_png", "delete_png", "cancel_png" };
    const juce::Rectangle<int> crop (Art::stripCropX, Art::stripCropY, Art::stripCropW, Art::stripCropH);

    for (int round = 0; round < 3; ++round)
    {
        overlays.loadPresetWindowArt();
        ASSERT_TRUE (overlays.isPresetWindowArtLoaded());

        const auto background = Art::decodeArtImageScaled (Art::makeArtSource ("presetwindowblank_png"), tier);
        EXPECT_TRUE (samePixels (window.backgroundSprite.image, background)) << "round " << round;
        EXPECT_EQ (window.backgroundSprite.bounds, juce::Rectangle<float> (15.0f, 135.0f, 1772.0f, 1034.0f));
        for (size_t i = 0; i < window.buttonHoverSprites.size(); ++i)
            EXPECT_TRUE (window.buttonHoverSprites[i].isLoaded()) << "glow " << i;
        for (size_t i = 0; i < std::size (strips); ++i)
            EXPECT_TRUE (samePixels (window.stripImages[i], art.loadCroppedArtImage (strips[i], crop, tier)))
                << strips[i] << ", round " << round;

        overlays.releasePresetWindowArt();
    }
}

namespace
{
// A lookup, called from any thread, that throws an allocation failure for
// the names it is told to, as a failing allocation would.
struct FailingLookup
{
    struct Shared
    {
        std::mutex lock;
        std::set<std::string> failing;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    EditorArt::SourceLookup get() const
    {
        return [shared = shared] (const char* name)
        {
            {
                const std::lock_guard<std::mutex> hold (shared->lock);
                if (shared->failing.count (name) != 0)
                    throw std::bad_alloc();
            }
            return Art::makeArtSource (name);
        };
    }

    void fail (std::set<std::string> names) const
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        shared->failing = std::move (names);
    }
};
} // namespace

// Out of memory for one glow (on this thread, while the strips decode on
// helpers) and for one strip (on whichever thread crops it): the host goes
// on, and only those two pieces are missing.
TEST (PresetWindowArtConcurrency, AnAllocationFailureOnAnyThreadLeavesOnlyThatPieceOut)
{
    Testing::TempHome home;
    LanternmothAudioProcessor processor;
    juce::Component owner;
    owner.setSize (600, 800);
    FailingLookup lookup;
    EditorArt art (lookup.get());
    LayoutStore popupLayout ("save-popup-layout.json", 300.0f, 162.0f);
    LayoutStore windowLayout ("preset-window-layout.json", 1800.0f, 1355.0f);
    DesktopBridge desktop;
    PresetOverlays overlays (
        processor.presetManager, desktop, owner, art, [] { return 0.35f; }, popupLayout, windowLayout);
    auto& window = overlays.getPresetWindow();

    lookup.fail ({ "pwrenamehover_png", "select_png" });
    overlays.loadPresetWindowArt();

    EXPECT_TRUE (window.backgroundSprite.isLoaded());
    for (size_t i = 0; i < window.buttonHoverSprites.size(); ++i)
        EXPECT_EQ (window.buttonHoverSprites[i].isLoaded(), i != 1) << "glow " << i;
    for (size_t i = 0; i < window.stripImages.size(); ++i)
        EXPECT_EQ (window.stripImages[i].isValid(), i != PresetWindow::selectStrip) << "strip " << i;
}

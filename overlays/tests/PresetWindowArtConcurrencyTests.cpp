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

// The editor's preset side over a stand-in editor, its art kit on that lookup.
struct Browser
{
    Browser() { owner.setSize (600, 800); }

    Testing::TempHome home;
    LanternmothAudioProcessor processor;
    juce::Component owner;
    FailingLookup lookup;
    EditorArt art { lookup.get() };
    LayoutStore popupLayout { "save-popup-layout.json", 300.0f, 162.0f };
    LayoutStore windowLayout { "preset-window-layout.json", 1800.0f, 1355.0f };
    DesktopBridge desktop;
    PresetOverlays overlays { processor.presetManager, desktop,     owner,       art,
                              [] { return 0.35f; },    popupLayout, windowLayout };
    PresetWindow& window = overlays.getPresetWindow();

    // Which pieces the browser holds: the panel, the six glows, the five strips.
    std::vector<bool> piecesHeld() const
    {
        std::vector<bool> held { window.backgroundSprite.isLoaded() };
        for (const auto& glow : window.buttonHoverSprites)
            held.push_back (glow.isLoaded());
        for (const auto& strip : window.stripImages)
            held.push_back (strip.isValid());
        return held;
    }
};

std::vector<bool> allBut (std::set<size_t> missing)
{
    std::vector<bool> held (12, true);
    for (const auto piece : missing)
        held[piece] = false;
    return held;
}
} // namespace

// Out of memory for one glow (on this thread, while the strips decode on
// helpers) and for one strip (on whichever thread crops it): the host goes
// on, and only those two pieces are missing.
TEST (PresetWindowArtConcurrency, AnAllocationFailureOnAnyThreadLeavesOnlyThatPieceOut)
{
    Browser browser;
    browser.lookup.fail ({ "pwrenamehover_png", "select_png" });
    browser.overlays.loadPresetWindowArt();
    EXPECT_EQ (browser.piecesHeld(), allBut ({ 2, 7 + PresetWindow::selectStrip }));
}

// A piece that failed is tried again at the next opening, not only once the
// art has been released after the window stayed hidden.
TEST (PresetWindowArtConcurrency, AFailedLoadIsTriedAgainAtTheNextOpening)
{
    const struct
    {
        const char* failing;
        size_t piece;
    } cases[] { { "presetwindowblank_png", 0 }, { "pwstartuphover_png", 5 }, { "export_png", 9 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.failing);
        Browser browser;
        browser.lookup.fail ({ c.failing });
        browser.overlays.openPresetWindow();
        ASSERT_EQ (browser.piecesHeld(), allBut ({ c.piece }));
        EXPECT_FALSE (browser.overlays.isPresetWindowArtLoaded());

        browser.window.setVisible (false);
        browser.overlays.timerStep();
        browser.lookup.fail ({});
        browser.overlays.openPresetWindow();
        EXPECT_EQ (browser.piecesHeld(), allBut ({}));
        EXPECT_TRUE (browser.overlays.isPresetWindowArtLoaded());

        // Held whole: the art goes once the window stays hidden, as usual.
        browser.window.setVisible (false);
        for (int i = 0; i < PresetOverlays::releaseTicks; ++i)
            browser.overlays.timerStep();
        EXPECT_EQ (browser.piecesHeld(), std::vector<bool> (12, false));
    }
}

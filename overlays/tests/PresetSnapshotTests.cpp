// Pictures of the preset browser (with a thousand imported presets) and of
// the save popup at the editor's three sizes, written to "snapshots" beside
// the test binary for a person to look at.
#include "overlays/PresetOverlays.h"
#include "overlays/tests/OverlayTestSupport.h"
#include "presets/tests/PresetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace Lanternmoth;
using namespace Lanternmoth::Testing;

// The folder sits beside the test binary and is created on each call if it is not already there.
juce::File snapshotFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("snapshots");
    folder.createDirectory();
    return folder;
}

void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = snapshotFolder().getChildFile (name + ".png");
    // juce::FileOutputStream appends to an existing file, so the old picture is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Opaque pixels inside an area: art, not the see-through backdrop.
int opaquePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // Every second pixel in each direction is sampled, so the count reaches about a quarter of the
    // area at most. The limits of area / 8 and area / 5 below thus need more than half and more
    // than 80% of the samples opaque.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            count += image.getPixelAt (x, y).getAlpha() == 255 ? 1 : 0;
    return count;
}

// The parameter is the editor width; the height is four thirds of it.
class PresetSnapshots : public ::testing::TestWithParam<int>
{
protected:
    PresetSnapshots()
    {
        const auto root = home.getConfigFolder().getChildFile ("Lanternmoth Audio/Lanternmoth");
        const auto pack = root.getChildFile ("Packs/Imported Kits");
        pack.createDirectory();
        // Four-digit names such as "Kit 0002" match the entries in favorites.txt and startup.txt.
        for (int i = 0; i < 1024; ++i)
            pack.getChildFile ("Kit " + juce::String (i).paddedLeft ('0', 4) + ".preset")
                .replaceWithText (validPresetText);
        root.getChildFile ("My Warm Kick.preset").replaceWithText (validPresetText);
        root.getChildFile ("favorites.txt").replaceWithText ("Kit 0002\nHard Hitter");
        root.getChildFile ("startup.txt").replaceWithText ("Kit 0001");

        // The processor is made after the files are written, since the test expects its preset
        // list to include them.
        processor = std::make_unique<LanternmothAudioProcessor>();
        const int width = GetParam();
        host.setSize (width, width * 4 / 3);
        // The art tier comes from the editor width at scale 1.0.
        overlays = std::make_unique<PresetOverlays> (
            processor->presetManager, desktop, host, art, [width] { return EditorArt::computeArtTier (width, 1.0f); },
            popupLayout, windowLayout);
        overlays->addOverlaysTo (overlayList);
        host.resized();
    }

    juce::Image shoot() { return host.createComponentSnapshot (host.getLocalBounds()); }

    TempHome home;
    OverlayHost host;
    EditorArt art;
    LayoutStore popupLayout { "save-popup-layout.json", 300.0f, 162.0f };
    LayoutStore windowLayout { "preset-window-layout.json", 1800.0f, 1355.0f };
    DesktopBridge desktop;
    std::unique_ptr<LanternmothAudioProcessor> processor;
    std::unique_ptr<PresetOverlays> overlays;
    std::vector<juce::Component*> overlayList;
};
} // namespace

TEST_P (PresetSnapshots, BrowserAndPopup)
{
    const auto size = juce::String (GetParam());
    auto& manager = processor->presetManager;
    auto& window = overlays->getPresetWindow();
    // The 1024 imported kits, the one preset at the root, and 51 more.
    ASSERT_EQ (manager.getPresetList().size(), 51u + 1024u + 1u);

    ASSERT_TRUE (manager.loadPresetAt ((int) manager.getPresetList().size() - 3));
    overlays->openPresetWindow();
    // The pointer rests on the third visible row, and one timer step lets the browser show that
    // hover before the shot.
    host.moveTo (window.getPresetRows().getRowRects (window.getPresetFrame())[2].getCentre().toFloat());
    window.runTimerStep();
    auto image = shoot();
    writePng (image, "browser-" + size);
    EXPECT_EQ (window.getGroupNamesShown()[window.getSelectedGroup()], "Imported Kits");
    EXPECT_GT (opaquePixels (image, window.getPanelBounds()),
               window.getPanelBounds().getWidth() * window.getPanelBounds().getHeight() / 8)
        << "the panel art";

    // Clicking a strip button, then two rows, then hovering another strip button, gives a picture
    // with a selection and a hover.
    host.click (window.getStripBoxBounds (1).getCentre().toFloat());
    const auto rows = window.getPresetRows().getRowRects (window.getPresetFrame());
    host.click (rows[1].getCentre().toFloat());
    host.click (rows[3].getCentre().toFloat());
    host.moveTo (window.getStripBoxBounds (0).getCentre().toFloat());
    writePng (shoot(), "browser-selection-" + size);

    // The browser is hidden so the popup is pictured on its own.
    window.setVisible (false);
    overlays->showSavePresetPopup();
    overlays->getSavePopup().getNameEditor().setText ("Hard Hitter", true);
    deliverPostedMessages();
    image = shoot();
    writePng (image, "popup-save-taken-" + size);
    const auto card = overlays->getSavePopup().getCardBounds();
    EXPECT_GT (opaquePixels (image, card), card.getWidth() * card.getHeight() / 5) << "the card art";

    // The rename popup opens for the last preset in the list.
    overlays->showRenamePresetPopup ((int) manager.getPresetList().size() - 1);
    writePng (shoot(), "popup-rename-" + size);
}

INSTANTIATE_TEST_SUITE_P (EditorSizes, PresetSnapshots, ::testing::Values (360, 600, 1200));

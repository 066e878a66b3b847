// Every overlay of the real editor in a letterboxed editor: a host that sets a
// size that is not 3:4 gets the picture centred on black, and each overlay
// lies on the picture, whenever it is shown and after every resize.

#include "editor/tests/EditorHarness.h"
#include "overlays/tests/OverlayTestSupport.h"
#include "overlays/PresetSavePopup.h"
#include "overlays/PresetWindow.h"
#include "overlays/SettingsOverlays.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using namespace Lanternmoth;
using Testing::EditorHarness;

using Testing::findDirectChild;

// A size a host sets without asking, the picture it gives, the GUI Scale
// entry of that picture, and points in its black margins.
struct Letterbox
{
    int width, height;
    juce::Rectangle<int> picture;
    int percent;
    std::vector<juce::Point<float>> margins;
};
} // namespace

TEST (EditorOverlayPlacement, EveryOverlayLiesOnTheLetterboxedPictureAndAClickInAMarginReachesNothing)
{
    const Letterbox sizes[] { { 900, 840, { 135, 0, 630, 840 }, 100, { { 60.0f, 420.0f }, { 840.0f, 300.0f } } },
                              { 780, 1120, { 0, 40, 780, 1040 }, 125, { { 390.0f, 20.0f }, { 390.0f, 1100.0f } } } };

    EditorHarness harness (600);
    auto& editor = *harness.editor;
    auto& settings = editor.getSettingsOverlays();
    auto& settingsWindow = settings.getSettingsWindow();
    auto& updatePrompt = settings.getUpdatePrompt();
    auto* browser = findDirectChild<PresetWindow> (editor);
    auto* popup = findDirectChild<PresetSavePopup> (editor);
    ASSERT_NE (browser, nullptr);
    ASSERT_NE (popup, nullptr);

    struct Overlay
    {
        const char* name;
        juce::Component* window;
        std::function<void()> show;
    };
    const Overlay overlays[] {
        { "preset browser", browser, [&] { editor.onPresetName(); } },
        { "save popup", popup, [&] { editor.onSavePreset(); } },
        { "settings", &settingsWindow, [&] { editor.onSettings(); } },
        // Without a backend no check's answer reaches the editor's prompt; it
        // is shown as the timer shows it (the check's way in is pinned with
        // the settings overlays' own tests).
        { "update prompt", &updatePrompt,
          [&]
          {
              updatePrompt.setVisible (true);
              updatePrompt.toFront (true);
          } },
        { "crash prompt", &settings.getCrashPrompt(), [&] { settings.showDiagnosticsReport(); } },
    };

    for (size_t i = 0; i < std::size (sizes); ++i)
    {
        const auto& size = sizes[i];
        const auto& next = sizes[(i + 1) % std::size (sizes)];
        for (const auto& overlay : overlays)
        {
            SCOPED_TRACE (juce::String (overlay.name) + " at " + juce::String (size.width) + " x "
                          + juce::String (size.height));
            // No message loop runs here, so the editor's ask for a 3:4 size
            // is never answered: it stays letterboxed.
            editor.setSize (size.width, size.height);
            ASSERT_EQ (editor.getCanvas().getPicture(), size.picture);

            overlay.show();
            ASSERT_TRUE (overlay.window->isVisible());
            EXPECT_EQ (overlay.window->getBounds(), size.picture) << "as shown";
            if (overlay.window == &settingsWindow)
            {
                EXPECT_EQ (settingsWindow.getState().guiScalePercent, size.percent);
            }

            for (const auto margin : size.margins)
            {
                EXPECT_EQ (editor.getComponentAt (margin.toInt()), &editor) << margin.toString();
                harness.click (margin);
                EXPECT_TRUE (overlay.window->isVisible()) << "closed by a click at " << margin.toString();
            }

            // The host's next size: the overlay follows the new picture.
            editor.setSize (next.width, next.height);
            EXPECT_EQ (overlay.window->getBounds(), next.picture) << "after a resize";
            if (overlay.window == &settingsWindow)
            {
                for (int tick = 0; tick < SettingsOverlays::settingsRefreshTicks; ++tick)
                    editor.runTimerStep();
                EXPECT_EQ (settingsWindow.getState().guiScalePercent, next.percent);
            }
            overlay.window->setVisible (false);
        }
    }
}

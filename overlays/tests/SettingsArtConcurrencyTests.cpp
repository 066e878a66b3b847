// The settings art is decoded on several threads at once, all of them going
// through the framework's image cache; opening, releasing and reopening must
// leave every image whole.

#include "overlays/SettingsOverlays.h"
#include "services/ActivityLog.h"

#include <gtest/gtest.h>

TEST (SettingsArtConcurrency, OpeningReleasingAndReopeningDecodesEveryImageWhole)
{
    using namespace Lanternmoth;
    Diagnostics::ActivityLog log { juce::File() };
    juce::Component editor;
    editor.setSize (600, 800);
    DesktopBridge desktop;

    SettingsOverlays::EditorHooks hooks;
    hooks.currentArtTier = [] { return 0.35f; };
    SettingsOverlays::Services services;
    services.log = &log;
    SettingsOverlays overlays (editor, desktop, hooks, services);

    for (int round = 0; round < 3; ++round)
    {
        overlays.showSettings();
        const auto& window = overlays.getSettingsWindow();
        ASSERT_TRUE (window.hasBackgroundArt() && window.hasGeneralArt());

        juce::Image image (juce::Image::ARGB, 600, 800, true);
        juce::Graphics g (image);
        overlays.getSettingsWindow().paintEntireComponent (g, false);
        // The card's art is opaque at its centre.
        EXPECT_EQ (image.getPixelAt (300, 400).getAlpha(), 255);

        overlays.getSettingsWindow().setVisible (false);
        overlays.releaseSettingsArt();
        juce::ImageCache::releaseUnusedImages();
    }
}

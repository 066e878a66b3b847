#pragma once

// The art of a popup card (the settings card's background and its close
// cross) and the small drawing kit the save popup and the crash-report prompt
// share: panel chrome with a title tab, the close cross, the framed button.

#include "editor/Sprite.h"

namespace Lanternmoth::Art
{
struct PopupArt
{
    Sprite background; // settings_bg_png on its 1800 x 1355 canvas
    Sprite close;      // closebutton_png
};

// Sections of the background's canvas the kit draws from.
namespace PopupSections
{
inline const juce::Rectangle<int> header { 0, 0, 1800, 137 };
inline const juce::Rectangle<int> body { 0, 137, 1800, 1178 };
inline const juce::Rectangle<int> footer { 0, 1315, 1800, 40 };
inline const juce::Rectangle<int> buttonTexture { 160, 300, 1480, 550 };
} // namespace PopupSections

void drawPopupChrome (const PopupArt& art, juce::Graphics& g, juce::Rectangle<float> card, const juce::String& title,
                      const juce::Font& titleFont);

void drawPopupCloseButton (const PopupArt& art, juce::Graphics& g, juce::Rectangle<float> card, bool hovered,
                           bool pressed);

void drawPopupButton (const PopupArt& art, juce::Graphics& g, juce::Rectangle<float> area, bool primary,
                      bool highlighted, bool pressed, bool enabled, bool focused);

// Frame thickness of a framed button of the given height: 4.5 % of it,
// between 1 and 3 pixels.
float framedButtonThickness (float height);

// Where the close cross is drawn on a card, at its current size.
juce::Rectangle<float> popupCloseSquare (juce::Rectangle<float> card, bool hovered, bool pressed);
} // namespace Lanternmoth::Art

#pragma once

// The settings window's drawing functions for everything that is not art:
// its palette, the display font, one-line text fitted into a rectangle, the
// gradient pill with its highlight line, the pill buttons and a vertical
// stack of rows. Stateless; message thread, inside paint.

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

namespace Lanternmoth::SettingsDrawingKit
{
namespace Colours
{
inline constexpr juce::uint32 backdrop = 0x96000000;
inline constexpr juce::uint32 cream = 0xfff5e6c8;      // drawn card face, text on red
inline constexpr juce::uint32 ink = 0xff23120a;        // text on light fills
inline constexpr juce::uint32 line = 0xff3d2614;       // outlines, secondary text
inline constexpr juce::uint32 amber = 0xfff5b832;      // hovered idle buttons, focus ring
inline constexpr juce::uint32 paper = 0xfffcf3da;      // idle button face
inline constexpr juce::uint32 red = 0xffaa2818;        // primary and selected fills, links
inline constexpr juce::uint32 redHovered = 0xffbc574a; // red through hoverLighten (0.78125)
inline constexpr juce::uint32 tan = 0xffe8d4a8;        // the other drawn tabs
} // namespace Colours

// The display font at height 24: the typeface when there is one, else the
// framework's default typeface in bold.
juce::Font makeFont (juce::Typeface::Ptr typeface);

// The base font at heightFraction of the area's height (at most maxHeight),
// smaller when the text would not fit the width on one line; never below 7.
juce::Font fitFont (const juce::String& text, juce::Rectangle<int> area, float heightFraction, float maxHeight,
                    const juce::Font& base);

// One line, fitted; nothing at all (not even a colour change) for an empty
// text or area.
void drawFittedLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, float heightFraction,
                      const juce::Font& base, juce::Colour colour, juce::Justification justification, float maxHeight);

// The one-line width of the text, trailing spaces included; 0 when empty.
float textWidth (const juce::Font& font, const juce::String& text);

void drawPill (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill, float outlineThickness,
               float highlightStrength);

void drawTextButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool primary, bool hovered,
                     bool pressed, const juce::Font& base);

void drawScaleButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool selected,
                      bool hovered, const juce::Font& base);

// The drop shadow of a rounded rectangle, as juce::DropShadow draws it for
// that path. The blurred image is kept for the last few shapes, so a repaint
// of the same button or card blurs nothing.
void drawRoundedRectangleShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour colour,
                                 int radius, juce::Point<int> offset);

// Rows of the given height fractions with gaps between them, centred
// vertically as a block that never starts above the area.
std::vector<juce::Rectangle<int>> stackRows (juce::Rectangle<int> area, std::initializer_list<float> fractions,
                                             float gapFraction);

// Each colour channel c becomes trunc(255 - (255 - c) x factor); alpha stays.
juce::Colour hoverLighten (juce::Colour colour, float factor);
} // namespace Lanternmoth::SettingsDrawingKit

#pragma once

// The settings window's drawing functions for everything that is not art:
// the display font, one-line text fitted into a rectangle, the gradient pill
// with its highlight line, the pill buttons and a vertical stack of rows, in
// the colours of editor/Palette.h. Stateless; message thread, inside paint.

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

namespace Lanternmoth::SettingsDrawingKit
{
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

#pragma once

// The drawing kit of the art generator: palette, fonts, layers in design
// units, blur, grain and the recurring hardware pieces (plates, screws, knob
// scales, lamps, keys, title badges). Everything is deterministic: noise comes
// from fixed seeds, never from the clock.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace Lanternmoth::ArtGen
{
namespace Palette
{
inline const juce::Colour ink { 0xff23120a };
inline const juce::Colour umber { 0xff3d2614 };
inline const juce::Colour amber { 0xfff5b832 };
inline const juce::Colour red { 0xffaa2818 };
inline const juce::Colour cream { 0xfff5e6c8 };
inline const juce::Colour paper { 0xfffcf3da };
inline const juce::Colour band { 0xffe8d4a8 };
inline const juce::Colour walnut { 0xff2e1a0e };
inline const juce::Colour brass { 0xffc9a25a };
inline const juce::Colour glass { 0xff140a05 };
} // namespace Palette

// The display face when it was found, else the framework's default bold face.
void setDisplayTypeface (juce::Typeface::Ptr typeface);
bool hasDisplayTypeface();
juce::Font displayFont (float height);
juce::Font plainFont (float height, bool bold);

// An image that covers `bounds` of a design canvas at one pixel per unit;
// graphics made by makeGraphics draw in canvas coordinates.
struct Layer
{
    Layer (juce::Rectangle<float> canvasBounds);
    Layer (int width, int height);

    std::unique_ptr<juce::Graphics> makeGraphics() const;

    juce::Image image;
    juce::Rectangle<float> bounds;
};

// A plain ARGB image, cleared.
juce::Image blankImage (int width, int height);

// A lightness of 0 draws everything as unlit as it gets, 1 fully lit.
juce::Colour lit (juce::Colour onColour, juce::Colour offColour, bool isLit);

// Separable box blur (three passes approximate a Gaussian) of a whole image.
void blur (juce::Image& image, int radius);

// Draws `shape` (filled with white) blurred and tinted with `colour` under or
// over the current content: a glow or a soft shadow.
void drawBlurredPath (juce::Graphics& g, const Layer& layer, const juce::Path& shape, juce::Colour colour, int radius,
                      juce::Point<float> offset = {});

// Grain: a small brightness jitter on the non-transparent pixels of an area.
void addGrain (juce::Image& image, juce::Rectangle<int> area, float amount, uint32_t seed);

// A framed plate: a rounded outline with a soft drop shadow, filled with the
// rim, then the face inset by `rimWidth` with a vertical gradient and grain.
// Returns the face.
struct FramedPlate
{
    float radius, rimWidth, faceRadius;
    juce::FillType rim;
    juce::Colour faceTop, faceBottom;
    float shadowAlpha;
    int shadowRadius;
    float grain;
    uint32_t grainSeed;
};
juce::Rectangle<float> drawFramedPlate (juce::Graphics& g, Layer& layer, juce::Rectangle<float> area,
                                        const FramedPlate& plate);

// Makes every pixel outside `keep` fully transparent.
void clearOutside (juce::Image& image, juce::Rectangle<int> keep);

// Smooth value noise in 0..1 and its fractal sum.
float valueNoise (float x, float y, uint32_t seed);
float fractalNoise (float x, float y, int octaves, uint32_t seed);

// Text: one line fitted into `area` (shrunk when too wide), optionally with
// extra letter spacing.
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Font font,
               juce::Colour colour, juce::Justification justification = juce::Justification::centred,
               float tracking = 0.04f);
juce::Path textPath (const juce::String& text, juce::Rectangle<float> area, juce::Font font,
                     juce::Justification justification = juce::Justification::centred, float tracking = 0.04f);

// Printed legend: ink text with a faint highlight under it, as silk-screened
// on enamel.
void drawLegend (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                 juce::Colour colour, juce::Justification justification = juce::Justification::centred);

// The hardware pieces.
void drawPlate (juce::Graphics& g, const Layer& layer, juce::Rectangle<float> area, float corner, bool isLit,
                uint32_t seed);
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);
void drawKnobScale (juce::Graphics& g, juce::Rectangle<float> knob, bool isLit, bool bipolar);
void drawKnob (juce::Graphics& g, juce::Rectangle<float> knob, const juce::String& name, bool isLit,
               bool bipolar = false, bool labelAbove = false);
void drawLampSocket (juce::Graphics& g, juce::Rectangle<float> lamp, bool isLit);
void drawKey (juce::Graphics& g, juce::Rectangle<float> key, const juce::String& legend, bool isLit, bool pressedGlow);
void drawTitleBadge (juce::Graphics& g, const Layer& layer, juce::Rectangle<float> area, const juce::String& title,
                     bool isLit);
void drawInsetGroove (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill);

// The moth emblem in a square, and the whole word mark ("LANTERNMOTH" and
// "DRUM BUS") in a box of the logo's proportions.
void drawMothEmblem (juce::Graphics& g, const Layer& layer, juce::Rectangle<float> square, bool glowing);
void drawWordMark (juce::Graphics& g, const Layer& layer, juce::Rectangle<float> area, bool onDark);

// Multiplies the colour channels of an area, keeping alpha (for dimming).
void dim (juce::Image& image, float red, float green, float blue);
} // namespace Lanternmoth::ArtGen

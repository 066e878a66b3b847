/*
 * Draws the settings window's non-art pieces from a few shared helpers. fitFont measures the text
 * once at height 100 and scales the font to the width, and drawFittedLabel paints with it.
 * drawPill paints the gradient body, highlight line and umber outline that both button kinds use.
 * drawRoundedRectangleShadow keeps up to 16 blurred images in a function-static cache, so repeated
 * paints reuse them; that cache is the only state here.
 */
#include "overlays/SettingsDrawingKit.h"

#include "editor/ArtSource.h"
#include "editor/Palette.h"

#include <cmath>

namespace Lanternmoth::SettingsDrawingKit
{
namespace
{
constexpr float fontHeight = 24.0f;
constexpr float measureHeight = 100.0f;
constexpr float smallestFont = 7.0f;

// Truncates, then clamps to 0..255, so a mapped channel that leaves the range (e.g. 270 or -3)
// comes back as 255 or 0.
juce::uint8 channel (float value) { return (juce::uint8) juce::jlimit (0, 255, (int) value); }

juce::Colour mapChannels (juce::Colour colour, float (*map) (float))
{
    return juce::Colour (channel (map ((float) colour.getRed())), channel (map ((float) colour.getGreen())),
                         channel (map ((float) colour.getBlue())), colour.getAlpha());
}

// 0 and below give a transparent line and 1 and above an opaque one; 0.22 becomes round (56.1) =
// 56.
juce::uint8 highlightAlpha (float strength)
{
    if (strength <= 0.0f)
        return 0;
    if (strength >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (strength * 255.0f);
}

// Shadows recently drawn, by shape (size, corner, position within a pixel),
// colour, radius and offset. Message thread only.
struct ShadowEntry
{
    float width = 0, height = 0, corner = 0, fractionX = 0, fractionY = 0;
    juce::uint32 colour = 0;
    int radius = 0;
    juce::Point<int> offset;
    juce::Rectangle<int> area; // where the image goes, relative to the shape's whole-pixel origin
    juce::Image image;

    // Compares every key field exactly, floats included, but not area or image, which are derived
    // from the key; a shape moved by any fraction of a pixel is a different entry.
    bool matches (const ShadowEntry& other) const noexcept
    {
        return width == other.width && height == other.height && corner == other.corner && fractionX == other.fractionX
               && fractionY == other.fractionY && colour == other.colour && radius == other.radius
               && offset == other.offset;
    }
};

// Cache size; once it is full, slots are overwritten in turn from slot 0.
constexpr size_t maxShadows = 16;

float lineWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // Whitespace is included in the box (the true argument), so trailing spaces count toward the
    // width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace

void drawRoundedRectangleShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour colour,
                                 int radius, juce::Point<int> offset)
{
    // Function-static and without locking: shared by every caller, so only the message thread may
    // call this.
    static std::vector<ShadowEntry> shadows;
    static size_t nextSlot = 0;

    // Only the fractional part of the position goes into the key; the whole-pixel origin is added
    // at draw time, so the same shape at another whole-pixel place reuses the image.
    const float originX = std::floor (area.getX()), originY = std::floor (area.getY());
    ShadowEntry wanted;
    wanted.width = area.getWidth();
    wanted.height = area.getHeight();
    wanted.corner = corner;
    wanted.fractionX = area.getX() - originX;
    wanted.fractionY = area.getY() - originY;
    wanted.colour = colour.getARGB();
    wanted.radius = radius;
    wanted.offset = offset;

    const ShadowEntry* found = nullptr;
    // Linear search over at most 16 entries; if several matched, the last one wins.
    for (const auto& entry : shadows)
        if (entry.matches (wanted))
            found = &entry;

    if (found == nullptr)
    {
        // The shape at its position within a pixel, drawn and blurred once.
        juce::Path shape;
        shape.addRoundedRectangle (wanted.fractionX, wanted.fractionY, wanted.width, wanted.height, corner);
        // The image covers the shape's pixel bounds, moved by the offset and grown by radius + 1
        // on each side so the blur is not clipped; e.g. a 100 x 30 shape at fraction 0, radius 4,
        // offset (0, 2) gives x -5, y -3, 110 x 40.
        wanted.area = (shape.getBounds().getSmallestIntegerContainer() + offset).expanded (radius + 1);
        // A tiny area or no blur radius draws nothing and caches nothing.
        if (wanted.area.getWidth() <= 2 || wanted.area.getHeight() <= 2 || radius <= 0)
            return;

        wanted.image = juce::Image (juce::Image::ARGB, wanted.area.getWidth(), wanted.area.getHeight(), true);
        {
            juce::Graphics shadowGraphics (wanted.image);
            // Moves drawing so that the area's top-left lands on the image's origin.
            shadowGraphics.addTransform (
                juce::AffineTransform::translation ((float) -wanted.area.getX(), (float) -wanted.area.getY()));
            juce::DropShadow (colour, radius, offset).drawForPath (shadowGraphics, shape);
        }

        if (shadows.size() < maxShadows)
        {
            shadows.push_back (std::move (wanted));
            found = &shadows.back();
        }
        else
        {
            auto& slot = shadows[nextSlot];
            // nextSlot advances only on replacement, so after the first 16 inserts the oldest
            // entry is the one replaced.
            nextSlot = (nextSlot + 1) % maxShadows;
            slot = std::move (wanted);
            found = &slot;
        }
    }

    // Full opacity, so an opacity left on the context does not fade the shadow image.
    g.setOpacity (1.0f);
    // The cached area is relative to the whole-pixel origin, so adding floor (x) and floor (y)
    // puts it back in place.
    g.drawImageAt (found->image, (int) originX + found->area.getX(), (int) originY + found->area.getY());
}

juce::Font makeFont (juce::Typeface::Ptr typeface) { return Art::makeDisplayFont (typeface, fontHeight); }

juce::Font fitFont (const juce::String& text, juce::Rectangle<int> area, float heightFraction, float maxHeight,
                    const juce::Font& base)
{
    float h = juce::jmin ((float) area.getHeight() * heightFraction, maxHeight);

    if (text.isNotEmpty() && area.getWidth() > 0 && area.getHeight() > 0)
    {
        // Width grows linearly with height, so one measurement at 100 gives the height that fits:
        // a 200-wide area and text 400 wide at 100 allow 200 x 100 / 400 = 50.
        const float measured = lineWidth (base.withHeight (measureHeight), text);
        if (measured > 0.0f && (float) area.getWidth() * measureHeight / measured < h)
            h = (float) area.getWidth() * measureHeight / measured;
    }

    // The floor of 7 applies after the fit, so very long text keeps height 7 even when it is then
    // wider than the area.
    return base.withHeight (juce::jmax (h, smallestFont));
}

void drawFittedLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, float heightFraction,
                      const juce::Font& base, juce::Colour colour, juce::Justification justification, float maxHeight)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0 || text.isEmpty())
        return;

    g.setColour (colour);
    g.setFont (fitFont (text, area, heightFraction, maxHeight, base));
    // No ellipsis: fitFont has already shrunk the text to the width.
    g.drawText (text, area.toFloat(), justification, false);
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return text.isEmpty() ? 0.0f : lineWidth (font, text);
}

juce::Colour hoverLighten (juce::Colour colour, float factor)
{
    // Moves each channel toward 255: with factor 0.5, 100 becomes 255 - 155 x 0.5 = 177.5, stored
    // as 177.
    auto lighten = [factor] (int c) { return channel (255.0f - (255.0f - (float) c) * factor); };
    return juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()),
                         colour.getAlpha());
}

void drawPill (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill, float outlineThickness,
               float highlightStrength)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // The top colour lightens by the hoverLighten formula with factor 0.909 (100 becomes 114) and
    // the bottom darkens to about 89% (100 becomes 89); the gradient runs from top to bottom.
    const auto top = mapChannels (fill, [] (float c) { return 255.0f - (255.0f - c) * 0.9090909f; });
    const auto bottom = mapChannels (fill, [] (float c) { return c * 0.89285713f; });
    g.setGradientFill (juce::ColourGradient (top, x, y, bottom, x, y + h, false));
    g.fillRoundedRectangle (area, corner);

    g.setColour (juce::Colours::white.withAlpha (highlightAlpha (highlightStrength)));
    // The highlight lies 18% down the pill, inset by 0.6 of the corner at each end, and is at
    // least 1 pixel thick.
    g.drawLine (x + 0.6f * corner, y + 0.18f * h, x + w - 0.6f * corner, y + 0.18f * h, juce::jmax (1.0f, 0.05f * h));

    g.setColour (juce::Colour (Palette::umber));
    g.drawRoundedRectangle (area, corner, outlineThickness);
}

void drawTextButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool primary, bool hovered,
                     bool pressed, const juce::Font& base)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (w <= 0 || h <= 0)
        return;

    const float hf = (float) h;
    // A pressed button sinks by 3% of its height and gets a tighter, fainter shadow; the label
    // moves down by the same amount.
    const float dy = pressed ? 0.03f * hf : 0.0f;
    const juce::Rectangle<float> face ((float) x, (float) y + dy, (float) w, hf);

    if (pressed)
        drawRoundedRectangleShadow (g, face, 0.3f * hf, juce::Colours::black.withAlpha ((juce::uint8) 38),
                                    juce::jmax (3, (int) (0.06f * hf)), { 0, (int) juce::jmax (2.0f, 0.02f * hf) });
    else
        drawRoundedRectangleShadow (g, face, 0.3f * hf, juce::Colours::black.withAlpha ((juce::uint8) 82),
                                    juce::jmax (3, (int) (0.16f * hf)), { 0, (int) juce::jmax (2.0f, 0.08f * hf) });

    const juce::uint32 fill = hovered ? (primary ? Palette::redHovered : Palette::amber)
                                      : (primary ? Palette::red : Palette::paper);
    drawPill (g, face, 0.3f * hf, juce::Colour (fill), juce::jmax (2.0f, 0.075f * hf), primary ? 0.22f : 0.55f);

    // The label is inset by the corner radius so it keeps off the rounded ends; e.g. h 40 gives d
    // 12, so a 200-wide button has a 176-wide label.
    const int d = (int) (0.3f * hf);
    drawFittedLabel (g, { x + d, y + (int) dy, juce::jmax (0, w - 2 * d), h }, text, 0.46f, base,
                     juce::Colour (primary ? Palette::cream : Palette::ink), juce::Justification::centred, 80.0f);
}

void drawScaleButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool selected,
                      bool hovered, const juce::Font& base)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float hf = (float) h;

    const juce::uint32 fill = hovered ? (selected ? Palette::redHovered : Palette::amber)
                                      : (selected ? Palette::red : Palette::paper);
    // Scale buttons are fully rounded, with the corner at half the height, and draw no shadow.
    drawPill (g, area.toFloat(), 0.5f * hf, juce::Colour (fill), juce::jmax (1.5f, 0.08f * hf),
              selected ? 0.18f : 0.5f);

    // The inset here is 10% of the width rather than the corner radius.
    const int d = (int) (0.1f * (float) w);
    drawFittedLabel (g, { x + d, y, juce::jmax (0, w - 2 * d), juce::jmax (0, h) }, text, 0.5f, base,
                     juce::Colour (selected ? Palette::cream : Palette::ink), juce::Justification::centred, 80.0f);
}

std::vector<juce::Rectangle<int>> stackRows (juce::Rectangle<int> area, std::initializer_list<float> fractions,
                                             float gapFraction)
{
    std::vector<juce::Rectangle<int>> rows;
    if (fractions.size() == 0)
        return rows;

    const int h = area.getHeight();
    // Each row and the gap are rounded separately, so the block's total can differ from the
    // fractions' sum by a pixel or so.
    const int gap = juce::roundToInt ((float) h * gapFraction);
    std::vector<int> heights;
    int total = (int) (fractions.size() - 1) * gap;
    for (const auto fraction : fractions)
    {
        heights.push_back (juce::roundToInt ((float) h * fraction));
        total += heights.back();
    }

    // The block is centred; when it is taller than the area the offset is clamped to 0, so it
    // starts at the top and runs past the bottom. E.g. h 100, fractions {0.3, 0.3}, gap 0.1:
    // heights 30 and 30, gap 10, total 70, first row at y + 15.
    int top = area.getY() + juce::jmax (0, (h - total) / 2);
    for (const auto rowHeight : heights)
    {
        rows.emplace_back (area.getX(), top, area.getWidth(), rowHeight);
        top += rowHeight + gap;
    }
    return rows;
}
} // namespace Lanternmoth::SettingsDrawingKit

/*
 * Procedural drawing helpers that render a warm, lamp-lit instrument-panel look (plates, screws,
 * knob scales, lamps, keys, badges, an emblem and a word mark) into JUCE images. A `Layer` pairs
 * an image with the canvas rectangle it covers, and its `makeGraphics` lets callers draw in canvas
 * coordinates. Pixel-level helpers (`blur`, `addGrain`, `dim`, `clearOutside`) then edit that
 * image's memory directly. Soft shadows and glows all go through `drawBlurredPath`, which blurs a
 * white mask and tints it. All text is turned into paths by `textPath`, so it can be scaled to
 * fit, glowed and outlined like any shape. The display typeface is one shared slot that
 * `setDisplayTypeface` fills and `displayFont` reads, so it must be set before drawing if the
 * fallback bold font is not wanted.
 */
#include "resources/generator/ArtKit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Lanternmoth::ArtGen
{
namespace
{
// Returns a reference to one function-local static, so the setter, the query and `displayFont` all
// share the same typeface for the whole program.
juce::Typeface::Ptr& displayTypefaceSlot()
{
    static juce::Typeface::Ptr typeface;
    return typeface;
}

// Deterministic integer hash of a lattice point and a seed. Equal inputs always give equal
// outputs, which keeps grain and noise repeatable from run to run for the same seed.
uint32_t hash3 (uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = seed * 0x9e3779b1u;
    h ^= x * 0x85ebca6bu;
    h = (h << 13) | (h >> 19);
    h ^= y * 0xc2b2ae35u;
    h *= 0x27d4eb2fu;
    h ^= h >> 15;
    h *= 0x165667b1u;
    h ^= h >> 13;
    return h;
}

// Smoothstep, 3t² − 2t³. It maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so
// interpolated noise has no visible creases at lattice lines.
float smooth (float t) { return t * t * (3.0f - 2.0f * t); }

// One box-blur pass over one line of premultiplied pixels, in place.
void boxLine (uint8_t* line, int count, int stride, int radius, std::vector<int>& scratch)
{
    // The running sum always covers 2·radius+1 samples. Indices past either end are clamped, so
    // edge pixels are counted repeatedly rather than treated as transparent.
    const int window = 2 * radius + 1;
    // Results go to `scratch` rather than straight back into `line`, because later window sums
    // still need the unblurred neighbours. `assign` resizes and zeroes the shared buffer, so one
    // vector serves lines of any length.
    scratch.assign ((size_t) count * 4, 0);

    for (int c = 0; c < 4; ++c)
    {
        int sum = 0;
        // Primes the window for pixel 0. With radius 1 the sum is line[0] + line[0] + line[1],
        // because index −1 clamps to 0.
        for (int i = -radius; i <= radius; ++i)
            sum += line[juce::jlimit (0, count - 1, i) * stride + c];

        for (int i = 0; i < count; ++i)
        {
            // Integer division truncates, so each pass can only lose brightness by a fraction of a
            // unit, never gain it.
            scratch[(size_t) (i * 4 + c)] = sum / window;
            // Slides the window one step by adding the sample entering on the right and removing
            // the one leaving on the left, so each pixel costs constant work whatever the radius.
            // `count` must be at least 1 for the clamp range to be valid.
            const int addIndex = juce::jlimit (0, count - 1, i + radius + 1);
            const int removeIndex = juce::jlimit (0, count - 1, i - radius);
            sum += line[addIndex * stride + c] - line[removeIndex * stride + c];
        }
    }

    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            line[i * stride + c] = (uint8_t) scratch[(size_t) (i * 4 + c)];
}
} // namespace

void setDisplayTypeface (juce::Typeface::Ptr typeface) { displayTypefaceSlot() = std::move (typeface); }

bool hasDisplayTypeface() { return displayTypefaceSlot() != nullptr; }

juce::Font displayFont (float height)
{
    if (auto typeface = displayTypefaceSlot())
        return juce::Font (typeface).withHeight (height);

    return juce::Font (height * 0.86f, juce::Font::bold);
}

juce::Font plainFont (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

Layer::Layer (juce::Rectangle<float> canvasBounds)
    : image (blankImage (juce::roundToInt (canvasBounds.getWidth()), juce::roundToInt (canvasBounds.getHeight())))
    , bounds (canvasBounds)
{
}

Layer::Layer (int width, int height)
    : image (blankImage (width, height))
    , bounds (0.0f, 0.0f, (float) width, (float) height)
{
}

std::unique_ptr<juce::Graphics> Layer::makeGraphics() const
{
    auto g = std::make_unique<juce::Graphics> (image);
    g->addTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()));
    g->setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    return g;
}

juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true,
                        juce::SoftwareImageType());
}

juce::Colour lit (juce::Colour onColour, juce::Colour offColour, bool isLit) { return isLit ? onColour : offColour; }

void blur (juce::Image& image, int radius)
{
    // A radius of zero or below leaves the image untouched.
    if (radius < 1)
        return;

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    std::vector<int> scratch;
    const int w = data.width, h = data.height;

    // Three successive box passes in each direction approximate a Gaussian blur. The total spread
    // is about three times `radius`.
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < h; ++y)
            boxLine (data.getLinePointer (y), w, data.pixelStride, radius, scratch);

        // Image columns are not contiguous in memory, so each column is copied into a packed
        // 4-byte-per-pixel buffer, blurred with stride 4, and copied back.
        std::vector<uint8_t> column ((size_t) h * 4);
        for (int x = 0; x < w; ++x)
        {
            for (int y = 0; y < h; ++y)
                std::copy_n (data.getPixelPointer (x, y), 4, column.data() + (size_t) y * 4);

            boxLine (column.data(), h, 4, radius, scratch);

            for (int y = 0; y < h; ++y)
                std::copy_n (column.data() + (size_t) y * 4, 4, data.getPixelPointer (x, y));
        }
    }
}

void drawBlurredPath (juce::Graphics& g, const Layer& layer, const juce::Path& shape, juce::Colour colour, int radius,
                      juce::Point<float> offset)
{
    // The layer is not read. The blurred image is drawn through `g`, in whatever coordinates `g`
    // uses.
    juce::ignoreUnused (layer);
    // The margin of 3·radius + 2 matches the reach of the three box passes, so the blur does not
    // clip at the temp image's edge. For radius 7 that is 23 pixels on every side.
    const auto area = shape.getBounds()
                          .translated (offset.x, offset.y)
                          .expanded ((float) radius * 3.0f + 2.0f)
                          .getSmallestIntegerContainer();
    if (area.isEmpty())
        return;

    auto temp = blankImage (area.getWidth(), area.getHeight());
    {
        // The temporary Graphics is scoped so it is destroyed before `blur` opens the pixels for
        // direct editing.
        juce::Graphics tg (temp);
        tg.setColour (juce::Colours::white);
        // Draws the shape white and opaque, shifted so that the area's top-left corner becomes
        // pixel (0,0) of the temp image.
        tg.fillPath (
            shape, juce::AffineTransform::translation (offset.x - (float) area.getX(), offset.y - (float) area.getY()));
    }
    blur (temp, radius);

    g.saveState();
    g.setColour (colour);
    // The final `true` makes only the image's alpha count, filled with the current colour. The
    // white mask therefore becomes a soft shape in `colour`. Save and restore keep the caller's
    // fill untouched.
    g.drawImageAt (temp, area.getX(), area.getY(), true);
    g.restoreState();
}

juce::Rectangle<float> drawFramedPlate (juce::Graphics& g, Layer& layer, juce::Rectangle<float> area,
                                        const FramedPlate& plate)
{
    juce::Path outline;
    outline.addRoundedRectangle (area, plate.radius);
    // The shadow is the blurred outline shifted 3 units down, drawn before the rim so the plate
    // covers its upper part.
    drawBlurredPath (g, layer, outline, juce::Colours::black.withAlpha (plate.shadowAlpha), plate.shadowRadius,
                     { 0.0f, 3.0f });
    g.setFillType (plate.rim);
    g.fillPath (outline);
    const auto face = area.reduced (plate.rimWidth);
    g.setGradientFill (juce::ColourGradient::vertical (plate.faceTop, face.getY(), plate.faceBottom, face.getBottom()));
    g.fillRoundedRectangle (face, plate.faceRadius);
    // Grain works in image pixels, so the face is shifted from canvas to layer coordinates first.
    // The result is the inner face rectangle, where callers place the plate's content.
    addGrain (layer.image, face.translated (-layer.bounds.getX(), -layer.bounds.getY()).toNearestInt(), plate.grain,
              plate.grainSeed);
    return face;
}

void addGrain (juce::Image& image, juce::Rectangle<int> area, float amount, uint32_t seed)
{
    // Clipping to the image means an area partly or fully outside is trimmed or ignored rather
    // than read out of bounds.
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty())
        return;

    juce::Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            auto* p = data.getPixelPointer (x, y);
            const int alpha = p[3];
            // Fully transparent pixels stay untouched, so grain never puts colour where nothing
            // was drawn.
            if (alpha == 0)
                continue;

            // The hash uses whole-image coordinates, not coordinates inside the area. Overlapping
            // calls with the same seed therefore give the same noise at the same pixel.
            const auto h = hash3 ((uint32_t) (x + area.getX()), (uint32_t) (y + area.getY()), seed);
            // The low 16 bits of the hash map to n in [−1, 1].
            const float n = ((float) (h & 0xffffu) / 65535.0f - 0.5f) * 2.0f;
            // Scaling by alpha keeps the noise in proportion for premultiplied pixels. With amount
            // 0.035, alpha 255 and n = 1, delta = lround(8.925) = 9.
            const int delta = (int) std::lround (n * amount * (float) alpha);

            for (int c = 0; c < 3; ++c)
                p[c] = (uint8_t) juce::jlimit (0, alpha, p[c] + delta);
        }
    }
}

void clearOutside (juce::Image& image, juce::Rectangle<int> keep)
{
    // `keep` is in image pixel coordinates. Every pixel outside it becomes fully transparent, and
    // pixels inside are left as they are.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (! keep.contains (x, y))
                std::fill_n (data.getPixelPointer (x, y), 4, (uint8_t) 0);
}

float valueNoise (float x, float y, uint32_t seed)
{
    // `floor`, not truncation, picks the lattice cell, so negative inputs such as −0.5 fall in
    // cell −1. The signed-to-unsigned cast then gives each cell a distinct hash key.
    const float fx = std::floor (x), fy = std::floor (y);
    const auto ix = (uint32_t) (int32_t) fx, iy = (uint32_t) (int32_t) fy;
    // Example: x = 2.25 gives fx = 2 and tx = smooth(0.25) = 0.15625.
    const float tx = smooth (x - fx), ty = smooth (y - fy);

    // Each lattice corner gets a value in [0, 1] from the low 16 bits of its hash.
    auto corner = [seed] (uint32_t cx, uint32_t cy) { return (float) (hash3 (cx, cy, seed) & 0xffffu) / 65535.0f; };

    const float a = corner (ix, iy), b = corner (ix + 1, iy);
    const float c = corner (ix, iy + 1), d = corner (ix + 1, iy + 1);
    // Bilinear blend: first along x on the top and bottom edges, then between those two results
    // along y. The result stays within [0, 1].
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fractalNoise (float x, float y, int octaves, uint32_t seed)
{
    // Each octave halves its weight and scales its coordinates by 2.03. The non-integer factor
    // keeps the lattices of successive octaves from lining up. A different seed per octave makes
    // their patterns independent.
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (int o = 0; o < octaves; ++o)
    {
        sum += valueNoise (x, y, seed + (uint32_t) o * 101u) * weight;
        total += weight;
        weight *= 0.5f;
        x *= 2.03f;
        y *= 2.03f;
    }
    // Dividing by the summed weights keeps the result in [0, 1]. With three octaves the total is 1
    // + 0.5 + 0.25 = 1.75. `octaves` must be at least 1, or `total` is zero.
    return sum / total;
}

juce::Path textPath (const juce::String& text, juce::Rectangle<float> area, juce::Font font,
                     juce::Justification justification, float tracking)
{
    juce::GlyphArrangement glyphs;
    // The text is laid out with its baseline at y = 0 and tracking applied as extra kerning.
    // Glyphs therefore sit at negative y above the baseline.
    glyphs.addLineOfText (font.withExtraKerningFactor (tracking), text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    // Empty or blank text has no outline, so it returns an empty path before any measuring.
    if (path.isEmpty())
        return path;

    // Place by the capital height so that lines of capitals and digits sit
    // alike whatever their descenders.
    const auto ink = path.getBounds();
    // The fitting box runs from cap height, taken as 74% of the ascent, down to the baseline.
    // Horizontally it spans the actual ink.
    const float capTop = -font.getAscent() * 0.74f;
    auto box = juce::Rectangle<float> (ink.getX(), capTop, ink.getWidth(), -capTop);

    float scale = 1.0f;
    // Text is only ever shrunk, never enlarged. Example: box 200 × 40 in an area 100 × 15. Width
    // gives scale 0.5, but then 40 × 0.5 = 20 exceeds 15, so scale becomes 15/40 = 0.375.
    if (box.getWidth() > area.getWidth() && box.getWidth() > 0.0f)
        scale = area.getWidth() / box.getWidth();
    if (box.getHeight() * scale > area.getHeight() && box.getHeight() > 0.0f)
        scale = area.getHeight() / box.getHeight();

    const float w = box.getWidth() * scale, h = box.getHeight() * scale;
    float x = area.getX();
    // Horizontal placement is left unless centred or right is requested. Vertical placement is
    // centred unless top or bottom is requested.
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getCentreX() - w * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - w;

    float y = area.getCentreY() - h * 0.5f;
    if (justification.testFlags (juce::Justification::top))
        y = area.getY();
    else if (justification.testFlags (juce::Justification::bottom))
        y = area.getBottom() - h;

    // Moves the box's top-left to the origin, scales, then moves it to (x, y). Descenders
    // therefore hang below the placed box.
    path.applyTransform (
        juce::AffineTransform::translation (-box.getX(), -box.getY()).scaled (scale).translated (x, y));
    return path;
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Font font,
               juce::Colour colour, juce::Justification justification, float tracking)
{
    g.setColour (colour);
    g.fillPath (textPath (text, area, font, justification, tracking));
}

void drawLegend (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                 juce::Colour colour, juce::Justification justification)
{
    // The display font is always used, with fixed tracking 0.06.
    const auto path = textPath (text, area, displayFont (height), justification, 0.06f);
    // A faint white copy is drawn slightly lower, at 4.5% of the height, under the coloured text.
    // It reads as a pressed-in legend with a light lower lip.
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.fillPath (path, juce::AffineTransform::translation (0.0f, height * 0.045f));
    g.setColour (colour);
    g.fillPath (path);
}

void drawPlate (juce::Graphics& g, const Layer& layer, juce::Rectangle<float> area, float corner, bool isLit,
                uint32_t seed)
{
    juce::Path outline;
    outline.addRoundedRectangle (area, corner);
    // A soft black shadow 4 units below, with blur radius 7, is drawn before the dark outline so
    // the plate covers its upper part.
    drawBlurredPath (g, layer, outline, juce::Colours::black.withAlpha (0.55f), 7, { 0.0f, 4.0f });

    g.setColour (Palette::ink);
    g.fillPath (outline);

    // The cream face is inset 3.5 units, which leaves a dark ink rim around it.
    const auto face = area.reduced (3.5f);
    juce::Path facePath;
    facePath.addRoundedRectangle (face, corner - 3.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfff8ecd2), face.getY(),
                                                       juce::Colour (0xffe4cf9f), face.getBottom()));
    g.fillPath (facePath);

    // Enamel grain and a faint mottling, so the face does not read as flat.
    {
        auto image = layer.image; // shares the pixels
        const auto local = face.translated (-layer.bounds.getX(), -layer.bounds.getY()).getSmallestIntegerContainer();
        // Grain is added directly to the layer's pixels in image coordinates, at strength 0.035
        // with the caller's seed.
        addGrain (image, local, 0.035f, seed);
    }

    if (isLit)
    {
        // Lantern light: a warm pool from the top of the plate.
        juce::ColourGradient wash (Palette::amber.withAlpha (0.30f), face.getCentreX(),
                                   face.getY() + face.getHeight() * 0.2f, Palette::amber.withAlpha (0.0f),
                                   face.getCentreX() + face.getWidth() * 0.62f, face.getY() + face.getHeight() * 0.9f,
                                   true);
        g.setGradientFill (wash);
        g.fillPath (facePath);
    }

    // Bevel: light along the top, shade along the bottom.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.75f), face.getY(),
                                                       juce::Colours::white.withAlpha (0.0f), face.getY() + 14.0f));
    g.strokePath (facePath, juce::PathStrokeType (2.2f));
    // The bottom shade fades in over the last 18 units, while the top highlight fades out within
    // 14. Each stroke tints only its own edge of the same outline.
    g.setGradientFill (juce::ColourGradient::vertical (Palette::umber.withAlpha (0.0f), face.getBottom() - 18.0f,
                                                       Palette::umber.withAlpha (0.55f), face.getBottom()));
    g.strokePath (facePath, juce::PathStrokeType (2.5f));

    // A pin-stripe inset from the edge, like a printed border.
    juce::Path stripe;
    // The stripe's corner shrinks with the 12-unit inset but is kept at least 2, so a small corner
    // still gives a rounded stripe.
    stripe.addRoundedRectangle (face.reduced (12.0f), juce::jmax (2.0f, corner - 12.0f));
    g.setColour (Palette::umber.withAlpha (0.28f));
    g.strokePath (stripe, juce::PathStrokeType (1.4f));

    const float inset = 21.0f;
    const float angles[] { 0.4f, 1.3f, 2.2f, 0.9f };
    const juce::Point<float> corners[] { { face.getX() + inset, face.getY() + inset },
                                         { face.getRight() - inset, face.getY() + inset },
                                         { face.getX() + inset, face.getBottom() - inset },
                                         { face.getRight() - inset, face.getBottom() - inset } };
    for (int i = 0; i < 4; ++i)
        drawScrew (g, corners[i], 8.0f, angles[i] + (float) (seed % 7u) * 0.3f);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
{
    const auto head = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setColour (Palette::ink.withAlpha (0.45f));
    // A dark disc 1.5 units lower and 1 unit larger serves as the screw's drop shadow.
    g.fillEllipse (head.translated (0.0f, 1.5f).expanded (1.0f));

    // The diagonal gradient runs light at top-left, brass in the middle, dark at bottom-right, so
    // the head looks domed and lit from above-left.
    juce::ColourGradient metal (juce::Colour (0xfff3e3bd), head.getX(), head.getY(), juce::Colour (0xff7a5b34),
                                head.getRight(), head.getBottom(), false);
    metal.addColour (0.5, Palette::brass);
    g.setGradientFill (metal);
    g.fillEllipse (head);
    g.setColour (Palette::umber.withAlpha (0.8f));
    g.drawEllipse (head, 1.0f);

    juce::Path slot;
    // The slot is built centred on the origin, 1.56·radius long and 0.28·radius thick, so rotation
    // turns it about its own middle before it is moved onto the screw.
    slot.addRectangle (-radius * 0.78f, -radius * 0.14f, radius * 1.56f, radius * 0.28f);
    slot.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    g.setColour (Palette::ink.withAlpha (0.85f));
    g.fillPath (slot);
}

void drawKnobScale (juce::Graphics& g, juce::Rectangle<float> knob, bool isLit, bool bipolar)
{
    const auto c = knob.getCentre();
    const float s = knob.getWidth();

    // The seat the knob stands in.
    g.setColour (Palette::ink.withAlpha (0.18f));
    // The seat is offset slightly downward, by 2% of the knob width, so it reads as a recess.
    g.fillEllipse (juce::Rectangle<float> (s * 0.84f, s * 0.84f).withCentre (c.translated (0.0f, s * 0.02f)));
    g.setColour (Palette::umber.withAlpha (0.35f));
    g.drawEllipse (juce::Rectangle<float> (s * 0.82f, s * 0.82f).withCentre (c), 1.2f);

    const int ticks = 11;
    for (int i = 0; i < ticks; ++i)
    {
        // Eleven ticks span 270°, from −135° to +135°, one every 27°. The ends and the middle (i =
        // 0, 5, 10) are major ticks, which start further in and are drawn thicker.
        const float t = (float) i / (float) (ticks - 1);
        const float angle = juce::degreesToRadians (-135.0f + 270.0f * t);
        const bool major = i == 0 || i == ticks - 1 || i == ticks / 2;
        const float r0 = s * (major ? 0.425f : 0.44f), r1 = s * 0.49f;
        // (sin, −cos) makes angle 0 point straight up, with positive angles clockwise on screen.
        // The middle tick, at t = 0.5 and angle 0, is therefore at twelve o'clock.
        const juce::Point<float> dir (std::sin (angle), -std::cos (angle));
        // On a bipolar knob the middle tick is red, to mark the centre position.
        g.setColour ((bipolar && i == ticks / 2) ? Palette::red : Palette::ink.withAlpha (major ? 0.95f : 0.7f));
        g.drawLine ({ c + dir * r0, c + dir * r1 }, major ? 3.0f : 2.0f);
    }

    if (isLit)
    {
        // A fine amber arc between the ticks: the scale is lit from behind.
        juce::Path arc;
        // The arc radius of 0.455·s lies inside the tick span, between the major ticks' inner end
        // at 0.425 and the outer end at 0.49, so it runs through the ticks.
        arc.addCentredArc (c.x, c.y, s * 0.455f, s * 0.455f, 0.0f, juce::degreesToRadians (-135.0f),
                           juce::degreesToRadians (135.0f), true);
        g.setColour (Palette::amber.withAlpha (0.55f));
        g.strokePath (arc, juce::PathStrokeType (1.6f));
    }

    if (bipolar)
    {
        // The minus and plus signs sit below and beside the two ends of the sweep, 0.47·s out and
        // 0.45·s down from the centre.
        drawLegend (g, "-",
                    juce::Rectangle<float> (22.0f, 22.0f).withCentre (c + juce::Point<float> (-s * 0.47f, s * 0.45f)),
                    22.0f, Palette::ink);
        drawLegend (g, "+",
                    juce::Rectangle<float> (22.0f, 22.0f).withCentre (c + juce::Point<float> (s * 0.47f, s * 0.45f)),
                    22.0f, Palette::ink);
    }
}

void drawKnob (juce::Graphics& g, juce::Rectangle<float> knob, const juce::String& name, bool isLit, bool bipolar,
               bool labelAbove)
{
    drawKnobScale (g, knob, isLit, bipolar);
    // The label is 20% of the knob width, clamped to 24–34. A 100-wide knob gives 24, a 150-wide
    // knob 30, and a 250-wide knob 34.
    const float labelHeight = juce::jlimit (24.0f, 34.0f, knob.getWidth() * 0.2f);
    // The label box is always 280 wide and centred on the knob. It sits 6 units above the knob or
    // 5 units below it.
    const auto label = labelAbove ? juce::Rectangle<float> (knob.getCentreX() - 140.0f,
                                                            knob.getY() - labelHeight - 6.0f, 280.0f, labelHeight)
                                  : juce::Rectangle<float> (knob.getCentreX() - 140.0f, knob.getBottom() + 5.0f, 280.0f,
                                                            labelHeight);
    drawLegend (g, name, label, labelHeight, Palette::ink);
}

void drawLampSocket (juce::Graphics& g, juce::Rectangle<float> lamp, bool isLit)
{
    const auto c = lamp.getCentre();
    const float r = lamp.getWidth() * 0.5f;
    // The brass bezel's diameter is 2.3 times the lamp's radius, so it reaches past the lamp
    // rectangle on every side. The lens diameter is 1.55 times the radius.
    const auto bezel = juce::Rectangle<float> (r * 2.3f, r * 2.3f).withCentre (c);

    g.setColour (Palette::ink.withAlpha (0.4f));
    g.fillEllipse (bezel.translated (0.0f, 1.5f).expanded (1.5f));
    juce::ColourGradient ring (juce::Colour (0xfff6e6c0), bezel.getX(), bezel.getY(), juce::Colour (0xff6d4e2c),
                               bezel.getRight(), bezel.getBottom(), false);
    ring.addColour (0.5, Palette::brass);
    g.setGradientFill (ring);
    g.fillEllipse (bezel);

    const auto lens = juce::Rectangle<float> (r * 1.55f, r * 1.55f).withCentre (c);
    // A radial gradient from the centre out to the lens corner: a warm amber core when lit, a dark
    // one when off, fading to the glass colour at the edge.
    juce::ColourGradient glassFill (isLit ? juce::Colour (0xff6b3c10) : juce::Colour (0xff2b1a0e), c.x, c.y,
                                    Palette::glass, lens.getRight(), lens.getBottom(), true);
    g.setGradientFill (glassFill);
    g.fillEllipse (lens);
    g.setColour (juce::Colours::white.withAlpha (0.28f));
    // A small pale ellipse up and to the left of centre serves as a specular highlight on the
    // glass.
    g.fillEllipse (lens.withSizeKeepingCentre (lens.getWidth() * 0.4f, lens.getHeight() * 0.22f)
                       .translated (-lens.getWidth() * 0.12f, -lens.getHeight() * 0.24f));
}

void drawKey (juce::Graphics& g, juce::Rectangle<float> key, const juce::String& legend, bool isLit, bool pressedGlow)
{
    juce::Path face;
    face.addRoundedRectangle (key, 6.0f);

    // A pressed, glowing key gets no drop shadow, so it looks flush with the panel.
    if (! pressedGlow)
    {
        g.setColour (Palette::ink.withAlpha (0.55f));
        g.fillRoundedRectangle (key.translated (0.0f, 3.0f).expanded (1.0f), 7.0f);
    }

    if (pressedGlow)
    {
        juce::ColourGradient fill (juce::Colour (0xfffff1b0), key.getCentreX(), key.getCentreY(),
                                   juce::Colour (0xffe89a1e), key.getRight(), key.getBottom(), true);
        fill.addColour (0.55, Palette::amber);
        g.setGradientFill (fill);
    }
    else
    {
        g.setGradientFill (
            juce::ColourGradient::vertical (isLit ? juce::Colour (0xfff1e2c0) : juce::Colour (0xffd9c8a4), key.getY(),
                                            juce::Colour (0xffc2aa7c), key.getBottom()));
    }
    g.fillPath (face);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (pressedGlow ? 0.7f : 0.6f),
                                                       key.getY(), juce::Colours::white.withAlpha (0.0f),
                                                       key.getY() + key.getHeight() * 0.5f));
    // The gloss covers the top 42% of the key, inset 4 units, and fades out by the key's middle.
    g.fillRoundedRectangle (key.reduced (4.0f).withHeight (key.getHeight() * 0.42f), 4.0f);

    g.setColour (Palette::umber.withAlpha (pressedGlow ? 0.75f : 0.9f));
    g.strokePath (face, juce::PathStrokeType (2.0f));

    // The legend is 44% of the key height but never more than 40 units, fitted inside an 8-unit
    // margin.
    const float height = juce::jmin (key.getHeight() * 0.44f, 40.0f);
    drawText (g, legend, key.reduced (8.0f), displayFont (height), pressedGlow ? Palette::ink : Palette::umber,
              juce::Justification::centred, 0.05f);
}

void drawTitleBadge (juce::Graphics& g, const Layer& layer, juce::Rectangle<float> area, const juce::String& title,
                     bool isLit)
{
    // The corner radius is 30% of the badge height, so badges of any size keep the same shape.
    const float corner = area.getHeight() * 0.3f;
    juce::Path badge;
    badge.addRoundedRectangle (area, corner);

    // Set into the plate: a dark rim with a light lower lip.
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    // The white lip is drawn first, 2 units lower. The umber rim drawn over it leaves only a light
    // sliver along the bottom edge.
    g.fillRoundedRectangle (area.translated (0.0f, 2.0f).expanded (2.5f), corner + 2.0f);
    g.setColour (Palette::umber);
    g.fillRoundedRectangle (area.expanded (2.5f), corner + 2.0f);

    if (isLit)
    {
        // The amber halo is blurred behind the badge before the fill, so only the glow spilling
        // past the edges stays visible.
        drawBlurredPath (g, layer, badge, Palette::amber.withAlpha (0.75f), 9);
        juce::ColourGradient fill (juce::Colour (0xfffff0b8), area.getCentreX(), area.getY(), juce::Colour (0xffe0901c),
                                   area.getCentreX(), area.getBottom(), false);
        fill.addColour (0.45, Palette::amber);
        g.setGradientFill (fill);
        g.fillPath (badge);
        // Text is inset horizontally by 0.9 of the corner and vertically by 20% of the height. The
        // font is 72% of the height, and `textPath` shrinks it further if needed.
        drawText (g, title, area.reduced (corner * 0.9f, area.getHeight() * 0.2f),
                  displayFont (area.getHeight() * 0.72f), Palette::ink, juce::Justification::centred, 0.08f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1c0f07), area.getY(),
                                                           juce::Colour (0xff3a2312), area.getBottom()));
        g.fillPath (badge);
        drawText (g, title, area.reduced (corner * 0.9f, area.getHeight() * 0.2f),
                  displayFont (area.getHeight() * 0.72f), juce::Colour (0xff7d6247), juce::Justification::centred,
                  0.08f);
    }

    // Glass sheen over the top half.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (isLit ? 0.45f : 0.16f),
                                                       area.getY(), juce::Colours::white.withAlpha (0.0f),
                                                       area.getCentreY()));
    g.fillRoundedRectangle (area.reduced (corner * 0.5f, 3.0f).withHeight (area.getHeight() * 0.45f), corner * 0.7f);
}

void drawInsetGroove (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill)
{
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    // A light copy 1.8 units lower and a dark copy 1.2 units higher are mostly covered by the
    // fill. Thin slivers remain that read as a groove cut into the surface.
    g.fillRoundedRectangle (area.translated (0.0f, 1.8f), corner);
    g.setColour (Palette::umber.withAlpha (0.7f));
    g.fillRoundedRectangle (area.translated (0.0f, -1.2f), corner);
    g.setColour (fill);
    g.fillRoundedRectangle (area, corner);
    // The inner shadow fades over 14 units or half the height, whichever is smaller, so it fits in
    // shallow grooves.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.28f), area.getY(),
                                                       juce::Colours::black.withAlpha (0.0f),
                                                       area.getY() + juce::jmin (14.0f, area.getHeight() * 0.5f)));
    g.fillRoundedRectangle (area, corner);
}

void drawMothEmblem (juce::Graphics& g, const Layer& layer, juce::Rectangle<float> square, bool glowing)
{
    // Drawn on a 200 x 200 grid, then placed in the square.
    const auto place = juce::AffineTransform::scale (square.getWidth() / 200.0f, square.getHeight() / 200.0f)
                           .translated (square.getX(), square.getY());

    juce::Path foreLeft;
    foreLeft.startNewSubPath (96.0f, 78.0f);
    foreLeft.cubicTo (78.0f, 52.0f, 40.0f, 22.0f, 10.0f, 30.0f);
    foreLeft.cubicTo (6.0f, 52.0f, 18.0f, 86.0f, 40.0f, 104.0f);
    foreLeft.cubicTo (60.0f, 110.0f, 82.0f, 104.0f, 96.0f, 96.0f);
    foreLeft.closeSubPath();

    juce::Path hindLeft;
    hindLeft.startNewSubPath (96.0f, 100.0f);
    hindLeft.cubicTo (70.0f, 104.0f, 40.0f, 118.0f, 34.0f, 146.0f);
    hindLeft.cubicTo (46.0f, 166.0f, 74.0f, 160.0f, 88.0f, 140.0f);
    hindLeft.cubicTo (94.0f, 128.0f, 97.0f, 114.0f, 96.0f, 100.0f);
    hindLeft.closeSubPath();

    // The mirror maps x to 200 − x, reflecting the left wings across the vertical centre line of
    // the 200-unit grid.
    const auto mirror = juce::AffineTransform::scale (-1.0f, 1.0f).translated (200.0f, 0.0f);
    juce::Path wings;
    wings.addPath (foreLeft);
    wings.addPath (foreLeft, mirror);
    wings.addPath (hindLeft);
    wings.addPath (hindLeft, mirror);

    juce::Path antennae;
    antennae.startNewSubPath (96.0f, 62.0f);
    antennae.quadraticTo (88.0f, 34.0f, 66.0f, 16.0f);
    antennae.startNewSubPath (104.0f, 62.0f);
    antennae.quadraticTo (112.0f, 34.0f, 134.0f, 16.0f);

    // The lantern body: cap, glass, base.
    juce::Path lantern;
    lantern.addRoundedRectangle (88.0f, 68.0f, 24.0f, 12.0f, 3.0f);
    lantern.addRoundedRectangle (86.0f, 80.0f, 28.0f, 52.0f, 8.0f);
    lantern.addRoundedRectangle (89.0f, 132.0f, 22.0f, 10.0f, 3.0f);
    juce::Path ring;
    ring.addCentredArc (100.0f, 64.0f, 7.0f, 7.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                        juce::MathConstants<float>::halfPi, true);

    auto placed = [&place] (juce::Path p)
    {
        p.applyTransform (place);
        return p;
    };
    // Stroke widths and glow radius scale by the square's width over 200, so lines keep their
    // proportions at any size.
    const float unit = square.getWidth() / 200.0f;

    if (glowing)
        drawBlurredPath (g, layer, placed (lantern), Palette::amber.withAlpha (0.9f),
                         juce::jmax (2, (int) (14.0f * unit)));

    // Wings: umber to red, an ink outline and cream veins and eye spots.
    const auto wingsPlaced = placed (wings);
    juce::ColourGradient wingFill (Palette::amber, square.getCentreX(), square.getY() + square.getHeight() * 0.45f,
                                   Palette::red, square.getX(), square.getY(), true);
    wingFill.addColour (0.55, juce::Colour (0xffd9711e));
    g.setGradientFill (wingFill);
    g.fillPath (wingsPlaced);

    juce::Path veins;
    for (const auto& line :
         { juce::Line<float> (94.0f, 84.0f, 22.0f, 36.0f), juce::Line<float> (94.0f, 90.0f, 30.0f, 76.0f),
           juce::Line<float> (94.0f, 106.0f, 50.0f, 142.0f) })
    {
        veins.startNewSubPath (line.getStart());
        veins.lineTo (line.getEnd());
        // Veins are mirrored by hand with the same 200 − x reflection used for the wings.
        veins.startNewSubPath (200.0f - line.getStartX(), line.getStartY());
        veins.lineTo (200.0f - line.getEndX(), line.getEndY());
    }
    g.setColour (Palette::ink.withAlpha (0.45f));
    g.strokePath (placed (veins), juce::PathStrokeType (2.2f * unit));

    juce::Path spots;
    spots.addEllipse (40.0f, 56.0f, 22.0f, 22.0f);
    spots.addEllipse (138.0f, 56.0f, 22.0f, 22.0f);
    g.setColour (Palette::paper);
    g.fillPath (placed (spots));
    juce::Path pupils;
    pupils.addEllipse (46.0f, 62.0f, 10.0f, 10.0f);
    pupils.addEllipse (144.0f, 62.0f, 10.0f, 10.0f);
    g.setColour (Palette::ink);
    g.fillPath (placed (pupils));

    g.setColour (Palette::ink);
    // Wing outlines are stroked after the fills, veins and spots, so the ink edge sits on top of
    // them.
    g.strokePath (wingsPlaced, juce::PathStrokeType (4.0f * unit, juce::PathStrokeType::curved));
    g.strokePath (placed (antennae),
                  juce::PathStrokeType (3.6f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillEllipse (juce::Rectangle<float> (8.0f * unit, 8.0f * unit)
                       .withCentre (juce::Point<float> (66.0f, 16.0f).transformedBy (place)));
    g.fillEllipse (juce::Rectangle<float> (8.0f * unit, 8.0f * unit)
                       .withCentre (juce::Point<float> (134.0f, 16.0f).transformedBy (place)));

    // Lantern: ink frame, glowing glass.
    g.setColour (Palette::ink);
    g.fillPath (placed (lantern));
    g.strokePath (placed (ring), juce::PathStrokeType (3.0f * unit));
    juce::Path flame;
    flame.addRoundedRectangle (90.0f, 84.0f, 20.0f, 44.0f, 6.0f);
    // The gradient centre is worked out by hand in placed coordinates, because gradients are not
    // passed through `place`.
    juce::ColourGradient glow (juce::Colour (0xfffff6d0), 100.0f * unit + square.getX(), 104.0f * unit + square.getY(),
                               glowing ? Palette::amber : juce::Colour (0xffc98a2a), 100.0f * unit + square.getX(),
                               128.0f * unit + square.getY(), true);
    g.setGradientFill (glow);
    g.fillPath (placed (flame));
    g.setColour (Palette::ink.withAlpha (0.8f));
    juce::Path bars;
    bars.startNewSubPath (100.0f, 84.0f);
    bars.lineTo (100.0f, 128.0f);
    g.strokePath (placed (bars), juce::PathStrokeType (2.0f * unit));
}

void drawWordMark (juce::Graphics& g, const Layer& layer, juce::Rectangle<float> area, bool onDark)
{
    // Emblem on the left, the name and the line under it on the right.
    const float h = area.getHeight();
    // The emblem is a square 92% of the height, at the area's left edge. The text starts 95% of
    // the height in from the left.
    const auto emblem =
        juce::Rectangle<float> (h * 0.92f, h * 0.92f).withPosition (area.getX(), area.getY() + h * 0.02f);
    drawMothEmblem (g, layer, emblem, true);

    const auto textArea = area.withTrimmedLeft (h * 0.95f);
    const auto nameBox = textArea.withHeight (h * 0.62f).translated (0.0f, h * 0.08f);
    const auto name = textPath ("LANTERNMOTH", nameBox, displayFont (h * 0.6f), juce::Justification::centredLeft,
                                0.03f);

    if (onDark)
        drawBlurredPath (g, layer, name, Palette::amber.withAlpha (0.55f), juce::jmax (2, (int) (h * 0.03f)));

    g.setColour (Palette::red);
    // A red fill with an ink outline, offset down and right, serves as a printed drop shadow. The
    // gradient-filled name is then drawn on top at its true position.
    g.fillPath (name, juce::AffineTransform::translation (h * 0.022f, h * 0.026f));
    g.setColour (Palette::ink);
    g.strokePath (name, juce::PathStrokeType (h * 0.024f, juce::PathStrokeType::curved),
                  juce::AffineTransform::translation (h * 0.022f, h * 0.026f));
    const auto nameBounds = name.getBounds();
    // The gradient is vertical across the name's own bounds: paper at the top, gold in the middle,
    // amber at the bottom.
    juce::ColourGradient fill (Palette::paper, 0.0f, nameBounds.getY(), Palette::amber, 0.0f, nameBounds.getBottom(),
                               false);
    fill.addColour (0.5, juce::Colour (0xfffbd977));
    g.setGradientFill (fill);
    g.fillPath (name);
    g.setColour (Palette::ink);
    g.strokePath (name, juce::PathStrokeType (h * 0.016f, juce::PathStrokeType::curved));

    // The subline is 16% of the height, starts at the name's left edge 7% of the height below it,
    // and is no wider than the name.
    const auto line = juce::Rectangle<float> (nameBounds.getX(), nameBounds.getBottom() + h * 0.07f,
                                              nameBounds.getWidth(), h * 0.16f);
    const auto sub = textPath ("DRUM BUS  *  GREYFERNHALL", line, displayFont (h * 0.16f),
                               juce::Justification::centredLeft, 0.18f);
    g.setColour (onDark ? Palette::cream : Palette::umber);
    g.fillPath (sub);
    const auto subBounds = sub.getBounds();
    g.setColour (Palette::red);
    // The red rule runs from just past the subline's end to the name's right edge. When the
    // subline is as long as the name, `jmax` shrinks the rule to zero width instead of a negative
    // one.
    g.fillRect (juce::Rectangle<float> (subBounds.getRight() + h * 0.03f, line.getCentreY() - h * 0.012f,
                                        juce::jmax (0.0f, nameBounds.getRight() - subBounds.getRight() - h * 0.03f),
                                        h * 0.024f));
}

void dim (juce::Image& image, float redFactor, float greenFactor, float blueFactor)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // The factors are listed blue, green, red because the loop treats bytes 0–2 of each pixel in
    // that order, with byte 3 as alpha.
    const float factors[] { blueFactor, greenFactor, redFactor };
    for (int y = 0; y < data.height; ++y)
    {
        auto* p = data.getLinePointer (y);
        for (int x = 0; x < data.width; ++x, p += data.pixelStride)
            for (int c = 0; c < 3; ++c)
                p[c] = (uint8_t) juce::jlimit (0, (int) p[3], (int) std::lround ((float) p[c] * factors[c]));
    }
}
} // namespace Lanternmoth::ArtGen

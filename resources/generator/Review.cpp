/*
 * Renders review pictures from a name-keyed image set: a contact sheet of the resource list and
 * composites of the main, settings and preset windows. Each composite paints onto a new
 * transparent software ARGB image, stacking layers back to front. Most layers go through
 * drawLayer, which places a sprite at its spec's offset within a canvas stretched over the
 * destination. get hands back an invalid image for unknown names, and drawLayer and drawImageIn
 * then draw nothing. Every helper sets opacity back to 1, and every clip is bracketed by saveState
 * and restoreState, so no draw affects the next.
 */
#include "resources/generator/Review.h"

#include "resources/generator/ArtRegistry.h"

#include "editor/ArtCatalogue.h"

#include <cmath>

namespace Lanternmoth::ArtGen
{
namespace
{
using Rect = juce::Rectangle<float>;
namespace L = Lanternmoth::MainLayout;
using MainArt::rectOf;

// An absent name yields a reference to a function-local static invalid image, so callers can
// always bind a reference and test isValid() instead of checking the iterator.
const juce::Image& get (const ImageSet& images, const char* name)
{
    static const juce::Image none;
    const auto it = images.find (name);
    return it == images.end() ? none : it->second;
}

// A layer drawn as the editor draws a sprite: its canvas stretched over dest.
void drawLayer (juce::Graphics& g, const ImageSet& images, const char* name, Rect dest, float opacity = 1.0f)
{
    const auto& image = get (images, name);
    const auto* spec = Art::findSpriteSpec (name);
    // Draws nothing unless both the image is present and the name has a sprite spec.
    if (! image.isValid() || spec == nullptr)
        return;

    // sx and sy scale canvas units to dest. For example, with a 1000-wide canvas drawn into a
    // 500-wide dest, sx is 0.5, so a sprite at x 200 that is 100 wide lands at dest.x + 100 and is
    // 50 wide.
    const float sx = dest.getWidth() / spec->canvasWidth, sy = dest.getHeight() / spec->canvasHeight;
    const auto target = Rect (dest.getX() + spec->x * sx, dest.getY() + spec->y * sy, spec->w * sx, spec->h * sy);
    g.setOpacity (opacity);
    g.drawImage (image, target, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
}

// Stretches the whole image into dest without keeping its aspect ratio.
void drawImageIn (juce::Graphics& g, const juce::Image& image, Rect dest, float opacity = 1.0f)
{
    if (! image.isValid())
        return;
    g.setOpacity (opacity);
    g.drawImage (image, dest, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
}

// The dial's width is fitted to the knob rect's shorter side and it is centred there. activity
// crossfades the two images: below 1 the off image is drawn underneath, and above 0 the lit dial
// goes on top at that opacity. Both images use the transform computed from the dial image's size.
void drawDial (juce::Graphics& g, const ImageSet& images, Rect knob, float position, float activity)
{
    const auto& dial = get (images, "dial_png");
    const auto& off = get (images, "offknob_png");
    const float side = juce::jmin (knob.getWidth(), knob.getHeight());
    // Position 0 gives -2.356 rad, 1 gives +2.356 rad, and 0.5 gives 0, the unrotated image.
    const float angle = position * 4.712389f - 2.3561945f;
    // Rotates about the image centre in its own pixels, then scales by width only, so height
    // follows the image's aspect. It then moves the top-left to the knob centre minus half of
    // side.
    const auto transform = juce::AffineTransform::rotation (angle, (float) dial.getWidth() * 0.5f,
                                                            (float) dial.getHeight() * 0.5f)
                               .scaled (side / (float) dial.getWidth())
                               .translated (knob.getCentreX() - side * 0.5f, knob.getCentreY() - side * 0.5f);
    if (activity < 1.0f)
        g.drawImageTransformed (off, transform);
    if (activity > 0.0f)
    {
        g.setOpacity (activity);
        g.drawImageTransformed (dial, transform);
        g.setOpacity (1.0f);
    }
}

// Fits the image inside area keeping its aspect ratio and centres it, nudged 4.5 down when on or
// 4.5 up when off. When off it is also flipped vertically.
void drawSwitch (juce::Graphics& g, const juce::Image& image, Rect area, bool on)
{
    const float k = juce::jmin (area.getHeight() / (float) image.getHeight(),
                                area.getWidth() / (float) image.getWidth());
    // Putting the image centre at the origin first makes the flip and the scale act about the
    // centre before the final move.
    auto t = juce::AffineTransform::translation (-(float) image.getWidth() * 0.5f, -(float) image.getHeight() * 0.5f);
    if (! on)
        t = t.scaled (1.0f, -1.0f);
    t = t.scaled (k).translated (area.getCentreX(), area.getCentreY() + (on ? 4.5f : -4.5f));
    g.drawImageTransformed (image, t);
}

// Draws a full-canvas glow layer so that the part at referenceRect lands on targetRect, scaling
// the canvas by target over reference in each axis. For example, reference at x 100 and 50 wide,
// target at x 300 and 100 wide: dw is twice the canvas width and the canvas starts at 300 - 100 *
// 2 = 100.
void drawGlowMapped (juce::Graphics& g, const ImageSet& images, const char* name, const L::DesignRect& referenceRect,
                     const L::DesignRect& targetRect)
{
    const auto reference = rectOf (referenceRect), target = rectOf (targetRect);
    const float dw = L::canvasWidth * target.getWidth() / reference.getWidth();
    const float dh = L::canvasHeight * target.getHeight() / reference.getHeight();
    drawLayer (g, images, name,
               Rect (target.getX() - reference.getX() / L::canvasWidth * dw,
                     target.getY() - reference.getY() / L::canvasHeight * dh, dw, dh));
}
} // namespace

// bypassed switches to the off art throughout and hides the lit extras; hovered adds the hover
// glows. The stacking order of the calls below is the visible layering.
juce::Image makeMainComposite (const ImageSet& images, bool bypassed, bool hovered)
{
    juce::Image out (juce::Image::ARGB, (int) L::canvasWidth, (int) L::canvasHeight, true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const Rect all (0.0f, 0.0f, L::canvasWidth, L::canvasHeight);
    // m is both the on-layer opacity and the magnitude handle's place along its track; 1 puts the
    // handle at the right end.
    const float m = 1.0f;

    drawLayer (g, images, "background_jpg", all);
    drawLayer (g, images, bypassed ? "IOoff_png" : "IO_png", all);
    // Off art always goes down first, so the on art, drawn only when not bypassed, covers it.
    auto module = [&] (const char* on, const char* off)
    {
        drawLayer (g, images, off, all);
        if (! bypassed)
            drawLayer (g, images, on, all, m);
    };
    module ("resampleron_png", "resampleroff_png");
    module ("compressoron_png", "compressoroff_png");
    module ("driveon_png", "driveoff_png");
    drawLayer (g, images, "VU_png", all);
    module ("tapeon_png", "tapeoff_png");
    module ("boomon_png", "boomoff_png");
    drawLayer (g, images, "topbar_new_png", all);

    if (hovered)
    {
        drawLayer (g, images, "settingshover_png", all);
        drawLayer (g, images, "arrowlefthover_png", all);
        drawGlowMapped (g, images, "presetbarhover_png", L::presetNameGlowRef, L::presetNameButton.rect);
        drawGlowMapped (g, images, "arrowrighthover_png", L::nextGlowRef, L::nextPresetButton.rect);
        drawGlowMapped (g, images, "savebuttonhover_png", L::saveGlowRef, L::savePresetButton.rect);
    }
    // The power glow shows when exactly one of the two flags is set, so hovering a bypassed power
    // button hides it.
    if (bypassed != hovered)
        drawGlowMapped (g, images, "globaloff_png", L::powerGlowRef, L::power.rect);

    // EQ band from 80 Hz to 9 kHz.
    const auto eqRange = rectOf (L::eqRange.rect);
    // eqProportion's result scales the EQ range's width and is added to its left edge, giving the
    // band's pixel edges.
    const float xLo = eqRange.getX() + eqRange.getWidth() * MainArt::eqProportion (80.0f);
    const float xHi = eqRange.getX() + eqRange.getWidth() * MainArt::eqProportion (9000.0f);
    // The fill layer spans the whole canvas. A full-height integer clip from rounded xLo to xHi
    // shows only the band, and restoreState drops the clip again.
    g.saveState();
    g.reduceClipRegion (
        juce::Rectangle<int> ((int) std::lround (xLo), 0, (int) std::lround (xHi - xLo), (int) L::canvasHeight));
    drawLayer (g, images, bypassed ? "EQfilloff_png" : "EQfill_png", all);
    g.restoreState();
    const auto& handle = get (images, bypassed ? "eqhandleoff_png" : "eqhandle_png");
    const auto lowOffset = rectOf (L::eqLowOffset.rect), highOffset = rectOf (L::eqHighOffset.rect);
    // Each handle keeps its layout rect's y and size but is centred horizontally on its band edge.
    drawImageIn (g, handle, lowOffset.withX (xLo - lowOffset.getWidth() * 0.5f));
    drawImageIn (g, handle, highOffset.withX (xHi - highOffset.getWidth() * 0.5f));

    const auto& slider = get (images, "slider_png");
    // The handle is drawn at 0.22 of its pixel size, centred vertically on the track, with its
    // centre at fraction m of the track width.
    const float hw = (float) slider.getWidth() * 0.22f, hh = (float) slider.getHeight() * 0.22f;
    const auto magnitude = rectOf (L::magnitude.rect);
    drawImageIn (
        g, slider,
        Rect (magnitude.getX() + m * magnitude.getWidth() - hw * 0.5f, magnitude.getCentreY() - hh * 0.5f, hw, hh));

    drawImageIn (g, get (images, bypassed ? "boomsolomoduleoff_png" : "boomsoloon_png"), rectOf (L::boomSolo.rect));
    drawImageIn (g, get (images, bypassed ? "reel_off_png" : "reel_12_png"), rectOf (L::tapeReels.rect));

    if (! bypassed)
    {
        drawImageIn (g, get (images, "modelight_png"), rectOf (L::driveModes[3].light));

        // Rate glows: 11 kHz and 8 bits selected.
        const auto& atlas = get (images, "buttons_glow_png");
        // Indices into rateButtons of the two buttons shown selected; each takes its glow from its
        // own region of the shared atlas.
        for (const int index : { 1, 6 })
        {
            const auto& button = L::rateButtons[index];
            // Target and source are both shrunk by 3 on each side. The draw is clipped to a
            // rounded rect of radius 6, so the glow's square corners do not show.
            const auto target = rectOf (button.rect).reduced (3.0f);
            const auto source =
                juce::Rectangle<int> (button.glowX, button.glowY, button.glowW, button.glowH).reduced (3);
            juce::Path clip;
            clip.addRoundedRectangle (target, 6.0f);
            g.saveState();
            g.reduceClipRegion (clip);
            g.drawImage (atlas.getClippedImage (source), target, juce::RectanglePlacement::stretchToFit);
            g.restoreState();
        }

        g.setColour (juce::Colour (0xb4dc3228));
        const auto gauge = rectOf (L::compGauge.rect);
        // The gauge is filled from its left edge to 40% of its width.
        g.fillRect (gauge.withWidth (gauge.getWidth() * 0.4f));
        drawImageIn (g, get (images, "modelight_png"), rectOf (L::vuPeakLight.rect), 0.5f);
    }

    // VU needle at 0 dBFS.
    {
        // p is the pivot, r the rest point and k the peak point, each the centre of its layout
        // rect.
        const auto p = rectOf (L::vuPivot.rect).getCentre(), r = rectOf (L::vuRest.rect).getCentre(),
                   k = rectOf (L::vuPeak.rect).getCentre();
        // Angles are measured from straight up, clockwise positive, which the sin and cos below
        // turn back into a tip above the pivot.
        const float a0 = std::atan2 (r.x - p.x, p.y - r.y), a1 = std::atan2 (k.x - p.x, p.y - k.y);
        // The needle's length is the mean of the pivot's distances to the rest and peak points.
        const float len = (p.getDistanceFrom (k) + p.getDistanceFrom (r)) * 0.5f;
        // t is the fraction of the way from the rest angle to the peak angle. Bypassed gives 0,
        // the rest position.
        const float t = bypassed ? 0.0f : 20.0f / 23.0f;
        const float a = a0 + (a1 - a0) * t;
        const juce::Point<float> tip (p.x + std::sin (a) * len, p.y - std::cos (a) * len);
        // n is the unit normal to the needle, so the path is a taper 7 wide at the pivot and 2
        // wide at the tip.
        auto n = juce::Point<float> (-(tip.y - p.y), tip.x - p.x) / tip.getDistanceFrom (p);
        juce::Path needle;
        needle.startNewSubPath (p + n * 3.5f);
        needle.lineTo (tip + n * 1.0f);
        needle.lineTo (tip - n * 1.0f);
        needle.lineTo (p - n * 3.5f);
        needle.closeSubPath();
        g.saveState();
        // Clipping above p.y - 4 hides the needle's base around the pivot.
        g.reduceClipRegion (0, 0, (int) L::canvasWidth, (int) std::lround (p.y - 4.0f));
        g.setColour (juce::Colour (0xff1d1d1d));
        g.fillPath (needle);
        g.restoreState();
    }

    const float activity = bypassed ? 0.0f : 1.0f;
    // Knob positions step by 0.23 and wrap past 1, so neighbouring knobs differ: 0.15, 0.38, 0.61,
    // 0.84, then 0.07.
    float position = 0.15f;
    for (const auto& knob : L::knobs)
    {
        drawDial (g, images, rectOf (knob.rect), position, activity);
        position = std::fmod (position + 0.23f, 1.0f);
    }
    // The low switch is drawn on and the high switch off.
    drawSwitch (g, get (images, bypassed ? "switchoff_png" : "switch_png"), rectOf (L::eqLowMode.rect), true);
    drawSwitch (g, get (images, bypassed ? "switchoff_png" : "switch_png"), rectOf (L::eqHighMode.rect), false);

    g.setColour (juce::Colour (0xff2b1908));
    g.setFont (juce::Font (30.0f, juce::Font::bold));
    g.drawText ("Warm Room Glue", rectOf (L::presetNameButton.rect), juce::Justification::centred, true);

    g.setColour (juce::Colour (0x99000000));
    const auto hoverBar = rectOf (L::hoverBar.rect);
    g.fillRoundedRectangle (hoverBar, 8.0f);
    g.setColour (juce::Colour (0xfffcf3da));
    g.setFont (juce::Font (27.0f));
    // The bypassed composite shows the power button's help line; otherwise the bar shows a knob's
    // name.
    g.drawText (bypassed ? "Global power - bypass all modules; click again to restore" : "Drive amount",
                hoverBar.reduced (15.0f, 0.0f), juce::Justification::centred, true);
    return out;
}

// Builds the 1800x1355 settings card: tab layers with the chosen tab active, then either the about
// content or the general tab with a drawn diagnostics box.
juce::Image makeSettingsComposite (const ImageSet& images, bool aboutTab)
{
    juce::Image out (juce::Image::ARGB, 1800, 1355, true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const Rect card (0.0f, 0.0f, 1800.0f, 1355.0f);
    // An opaque fill first, so transparent parts of the layers are not left transparent in the
    // output.
    g.fillAll (juce::Colour (0xff1a0f08));

    drawLayer (g, images, "settings_bg_png", card);
    drawLayer (g, images, aboutTab ? "general_inactive_png" : "general_active_png", card);
    drawLayer (g, images, aboutTab ? "about_active_png" : "about_inactive_png", card);
    drawLayer (g, images, "closebutton_png", card);
    drawLayer (g, images, "settings_container_bg_png", card);

    if (aboutTab)
    {
        const auto& logo = get (images, "lanternmoth_logo_png");
        const auto content = Rect (126.0f, 196.0f, 1548.0f, 1078.0f);
        // The header is 32% of the content height, rounded. The logo is centred in it without
        // stretching, with margins of 155 at the sides and 21 above and below.
        const float headerH = std::round (0.32f * content.getHeight());
        const auto target = Rect (content.getX() + 155.0f, content.getY() + 21.0f, content.getWidth() - 310.0f,
                                  headerH - 42.0f);
        g.drawImage (logo, target, juce::RectanglePlacement::centred);
        g.setColour (juce::Colour (0xe03d2614));
        g.setFont (juce::Font (44.0f));
        g.drawText ("Design, sound, and development by Oakhollow.",
                    content.withTrimmedTop (headerH + 90.0f).withHeight (60.0f), juce::Justification::centred, false);
        g.drawText ("Special thanks to our beta testers.", content.withTrimmedTop (headerH + 230.0f).withHeight (60.0f),
                    juce::Justification::centred, false);
        g.setColour (juce::Colour (0x993d2614));
        g.drawText ("VERSION 1.1.4", content.withTrimmedTop (content.getHeight() - 200.0f).withHeight (50.0f),
                    juce::Justification::centred, false);
    }
    else
    {
        drawLayer (g, images, "general_blank_png", card);
        drawLayer (g, images, "_100_png", card);
        drawLayer (g, images, "openmanual_png", card);

        // The DIAGNOSTICS box the window draws over the tab.
        const auto box = Rect (177.0f, 212.0f, 1458.0f, 150.0f);
        g.setColour (juce::Colour (0xd93d2614));
        // The 1.6 inset keeps the 3.3-wide stroke inside box; the corner radius is 13% of the box
        // height.
        g.drawRoundedRectangle (box.reduced (1.6f), 0.13f * box.getHeight(), 3.3f);
        // The 63-high tag is centred on the box's top edge, 31.5 above and 31.5 below it.
        const auto tag = Rect (box.getX() + 24.0f, box.getY() - 31.5f, 300.0f, 63.0f);
        g.setColour (juce::Colour (0xfff5b832));
        g.fillRoundedRectangle (tag, 16.0f);
        g.setColour (juce::Colour (0xff23120a));
        g.drawRoundedRectangle (tag, 16.0f, 6.0f);
        g.setFont (juce::Font (36.0f, juce::Font::bold));
        g.drawText ("DIAGNOSTICS", tag, juce::Justification::centred, false);
        g.setColour (juce::Colour (0xeb3d2614));
        g.setFont (juce::Font (40.0f));
        g.drawText ("Version 1.1.4", Rect (228.0f, 1068.0f, 680.0f, 118.0f), juce::Justification::centredLeft, false);
    }
    return out;
}

// Builds the 1800x1355 preset window: panel and hover overlays, a group column and a preset column
// with one highlighted row each, the chosen preset's name, and the import and select strip.
juce::Image makePresetWindowComposite (const ImageSet& images)
{
    juce::Image out (juce::Image::ARGB, 1800, 1355, true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.fillAll (juce::Colour (0xff1a0f08));
    const Rect panel (0.0f, 0.0f, 1800.0f, 1355.0f);
    drawLayer (g, images, "presetwindowblank_png", panel);
    drawLayer (g, images, "pwduplicatehover_png", panel);
    drawLayer (g, images, "pwstartuphover_png", panel);

    // A few rows and the header, as the window writes them.
    g.setFont (juce::Font (38.0f, juce::Font::bold));
    const char* groups[] { "All Presets", "Drums", "Glue", "Character", "User Presets" };
    for (int i = 0; i < 5; ++i)
    {
        // Rows are 90 high from y 279.1; index 1 here and index 0 in the preset column get the
        // highlight fill.
        const auto row = Rect (60.9f, 279.1f + (float) i * 90.0f, 502.1f, 90.0f);
        if (i == 1)
        {
            g.setColour (juce::Colour (0xfff5b832));
            g.fillRect (row);
        }
        g.setColour (juce::Colour (0xff23120a));
        g.drawText (groups[i], row.withTrimmedLeft (12.0f), juce::Justification::centredLeft, false);
    }
    const char* presets[] { "Warm Room Glue", "Snare Crack", "Tape Kit", "Boom Room" };
    for (int i = 0; i < 4; ++i)
    {
        const auto row = Rect (577.4f, 279.1f + (float) i * 90.0f, 507.3f, 90.0f);
        if (i == 0)
        {
            g.setColour (juce::Colour (0xfff5b832));
            g.fillRect (row);
        }
        g.setColour (juce::Colour (0xff23120a));
        g.drawText (presets[i], row.withTrimmedLeft (12.0f), juce::Justification::centredLeft, false);
    }
    g.setFont (juce::Font (64.0f, juce::Font::bold));
    g.drawText ("Warm Room Glue", Rect (1133.9f, 392.3f, 569.1f, 118.0f), juce::Justification::centred, true);
    g.setColour (juce::Colour (0xff3d2614));
    g.setFont (juce::Font (24.0f));
    g.drawText ("FACTORY PRESET", Rect (1133.9f, 510.0f, 569.1f, 60.0f), juce::Justification::centredTop, false);

    const auto strip = Rect (60.9f, 1010.0f, 502.0f, 100.0f);
    // Both images are cropped to the same stripCrop rectangle and stretched into the same strip,
    // so select is drawn over import.
    for (const auto* name : { "import_png", "select_png" })
    {
        const auto& image = get (images, name);
        if (image.isValid())
            g.drawImage (image.getClippedImage ({ Art::stripCropX, Art::stripCropY, Art::stripCropW, Art::stripCropH }),
                         strip, juce::RectanglePlacement::stretchToFit);
    }
    return out;
}

// Lays every entry of Art::resourceInfos on a 12-column grid of 250-unit cells. Each cell holds a
// 210-unit checkerboard, the image scaled to fit over it, and a caption.
juce::Image makeContactSheet (const ImageSet& images, juce::Typeface::Ptr displayFace)
{
    constexpr int columns = 12, cellW = 250, cellH = 250, thumb = 210;
    // Ceiling division: for example, 25 resources give (25 + 11) / 12 = 3 rows.
    const int rows = (int) (Art::numResources + columns - 1) / columns;
    juce::Image out (juce::Image::ARGB, columns * cellW, rows * cellH, true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.fillAll (juce::Colour (0xff5a5048));

    for (size_t i = 0; i < Art::numResources; ++i)
    {
        const auto& info = Art::resourceInfos[i];
        // Row-major: resource i goes to column i % 12 and row i / 12.
        const int x = (int) (i % columns) * cellW, y = (int) (i / columns) * cellH;
        const auto box = juce::Rectangle<int> (x + 20, y + 8, thumb, thumb);

        // Checks show transparency.
        for (int cy = 0; cy < thumb; cy += 15)
            for (int cx = 0; cx < thumb; cx += 15)
            {
                // Because cx and cy are multiples of 15, (cx + cy) / 15 is the square's column
                // plus its row, so its parity alternates like a chessboard.
                g.setColour (((cx + cy) / 15) % 2 == 0 ? juce::Colour (0xff8a8078) : juce::Colour (0xff6e655e));
                g.fillRect (box.getX() + cx, box.getY() + cy, 15, 15);
            }

        juce::String caption (info.name);
        const auto it = images.find (info.name);
        if (it != images.end() && it->second.isValid())
        {
            // Scaled to fit with its aspect kept and centred. Only images found get their pixel
            // size added to the caption.
            g.drawImageWithin (it->second, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                               juce::RectanglePlacement::centred);
            caption << "  " << it->second.getWidth() << "x" << it->second.getHeight();
        }
        else if (juce::String (info.name) == "Bangers_ttf")
        {
            g.setColour (juce::Colour (0xfff5e6c8));
            // The font resource has no image, so it is shown as sample text in the given typeface,
            // or as a notice in a bold default font when none is given.
            g.setFont (displayFace != nullptr ? juce::Font (displayFace).withHeight (46.0f)
                                              : juce::Font (30.0f, juce::Font::bold));
            g.drawFittedText (displayFace != nullptr ? "Bangers\nLANTERNMOTH\n0123456789"
                                                     : "(display font\nnot installed)",
                              box, juce::Justification::centred, 3);
        }

        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        // Under the thumbnail, 4 in from each side of the cell, with an ellipsis if too long.
        g.drawText (caption, x + 4, y + thumb + 12, cellW - 8, 24, juce::Justification::centred, true);
    }
    return out;
}
} // namespace Lanternmoth::ArtGen

// The main window's art: the chassis, the five module panels (lit and
// unlit), the VU meter, the input/output strip, the top bar with its hover
// layers, the EQ fill and the glow atlas of the resampler keys.
#include "resources/generator/ArtRegistry.h"

#include "editor/ArtCatalogue.h"

#include <cmath>

namespace Lanternmoth::ArtGen
{
using namespace Palette;
namespace L = Lanternmoth::MainLayout;
using MainArt::rectOf;

namespace
{
using Rect = juce::Rectangle<float>;
using Point = juce::Point<float>;

// Looks up the sprite spec by name in the art catalogue and turns its integer content box into a
// float canvas rectangle. The name must be one the catalogue knows, and the jassert checks this in
// debug builds.
Rect contentOf (const char* name)
{
    const auto* spec = Art::findSpriteSpec (name);
    jassert (spec != nullptr);
    return { (float) spec->contentX, (float) spec->contentY, (float) spec->contentW, (float) spec->contentH };
}

// The plate of a panel sits inside its content rectangle, leaving room for
// its shadow at the bottom.
Rect plateArea (const char* name) { return contentOf (name).withTrimmedBottom (4.0f).reduced (1.0f, 0.0f); }

// Shared plate corner radius, so the module panels from makePanel and the VU panel's plate have
// matching corners.
constexpr float plateCorner = 30.0f;

using PanelContent = std::function<void (juce::Graphics&, const Layer&, bool isLit)>;

// Builds one module panel image. It paints the shared plate first and then the module's own
// printing through the content callback, so the callback draws on top of the plate.
juce::Image makePanel (const char* name, bool isLit, uint32_t seed, const PanelContent& content)
{
    auto layer = spriteLayer (name);
    {
        // The Graphics lives in its own block so it is released before dim() works on the pixels
        // and the image is returned.
        auto g = layer.makeGraphics();
        drawPlate (*g, layer, plateArea (name), plateCorner, isLit, seed);
        content (*g, layer, isLit);
    }
    // The unlit variant is the same drawing darkened afterwards with fixed factors. The on and off
    // images of a panel are always built with the same seed and content callback, so they differ
    // only by isLit.
    if (! isLit)
        dim (layer.image, 0.64f, 0.6f, 0.55f);
    return layer.image;
}

// Draws each knob at the rectangle the main layout gives for its ID. Its print data from MainArt
// supplies the label, the bipolar flag and whether the label sits above. Every ID passed here must
// exist in the layout, which the jassert checks.
void drawKnobs (juce::Graphics& g, bool isLit, std::initializer_list<const char*> ids)
{
    for (const auto* id : ids)
    {
        const auto* knob = L::findKnob (id);
        jassert (knob != nullptr);
        const auto& print = MainArt::printOf (id);
        drawKnob (g, rectOf (knob->rect), print.label, isLit, print.bipolar, print.labelAbove);
    }
}

// index selects the entry in L::modules: the panel functions below use 0 for drive, 1 tape, 2
// boom, 3 resampler and 4 compressor.
void drawTitle (juce::Graphics& g, const Layer& layer, int index, bool isLit)
{
    const auto& module = L::modules[index];
    drawTitleBadge (g, layer, rectOf (module.rect), module.title, isLit);
}

// Lit panels show a small jewel lamp beside the title: the module is on.
void drawPilot (juce::Graphics& g, const Layer& layer, Point centre, bool isLit)
{
    // A 22 px square centred on the given point; the lit core below is this square reduced by 3,
    // so it is 16 px across.
    const auto lamp = Rect (22.0f, 22.0f).withCentre (centre);
    drawLampSocket (g, lamp, isLit);
    if (isLit)
    {
        juce::Path core;
        core.addEllipse (lamp.reduced (3.0f));
        // The blurred glow is drawn before the solid core so the crisp gradient sits on top of its
        // own halo.
        drawBlurredPath (g, layer, core, amber.withAlpha (0.9f), 6);
        // A radial gradient centred 2 px up and left of the lamp centre, reaching amber 8 px down
        // and right. The bright spot is therefore off-centre, like a highlight on a bead.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffff6cf), centre.x - 2.0f, centre.y - 2.0f, amber,
                                                 centre.x + 8.0f, centre.y + 8.0f, true));
        g.fillPath (core);
    }
}

// Draws a framed group: a faint fill, a dark outline, and a white outline 1.5 px lower that acts
// as a highlight edge. An empty heading leaves the box without a tag.
void drawGroupBox (juce::Graphics& g, Rect area, const juce::String& heading)
{
    g.setColour (umber.withAlpha (0.08f));
    g.fillRoundedRectangle (area, 16.0f);
    g.setColour (umber.withAlpha (0.45f));
    g.drawRoundedRectangle (area, 16.0f, 1.6f);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.drawRoundedRectangle (area.translated (0.0f, 1.5f), 16.0f, 1.0f);

    if (heading.isNotEmpty())
    {
        // The tag rectangle is 30 px tall and starts 15 px above the box, so it is centred on the
        // top edge. It is inset 24 px on each side.
        const auto tag = Rect (area.getX() + 24.0f, area.getY() - 15.0f, area.getWidth() - 48.0f, 30.0f);
        const auto text = textPath (heading, tag, displayFont (26.0f), juce::Justification::centred, 0.14f);
        // The backing box is sized from the laid-out text's real bounds plus padding, not from the
        // tag. A short heading like "EQ" therefore gets a small label that hides only its own
        // stretch of the frame line.
        const auto box = text.getBounds().expanded (12.0f, 4.0f);
        g.setColour (juce::Colour (0xfff1e2c0));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (umber.withAlpha (0.45f));
        g.drawRoundedRectangle (box, 6.0f, 1.4f);
        g.setColour (ink);
        g.fillPath (text);
    }
}

//==============================================================================
void drawDrivePanel (juce::Graphics& g, const Layer& layer, bool isLit)
{
    // The drive module is entry 0 in L::modules; the pilot lamp position and the MODE box are
    // fixed canvas coordinates.
    drawTitle (g, layer, 0, isLit);
    drawPilot (g, layer, { 325.0f, 637.0f }, isLit);
    drawKnobs (g, isLit, { L::ID::distDrive, L::ID::distCrunch, L::ID::distDamp });

    drawGroupBox (g, { 588.0f, 676.0f, 306.0f, 276.0f }, "MODE");
    // Draws four rows, one per entry of L::driveModes. Each lamp socket comes from the layout. Its
    // legend starts 22 px right of the lamp and is 34 px tall, centred on the lamp's centre line.
    // The legend text is picked by the mode's value, not by the loop index.
    for (int i = 0; i < 4; ++i)
    {
        const auto& mode = L::driveModes[i];
        const auto lamp = rectOf (mode.light);
        drawLampSocket (g, lamp, isLit);
        const auto row = Rect (lamp.getRight() + 22.0f, lamp.getCentreY() - 17.0f, 200.0f, 34.0f);
        drawLegend (g, MainArt::driveModeLegends[mode.mode], row, 34.0f, ink, juce::Justification::centredLeft);
    }
}

void drawTapePanel (juce::Graphics& g, const Layer& layer, bool isLit)
{
    // The tape module is entry 1 in L::modules.
    drawTitle (g, layer, 1, isLit);
    drawPilot (g, layer, { 860.0f, 1083.0f }, isLit);
    drawKnobs (g, isLit, { L::ID::tapeSat, L::ID::tapeWow, L::ID::tapeFlutter, L::ID::tapeWear, L::ID::tapeFlux });

    // The reel window: smoked glass in a brass frame. The reels turn behind it.
    const auto window = Rect (40.0f, 1008.0f, 562.0f, 536.0f);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    // A white shape, 2 px lower and the size of the frame, peeks out under it as a lit lower edge.
    g.fillRoundedRectangle (window.expanded (7.0f).translated (0.0f, 2.0f), 30.0f);
    // A diagonal gradient across the frame, light at the top-left and dark at the bottom-right,
    // passing through brass halfway.
    juce::ColourGradient frame (juce::Colour (0xfff3e0b4), window.getX(), window.getY(), juce::Colour (0xff6d4e2c),
                                window.getRight(), window.getBottom(), false);
    frame.addColour (0.5, brass);
    g.setGradientFill (frame);
    g.fillRoundedRectangle (window.expanded (7.0f), 30.0f);
    // A vertical gradient from 60 px above the window's bottom up to its top. Only the dark base
    // colour depends on isLit.
    juce::ColourGradient smoke (isLit ? juce::Colour (0xff4a2a12) : juce::Colour (0xff22140b), window.getCentreX(),
                                window.getBottom() - 60.0f, glass, window.getCentreX(), window.getY(), false);
    g.setGradientFill (smoke);
    g.fillRoundedRectangle (window, 24.0f);

    if (isLit)
    {
        // A lit-only radial amber wash centred on the bottom middle of the window. It fades out at
        // the distance to a point 120 px below the window's top.
        juce::ColourGradient warm (amber.withAlpha (0.28f), window.getCentreX(), window.getBottom(),
                                   amber.withAlpha (0.0f), window.getCentreX(), window.getY() + 120.0f, true);
        g.setGradientFill (warm);
        g.fillRoundedRectangle (window, 24.0f);
    }

    // Faint guide printing inside the window: the tape path.
    g.setColour (cream.withAlpha (0.12f));
    // The guide outline is inset 14 px from the window with a smaller corner radius, so it follows
    // the glass edge.
    g.drawRoundedRectangle (window.reduced (14.0f), 16.0f, 1.2f);
    drawText (g, "LANTERNMOTH  TAPE  TRANSPORT",
              Rect (window.getX(), window.getBottom() - 36.0f, window.getWidth(), 20.0f), displayFont (18.0f),
              cream.withAlpha (0.35f), juce::Justification::centred, 0.25f);
}

void drawBoomPanel (juce::Graphics& g, const Layer& layer, bool isLit)
{
    // The boom module is entry 2 in L::modules.
    drawTitle (g, layer, 2, isLit);
    drawPilot (g, layer, { 1462.0f, 1078.0f }, isLit);
    drawKnobs (g, isLit, { L::ID::compBoomAmount, L::ID::compBoomFreq, L::ID::compBoomDecay });

    // The solo LED's bezel; the LED itself is drawn live.
    const auto led = rectOf (L::boomSolo.rect);
    const auto c = led.getCentre();
    // A 96 px bezel centred on the layout's LED rectangle, whatever that rectangle's size. Its
    // shadow is the same circle moved 2 px down and grown by 2 px.
    const auto bezel = Rect (96.0f, 96.0f).withCentre (c);
    g.setColour (ink.withAlpha (0.35f));
    g.fillEllipse (bezel.translated (0.0f, 2.0f).expanded (2.0f));
    juce::ColourGradient ring (juce::Colour (0xfff6e6c0), bezel.getX(), bezel.getY(), juce::Colour (0xff6d4e2c),
                               bezel.getRight(), bezel.getBottom(), false);
    ring.addColour (0.5, brass);
    g.setGradientFill (ring);
    g.fillEllipse (bezel);
    g.setColour (glass);
    // The glass inside the brass ring is the bezel reduced by 10, leaving a 10 px ring.
    g.fillEllipse (bezel.reduced (10.0f));
    // The SOLO legend is 160 px wide, centred on the LED and placed 3 px below the LED rectangle.
    drawLegend (g, "SOLO", Rect (c.x - 80.0f, led.getBottom() + 3.0f, 160.0f, 32.0f), 32.0f, ink);
}

void drawResamplerPanel (juce::Graphics& g, const Layer& layer, bool isLit)
{
    // The resampler module is entry 3 in L::modules; the two group boxes are fixed canvas
    // rectangles.
    drawTitle (g, layer, 3, isLit);
    drawPilot (g, layer, { 440.0f, 1619.0f }, isLit);
    drawKnobs (g, isLit, { L::ID::resMix });

    drawGroupBox (g, { 304.0f, 1700.0f, 560.0f, 138.0f }, "SAMPLE RATE");
    drawGroupBox (g, { 304.0f, 1874.0f, 560.0f, 144.0f }, "BIT DEPTH");

    // The rate keys are printed in their resting form here (last argument false), inset 3 px from
    // their layout rectangles. Their glowing versions come from makeGlowAtlas, which passes true.
    for (const auto& button : L::rateButtons)
        drawKey (g, rectOf (button.rect).reduced (3.0f), button.legend, isLit, false);
}

void drawCompressorPanel (juce::Graphics& g, const Layer& layer, bool isLit)
{
    // The compressor module is entry 4 in L::modules.
    drawTitle (g, layer, 4, isLit);
    drawPilot (g, layer, { 1430.0f, 1630.0f }, isLit);
    drawLegend (g, "GAIN REDUCTION", Rect (1462.0f, 1612.0f, 280.0f, 34.0f), 30.0f, ink);
    drawKnobs (g, isLit, { L::ID::compAmount, L::ID::compTransients, L::ID::compAttack, L::ID::compRelease });

    // The gain-reduction window: a backlit scale the live bar grows over.
    const auto gauge = rectOf (L::compGauge.rect);
    // This layer stack runs from the back forward: a white highlight 2 px low, a dark bezel 8 px
    // wider than the gauge, then the face itself.
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillRoundedRectangle (gauge.expanded (8.0f).translated (0.0f, 2.0f), 12.0f);
    g.setColour (ink);
    g.fillRoundedRectangle (gauge.expanded (8.0f), 12.0f);
    // The face gradient runs horizontally across the gauge. isLit only chooses brighter or duller
    // end colours.
    juce::ColourGradient face (isLit ? juce::Colour (0xfffff4d6) : juce::Colour (0xffb8a88a), gauge.getX(),
                               gauge.getCentreY(), isLit ? juce::Colour (0xfff0cf84) : juce::Colour (0xff8f7f62),
                               gauge.getRight(), gauge.getCentreY(), false);
    g.setGradientFill (face);
    g.fillRoundedRectangle (gauge, 5.0f);

    // Draws 21 ticks for 0 to 20 dB of reduction, spread evenly across the width with 0 at the
    // left. For db = 5, x = left + width * 5 / 20, a quarter of the way across. Every fifth tick
    // is major: 3 px wide and 22 px long at the top, with a matching tick 13.2 px long at the
    // bottom. Majors get the labels "0", "-5", "-10", "-15" and "-20" above the gauge.
    for (int db = 0; db <= 20; ++db)
    {
        const float x = gauge.getX() + gauge.getWidth() * (float) db / 20.0f;
        const bool major = db % 5 == 0;
        g.setColour (ink.withAlpha (major ? 0.85f : 0.5f));
        const float len = major ? 22.0f : 12.0f;
        g.fillRect (Rect (x - (major ? 1.5f : 1.0f), gauge.getY(), major ? 3.0f : 2.0f, len));
        g.fillRect (Rect (x - (major ? 1.5f : 1.0f), gauge.getBottom() - len * 0.6f, major ? 3.0f : 2.0f, len * 0.6f));
        if (major)
            drawLegend (g, db == 0 ? "0" : "-" + juce::String (db),
                        Rect (x - 40.0f, gauge.getY() - 36.0f, 80.0f, 26.0f), 26.0f, ink);
    }
    // A top-edge shadow fading out over 16 px, drawn last so it darkens ticks and face alike.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.3f), gauge.getY(),
                                                       juce::Colours::black.withAlpha (0.0f), gauge.getY() + 16.0f));
    g.fillRoundedRectangle (gauge, 5.0f);
}

//==============================================================================
// VU meter angles (measured from straight up, clockwise) follow the needle's
// pivot, rest and full-scale points.
struct VuGeometry
{
    // Member order matters: a0, a1 and length read rest, peak and pivot, which are initialised
    // first because they are declared first.
    Rect rest = rectOf (L::vuRest.rect), peak = rectOf (L::vuPeak.rect);
    Point pivot = rectOf (L::vuPivot.rect).getCentre();
    // atan2 (dx, -dy) gives the angle clockwise from straight up, because canvas y grows
    // downwards. A point directly above the pivot gives 0, and one directly to its right gives
    // +pi/2.
    float a0 = std::atan2 (rest.getCentreX() - pivot.x, pivot.y - rest.getCentreY());
    float a1 = std::atan2 (peak.getCentreX() - pivot.x, pivot.y - peak.getCentreY());
    // The needle radius is the mean of the pivot's distances to the rest and full-scale points.
    float length = (pivot.getDistanceFrom (peak.getCentre()) + pivot.getDistanceFrom (rest.getCentre())) * 0.5f;

    // Maps -20 dB to +3 dB linearly onto a0 to a1 and clamps outside that range. 0 dB gives 20 /
    // 23, about 0.87 of the sweep. -30 dB clamps to a0.
    float angleFor (float db) const { return a0 + (a1 - a0) * juce::jlimit (0.0f, 1.0f, (db + 20.0f) / 23.0f); }
    // The inverse of the angle convention above: sin gives x, and -cos gives y, so angle 0 points
    // up.
    Point at (float angle, float radius) const { return pivot + Point (std::sin (angle), -std::cos (angle)) * radius; }
};

juce::Image makeVuPanel()
{
    // There is only one VU image, and its plate is always drawn lit.
    auto layer = spriteLayer ("VU_png");
    auto g = layer.makeGraphics();
    drawPlate (*g, layer, plateArea ("VU_png"), plateCorner, true, 31u);

    const VuGeometry vu;
    // The face window is a fixed canvas rectangle. The pivot, rest and peak points come from the
    // layout, so the scale follows the needle geometry rather than this rectangle.
    const auto window = Rect (1182.0f, 688.0f, 364.0f, 244.0f);

    // Brass bezel and the backlit face.
    g->setColour (juce::Colours::white.withAlpha (0.5f));
    g->fillRoundedRectangle (window.expanded (12.0f).translated (0.0f, 2.0f), 26.0f);
    juce::ColourGradient frame (juce::Colour (0xfff6e6c0), window.getX(), window.getY(), juce::Colour (0xff5f4324),
                                window.getRight(), window.getBottom(), false);
    frame.addColour (0.5, brass);
    g->setGradientFill (frame);
    g->fillRoundedRectangle (window.expanded (12.0f), 26.0f);
    g->setColour (ink);
    // The dark inset, 3 px larger than the face, shows as a thin black lip between the brass and
    // the face.
    g->fillRoundedRectangle (window.expanded (3.0f), 18.0f);

    // A radial face gradient, bright just above the pivot and warmer towards the top-right corner.
    juce::ColourGradient face (juce::Colour (0xfffff8e2), vu.pivot.x, vu.pivot.y - 60.0f, juce::Colour (0xfff2c767),
                               window.getRight(), window.getY(), true);
    g->setGradientFill (face);
    g->fillRoundedRectangle (window, 16.0f);

    // Scale: the arc, the red zone from 0 to +3, ticks and numbers.
    const float r = vu.length;
    juce::Path arc;
    // JUCE measures arc angles clockwise from 12 o'clock, the same convention as VuGeometry, so a0
    // and a1 can be passed straight in. The main arc sits 6 px outside the needle tip.
    arc.addCentredArc (vu.pivot.x, vu.pivot.y, r + 6.0f, r + 6.0f, 0.0f, vu.a0, vu.a1, true);
    g->setColour (ink);
    g->strokePath (arc, juce::PathStrokeType (2.2f));
    juce::Path redZone;
    // The red band is 13 px outside the needle tip. It runs from the 0 dB angle to full scale, and
    // its butt caps end it squarely at those two angles.
    redZone.addCentredArc (vu.pivot.x, vu.pivot.y, r + 13.0f, r + 13.0f, 0.0f, vu.angleFor (0.0f), vu.a1, true);
    g->setColour (red);
    g->strokePath (redZone, juce::PathStrokeType (12.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Numbered marks where they have room; the top of the scale is crowded.
    const int marks[] { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 };
    // Every listed value gets a major tick from r + 2 outwards. Only -20, -10, -5, -3, 0 and +3
    // are long and numbered, at r + 40. Positive values are drawn in red.
    for (const int db : marks)
    {
        const float a = vu.angleFor ((float) db);
        const bool numbered = db == -20 || db == -10 || db == -5 || db == -3 || db == 0 || db == 3;
        g->setColour (db > 0 ? red : ink);
        g->drawLine (juce::Line<float> (vu.at (a, r + 2.0f), vu.at (a, r + (numbered ? 24.0f : 17.0f))),
                     numbered ? 3.0f : 2.0f);
        if (numbered)
        {
            const auto centre = vu.at (a, r + 40.0f);
            // juce::String of an int writes only a minus sign, so positive values get their "+"
            // added here.
            const juce::String text = db > 0 ? "+" + juce::String (db) : juce::String (db);
            drawText (*g, text, Rect (64.0f, 26.0f).withCentre (centre), displayFont (26.0f), db > 0 ? red : ink);
        }
    }
    // The minor ticks split the angle sweep into 20 equal steps rather than following dB values.
    // Each step is 23 / 20 = 1.15 dB of the linear mapping.
    for (int i = 0; i <= 20; ++i)
    {
        const float a = vu.a0 + (vu.a1 - vu.a0) * (float) i / 20.0f;
        g->setColour (ink.withAlpha (0.5f));
        g->drawLine (juce::Line<float> (vu.at (a, r + 2.0f), vu.at (a, r + 10.0f)), 1.2f);
    }

    drawText (*g, "VU", Rect (vu.pivot.x - 60.0f, vu.pivot.y - 88.0f, 120.0f, 42.0f), displayFont (44.0f), ink);
    drawText (*g, "dB", Rect (vu.pivot.x + 38.0f, vu.pivot.y - 74.0f, 40.0f, 22.0f), displayFont (22.0f), umber);

    // The pivot housing: a dark cap across the bottom of the face.
    juce::Path housing;
    // The housing is a rectangle from 4 px above the pivot to the window bottom, joined with a 92
    // px disc centred 10 px below the pivot.
    housing.addRectangle (window.getX(), vu.pivot.y - 4.0f, window.getWidth(), window.getBottom() - vu.pivot.y + 4.0f);
    housing.addEllipse (Rect (92.0f, 92.0f).withCentre (vu.pivot.translated (0.0f, 10.0f)));
    // The clip keeps the housing inside the face window. saveState and restoreState undo that clip
    // before the brass pivot cap and later layers are drawn.
    g->saveState();
    g->reduceClipRegion (window.toNearestInt());
    g->setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xff3b2414), vu.pivot.y - 40.0f, ink, window.getBottom()));
    g->fillPath (housing);
    g->restoreState();
    g->setColour (brass);
    g->fillEllipse (Rect (18.0f, 18.0f).withCentre (vu.pivot));
    drawText (*g, "OUTPUT", Rect (window.getX(), window.getBottom() - 32.0f, window.getWidth(), 20.0f),
              displayFont (20.0f), cream.withAlpha (0.7f), juce::Justification::centred, 0.3f);

    // Glass sheen.
    g->setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), window.getX(), window.getY(),
                                              juce::Colours::white.withAlpha (0.0f), window.getX() + 180.0f,
                                              window.getY() + 160.0f, false));
    g->fillRoundedRectangle (window, 16.0f);

    // The peak lamp and its legend.
    const auto peakLight = rectOf (L::vuPeakLight.rect);
    // The peak lamp socket is always drawn in its lit form, matching the lit-only VU plate.
    drawLampSocket (*g, peakLight, true);
    drawLegend (*g, "PEAK", Rect (peakLight.getCentreX() - 50.0f, peakLight.getBottom() + 12.0f, 100.0f, 26.0f), 26.0f,
                ink);

    // The maker's badge on the left: the moth and its name.
    drawMothEmblem (*g, layer, Rect (970.0f, 600.0f, 170.0f, 170.0f), true);
    drawLegend (*g, "LANTERNMOTH", Rect (955.0f, 780.0f, 200.0f, 30.0f), 30.0f, ink);
    drawLegend (*g, "DRUM BUS", Rect (955.0f, 814.0f, 200.0f, 22.0f), 22.0f, red);
    // Five grooves, 22 px apart, starting at y = 860 under the badge.
    for (int i = 0; i < 5; ++i)
        drawInsetGroove (*g, Rect (978.0f, 860.0f + (float) i * 22.0f, 154.0f, 9.0f), 4.5f, ink.withAlpha (0.85f));

    return layer.image;
}

//==============================================================================
// The groove runs under the whole range control.
const Rect eqRange = rectOf (L::eqRange.rect);
// The groove spans exactly the range control's width at a fixed height. The printed groove, the EQ
// ticks and every makeEqBand layer all measure from these shared rectangles, so they line up.
const Rect eqGroove { eqRange.getX(), 2188.0f, eqRange.getWidth(), 56.0f };

void drawEqSection (juce::Graphics& g, bool isLit)
{
    // The EQ group box is a fixed canvas rectangle on the IO panel.
    drawGroupBox (g, { 300.0f, 2106.0f, 940.0f, 214.0f }, "EQ");

    // The printed groove extends 10 px beyond the range control on each side.
    drawInsetGroove (g, eqGroove.expanded (10.0f, 0.0f), 20.0f, juce::Colour (0xff1e120a));

    // Ticks at the usual decades; numbers only where they have room (the
    // range is skewed, so the low end is crowded).
    struct Mark
    {
        float hz;
        const char* text;
    };
    // A null text gives an unlabelled, shorter tick.
    const Mark marks[] { { 20.0f, "20" },     { 50.0f, "50" },    { 100.0f, nullptr },  { 200.0f, "200" },
                         { 500.0f, nullptr }, { 1000.0f, "1K" },  { 2000.0f, nullptr }, { 5000.0f, "5K" },
                         { 10000.0f, "10K" }, { 20000.0f, "20K" } };
    for (const auto& mark : marks)
    {
        // Each mark's x comes from MainArt::eqProportion, the same mapping from frequency to
        // position across the range control. The ticks therefore share the handles' skew.
        const float x = eqRange.getX() + eqRange.getWidth() * MainArt::eqProportion (mark.hz);
        g.setColour (ink.withAlpha (0.8f));
        // Ticks start 6 px below the groove: labelled ones are 12 px long and plain ones 7 px.
        // Labels sit 20 px below the groove.
        g.fillRect (Rect (x - 1.0f, eqGroove.getBottom() + 6.0f, 2.0f, mark.text != nullptr ? 12.0f : 7.0f));
        if (mark.text != nullptr)
            drawLegend (g, mark.text, Rect (x - 40.0f, eqGroove.getBottom() + 20.0f, 80.0f, 24.0f), 24.0f, ink);
    }
    drawLegend (g, "HZ", Rect (1112.0f, eqGroove.getBottom() + 20.0f, 40.0f, 24.0f), 20.0f, umber);

    // Switch plates with the two positions printed on them.
    for (const auto& sw : { rectOf (L::eqLowMode.rect), rectOf (L::eqHighMode.rect) })
    {
        // Each switch plate is 8 px wider and 10 px shorter than the switch's layout rectangle,
        // with the same centre.
        const auto plate = sw.withSizeKeepingCentre (sw.getWidth() + 8.0f, sw.getHeight() - 10.0f);
        g.setColour (umber.withAlpha (0.12f));
        g.fillRoundedRectangle (plate, 10.0f);
        g.setColour (umber.withAlpha (0.5f));
        g.drawRoundedRectangle (plate, 10.0f, 1.4f);
        // A 34 px brass nut centred on the switch, with a shadow 2 px below it. SHELF is printed
        // above the switch and CUT below it.
        const auto nut = Rect (34.0f, 34.0f).withCentre (sw.getCentre());
        g.setColour (ink.withAlpha (0.4f));
        g.fillEllipse (nut.translated (0.0f, 2.0f));
        g.setColour (brass);
        g.fillEllipse (nut);
        drawLegend (g, "SHELF", Rect (sw.getCentreX() - 50.0f, sw.getY() - 30.0f, 100.0f, 24.0f), 24.0f, ink);
        drawLegend (g, "CUT", Rect (sw.getCentreX() - 50.0f, sw.getBottom() + 6.0f, 100.0f, 24.0f), 24.0f, ink);
    }
    // The EQ printing is the same in both states; the unlit IO image still darkens through
    // makePanel's dim().
    juce::ignoreUnused (isLit);
}

void drawIoPanel (juce::Graphics& g, const Layer& layer, bool isLit)
{
    // The IO panel has no title or pilot lamp and draws nothing that needs the layer.
    juce::ignoreUnused (layer);
    drawKnobs (g, isLit, { L::ID::inputGain, L::ID::masterDryWet, L::ID::outputGain });
    drawEqSection (g, isLit);

    // The hover read-out runs along the bottom: a printed rule marks its lane.
    g.setColour (umber.withAlpha (0.3f));
    // The rule is a 1.5 px dark line with a 1 px white line directly under it, which reads as an
    // engraved groove.
    g.fillRect (Rect (70.0f, 2336.0f, 1660.0f, 1.5f));
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.fillRect (Rect (70.0f, 2337.5f, 1660.0f, 1.0f));
}

// The EQ's lit band: drawn between the two handles.
juce::Image makeEqBand (const char* name, bool isLit, bool fill)
{
    // Each EQ band image is a layer over the same fixed canvas rectangle around the groove, so the
    // editor can place all four variants identically.
    Layer layer (Rect (433.0f, 2163.0f, 673.0f, 102.0f));
    auto g = layer.makeGraphics();
    // The band is the groove inset by 2 px at the sides and 7 px at top and bottom. With the 56 px
    // groove it is 42 px tall, with fully round ends.
    const auto bar = eqGroove.reduced (2.0f, 7.0f);

    // fill false makes the track images (eqslider and eqslideroff): a groove slightly narrower
    // than the printed one, plus a thin amber rim when lit.
    if (! fill)
    {
        drawInsetGroove (*g, eqGroove.expanded (4.0f, 0.0f), 20.0f, juce::Colour (0xff1e120a));
        if (isLit)
        {
            g->setColour (amber.withAlpha (0.3f));
            g->drawRoundedRectangle (eqGroove.reduced (3.0f), 16.0f, 1.5f);
        }
    }
    else if (isLit)
    {
        // A lit band with its light spilling over the groove's lips.
        juce::Path band;
        // The order matters here. The wide soft spill goes first, then the tight blur, then the
        // solid gradient band, then a highlight over the top 70 %, then a 4 px bright centre line.
        // Each layer sits over the glow before it.
        band.addRoundedRectangle (bar, bar.getHeight() * 0.5f);
        juce::Path spill;
        spill.addRoundedRectangle (bar.expanded (0.0f, 12.0f), 20.0f);
        drawBlurredPath (*g, layer, spill, amber.withAlpha (0.5f), 5);
        drawBlurredPath (*g, layer, band, amber.withAlpha (0.9f), 4);
        g->setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe08a1a), bar.getY(),
                                                            juce::Colour (0xffc8701a), bar.getBottom()));
        g->fillPath (band);
        g->setGradientFill (juce::ColourGradient::vertical (amber.withAlpha (0.0f), bar.getY(),
                                                            juce::Colour (0xfffff3c4), bar.getCentreY()));
        g->fillRoundedRectangle (bar.withSizeKeepingCentre (bar.getWidth() - 8.0f, bar.getHeight() * 0.7f),
                                 bar.getHeight() * 0.3f);
        g->setColour (juce::Colour (0xfffffbea));
        g->fillRoundedRectangle (bar.withSizeKeepingCentre (bar.getWidth() - 16.0f, 4.0f), 2.0f);
    }
    else
    {
        // Unlit: the same band as dull amber glass, with a faint rim.
        juce::Path spill;
        spill.addRoundedRectangle (bar.expanded (0.0f, 12.0f), 20.0f);
        // The unlit band repeats the lit layout with dull colours and a single blur. The spill
        // again reaches 12 px above and below the band.
        drawBlurredPath (*g, layer, spill, juce::Colour (0xff6a4a24).withAlpha (0.35f), 5);
        g->setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff7a5a2c), bar.getY(),
                                                            juce::Colour (0xff4e361a), bar.getBottom()));
        g->fillRoundedRectangle (bar, bar.getHeight() * 0.5f);
        g->setColour (juce::Colour (0xffa88a58).withAlpha (0.6f));
        g->fillRoundedRectangle (bar.withSizeKeepingCentre (bar.getWidth() - 16.0f, 3.0f), 1.5f);
    }

    // The name argument does not affect the drawing; all four variants differ only through isLit
    // and fill.
    juce::ignoreUnused (name);
    return layer.image;
}

//==============================================================================
// Top bar: a dark strip with cream keys; hover layers are the same keys lit.
struct BarKey
{
    Rect face;     // on the canvas, where the key is
    Rect glowFace; // where its hover layer draws it
};

// Maps the hover sprite's content box, inset 4 px, from the reference frame onto the target
// button. The x offset and the width scale by target width / reference width, while y and height
// stay as they are. With a 100 px reference, a 150 px target and content 10 px into the reference
// and 80 px wide, kx = 1.5. The face then starts 15 px into the target and is 120 px wide.
Rect faceFromContent (const char* hoverName, Rect reference, Rect target)
{
    const auto content = contentOf (hoverName).reduced (4.0f);
    const float kx = target.getWidth() / reference.getWidth();
    return { target.getX() + (content.getX() - reference.getX()) * kx, content.getY(), content.getWidth() * kx,
             content.getHeight() };
}

void drawGear (juce::Graphics& g, Point c, float r, juce::Colour colour)
{
    juce::Path gear;
    // The outline has 16 segments, alternating between radius r and 0.76 r. Each segment is a
    // straight chord at one radius, and the next segment starts at the other radius, so the path
    // steps in and out radially. This gives eight flat-topped teeth. Angles run clockwise from
    // straight up.
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i)
    {
        const float a0 = juce::MathConstants<float>::twoPi * (float) i / (float) (teeth * 2);
        const float a1 = juce::MathConstants<float>::twoPi * (float) (i + 1) / (float) (teeth * 2);
        const float radius = (i % 2 == 0) ? r : r * 0.76f;
        const Point p0 = c + Point (std::sin (a0), -std::cos (a0)) * radius;
        const Point p1 = c + Point (std::sin (a1), -std::cos (a1)) * radius;
        if (i == 0)
            gear.startNewSubPath (p0);
        else
            gear.lineTo (p0);
        gear.lineTo (p1);
    }
    gear.closeSubPath();
    // The centre hole is 0.7 r across. Even-odd filling (non-zero winding switched off) makes it
    // cut through the gear instead of filling over it.
    gear.addEllipse (Rect (r * 0.7f, r * 0.7f).withCentre (c));
    gear.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (gear);
}

void drawArrow (juce::Graphics& g, Rect face, bool left, juce::Colour colour)
{
    const auto c = face.getCentre();
    // The triangle's size is 26 % of the face height. The tip is s from the centre, and the base
    // is 0.8 s behind it, s high on either side.
    const float s = face.getHeight() * 0.26f;
    juce::Path tri;
    if (left)
        tri.addTriangle (c.x - s, c.y, c.x + s * 0.8f, c.y - s, c.x + s * 0.8f, c.y + s);
    else
        tri.addTriangle (c.x + s, c.y, c.x - s * 0.8f, c.y - s, c.x - s * 0.8f, c.y + s);
    g.setColour (colour);
    g.fillPath (tri);
    // The stroke after the fill rounds off the triangle's corners and makes the arrow 1.5 px
    // fatter all round.
    g.strokePath (tri, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawPowerIcon (juce::Graphics& g, Rect face, juce::Colour colour)
{
    const auto c = face.getCentre();
    const float r = face.getHeight() * 0.24f;
    juce::Path arc;
    // An arc from 35 to 325 degrees clockwise from 12 o'clock leaves a 70 degree gap at the top.
    // The arc is centred 2 px below the face centre.
    arc.addCentredArc (c.x, c.y + 2.0f, r, r, 0.0f, juce::degreesToRadians (35.0f), juce::degreesToRadians (325.0f),
                       true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The stem runs from 4 px above the arc's top down to the arc's centre, through the gap.
    g.drawLine (juce::Line<float> (c.x, c.y - r - 4.0f, c.x, c.y + 2.0f), 5.0f);
}

enum class KeyStyle
{
    // rest is the printed key on the bar; hover and alarm are the glowing versions drawn into
    // hover layers.
    rest,
    hover,
    // alarm is the red glow, used for the power key's hover image.
    alarm
};

void drawBarKey (juce::Graphics& g, const Layer& layer, Rect face, KeyStyle style)
{
    juce::Path shape;
    shape.addRoundedRectangle (face, 12.0f);

    if (style == KeyStyle::rest)
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // The resting key's shadow is the key shape moved 3 px down and grown 1.5 px.
        g.fillRoundedRectangle (face.translated (0.0f, 3.0f).expanded (1.5f), 13.0f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfff3e5c6), face.getY(),
                                                           juce::Colour (0xffc9b287), face.getBottom()));
        g.fillPath (shape);
    }
    else
    {
        // Both glowing styles share one recipe, a blurred halo and then a radial fill from the
        // centre. Only the colours change between amber for hover and red for alarm.
        const auto colour = style == KeyStyle::hover ? amber : juce::Colour (0xffe0402a);
        drawBlurredPath (g, layer, shape, colour.withAlpha (0.9f), 4);
        juce::ColourGradient fill (style == KeyStyle::hover ? juce::Colour (0xfffff2bf) : juce::Colour (0xffffb59e),
                                   face.getCentreX(), face.getCentreY(),
                                   style == KeyStyle::hover ? juce::Colour (0xffe28e1c) : red, face.getRight(),
                                   face.getBottom(), true);
        fill.addColour (0.6, colour);
        g.setGradientFill (fill);
        g.fillPath (shape);
    }

    // All styles get the same gloss over the top 40 % of the key and the same dark outline, so the
    // rest and hover versions keep one silhouette.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.55f), face.getY(),
                                                       juce::Colours::white.withAlpha (0.0f), face.getCentreY()));
    g.fillRoundedRectangle (face.reduced (5.0f, 3.0f).withHeight (face.getHeight() * 0.4f), 8.0f);
    g.setColour (ink.withAlpha (0.9f));
    g.strokePath (shape, juce::PathStrokeType (2.0f));
}

// which uses the same order as the bar keys: 0 settings gear, 1 previous, 2 next, 3 SAVE, 4 power.
// Any other value draws no legend.
void drawBarKeyLegend (juce::Graphics& g, int which, Rect face, juce::Colour colour)
{
    switch (which)
    {
        case 0: drawGear (g, face.getCentre(), face.getHeight() * 0.3f, colour); break;
        case 1: drawArrow (g, face, true, colour); break;
        case 2: drawArrow (g, face, false, colour); break;
        case 3: drawText (g, "SAVE", face.reduced (10.0f, 16.0f), displayFont (34.0f), colour); break;
        case 4: drawPowerIcon (g, face, colour); break;
        default: break;
    }
}

struct TopBarFaces
{
    // Settings and previous sit directly at their hover sprites' content boxes, inset 4 px.
    Rect settings = contentOf ("settingshover_png").reduced (4.0f);
    Rect prev = contentOf ("arrowlefthover_png").reduced (4.0f);
    // For next, save and power, the key is mapped from each glow reference frame onto the button's
    // canvas rectangle. Their hover layers, registered below, are drawn at the sprite's own
    // content box instead.
    Rect next = faceFromContent ("arrowrighthover_png", rectOf (L::nextGlowRef), rectOf (L::nextPresetButton.rect));
    Rect save = faceFromContent ("savebuttonhover_png", rectOf (L::saveGlowRef), rectOf (L::savePresetButton.rect));
    Rect power = faceFromContent ("globaloff_png", rectOf (L::powerGlowRef), rectOf (L::power.rect));
    // The preset name window is a fixed canvas rectangle.
    Rect name { 250.0f, 463.0f, 488.0f, 68.0f };
};

juce::Image makeTopBar()
{
    auto layer = spriteLayer ("topbar_new_png");
    auto g = layer.makeGraphics();
    const auto area = plateArea ("topbar_new_png");

    juce::ColourGradient rim (juce::Colour (0xfff3e0b4), area.getX(), area.getY(), juce::Colour (0xff5f4324),
                              area.getX(), area.getBottom(), false);
    rim.addColour (0.5, brass);
    // drawFramedPlate returns the inner face of the framed plate, which gets a faint white inner
    // line.
    const auto face = drawFramedPlate (
        *g, layer, area,
        { 22.0f, 4.0f, 19.0f, rim, juce::Colour (0xff3f2818), juce::Colour (0xff1f120a), 0.6f, 6, 0.05f, 77u });
    g->setColour (juce::Colours::white.withAlpha (0.12f));
    g->drawRoundedRectangle (face.reduced (1.0f), 18.0f, 1.5f);

    const TopBarFaces faces;
    // The array order here must match drawBarKeyLegend's which values, because the loop index
    // picks each legend.
    const Rect keys[] { faces.settings, faces.prev, faces.next, faces.save, faces.power };
    for (int i = 0; i < 5; ++i)
    {
        drawBarKey (*g, layer, keys[i], KeyStyle::rest);
        drawBarKeyLegend (*g, i, keys[i], umber);
    }

    // The preset name window: a lit paper display.
    const auto name = faces.name;
    // The name window is built as a dark surround 6 px out, then a radial paper gradient, then a
    // 14 px shadow along its top edge.
    g->setColour (juce::Colours::black.withAlpha (0.7f));
    g->fillRoundedRectangle (name.expanded (6.0f), 14.0f);
    juce::ColourGradient paperFace (juce::Colour (0xfffff6dc), name.getCentreX(), name.getCentreY(),
                                    juce::Colour (0xffe9cf93), name.getRight(), name.getBottom(), true);
    g->setGradientFill (paperFace);
    g->fillRoundedRectangle (name, 9.0f);
    g->setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.25f), name.getY(),
                                                        juce::Colours::black.withAlpha (0.0f), name.getY() + 14.0f));
    g->fillRoundedRectangle (name, 9.0f);
    drawText (*g, "PRESET", Rect (name.getX() + 12.0f, name.getY() + 6.0f, 80.0f, 14.0f), displayFont (14.0f),
              umber.withAlpha (0.5f), juce::Justification::centredLeft, 0.2f);

    // Magnitude: the master dimmer's slot, scale and legend.
    const auto m = rectOf (L::magnitude.rect);
    const float cy = m.getCentreY();
    drawText (*g, "MAGNITUDE", Rect (m.getX() - 4.0f, m.getY() + 10.0f, 240.0f, 28.0f), displayFont (28.0f), cream,
              juce::Justification::centredLeft, 0.16f);
    drawText (*g, "ALL MODULES", Rect (m.getRight() - 200.0f, m.getY() + 14.0f, 200.0f, 20.0f), displayFont (20.0f),
              amber.withAlpha (0.8f), juce::Justification::centredRight, 0.16f);
    const auto slot = Rect (m.getX() - 8.0f, cy - 7.0f, m.getWidth() + 16.0f, 14.0f);
    g->setColour (juce::Colours::black);
    g->fillRoundedRectangle (slot, 7.0f);
    g->setColour (juce::Colours::white.withAlpha (0.18f));
    g->drawLine (slot.getX() + 7.0f, slot.getBottom() + 1.5f, slot.getRight() - 7.0f, slot.getBottom() + 1.5f, 1.0f);
    // Eleven ticks at 10 % steps along the control, starting 14 px below its centre line. Ticks 0,
    // 5 and 10 are major and labelled 0, 50 and 100.
    for (int i = 0; i <= 10; ++i)
    {
        const float x = m.getX() + m.getWidth() * (float) i / 10.0f;
        const bool major = i % 5 == 0;
        g->setColour (cream.withAlpha (major ? 0.9f : 0.5f));
        g->fillRect (Rect (x - 1.0f, cy + 14.0f, 2.0f, major ? 16.0f : 9.0f));
        if (major)
            drawText (*g, juce::String (i * 10), Rect (x - 30.0f, cy + 32.0f, 60.0f, 20.0f), displayFont (20.0f),
                      cream);
    }

    return layer.image;
}

juce::Image makeBarHover (const char* name, int which, Rect face, KeyStyle style)
{
    auto layer = spriteLayer (name);
    auto g = layer.makeGraphics();
    drawBarKey (*g, layer, face, style);
    // Text on the red alarm key uses the paper colour; on amber hover keys it uses ink.
    drawBarKeyLegend (*g, which, face, style == KeyStyle::alarm ? paper : ink);
    return layer.image;
}

juce::Image makePresetBarHover()
{
    auto layer = spriteLayer ("presetbarhover_png");
    auto g = layer.makeGraphics();

    // Drawn in the reference frame; the editor stretches it over the name window.
    const TopBarFaces faces;
    const auto reference = rectOf (L::presetNameGlowRef), button = rectOf (L::presetNameButton.rect);
    // This is the inverse of faceFromContent's scale: reference width / button width converts the
    // canvas name window into the reference frame. With a 400 px reference over a 500 px button,
    // kx = 0.8, so an x offset of 50 px becomes 40 px.
    const float kx = reference.getWidth() / button.getWidth();
    const auto name = Rect (reference.getX() + (faces.name.getX() - button.getX()) * kx, faces.name.getY(),
                            faces.name.getWidth() * kx, faces.name.getHeight());

    juce::Path ring;
    ring.addRoundedRectangle (name.expanded (4.0f), 11.0f);
    juce::Path halo;
    // The halo is the 6 px stroke outline of the ring, blurred. A crisp 3 px ring and a faint fill
    // then go on top.
    juce::PathStrokeType (6.0f).createStrokedPath (halo, ring);
    drawBlurredPath (*g, layer, halo, amber.withAlpha (0.9f), 3);
    g->setColour (amber);
    g->strokePath (ring, juce::PathStrokeType (3.0f));
    g->setColour (amber.withAlpha (0.12f));
    g->fillRoundedRectangle (name, 9.0f);
    return layer.image;
}

//==============================================================================
juce::Image makeBackground()
{
    Layer layer (Rect (0.0f, 0.0f, L::canvasWidth, L::canvasHeight));

    // Walnut: long, slightly wavy grain running down the case.
    {
        // The BitmapData lives in its own block so it is released before makeGraphics draws over
        // the same image. Every pixel is written, so write-only access is enough.
        juce::Image::BitmapData data (layer.image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < data.height; ++y)
        {
            for (int x = 0; x < data.width; ++x)
            {
                const float fx = (float) x, fy = (float) y;
                // A slow, low-frequency noise field shifts the x coordinate where the grain is
                // read, multiplied by 6 there, so the grain lines wander sideways.
                const float warp = fractalNoise (fx * 0.004f, fy * 0.0012f, 3, 11u) * 24.0f;
                // The grain is sampled far faster across x than down y, so its streaks run
                // vertically down the case.
                const float grain = fractalNoise ((fx + warp * 6.0f) * 0.05f, fy * 0.0016f, 3, 23u);
                const float fine = valueNoise (fx * 0.6f, fy * 0.02f, 37u);
                // The grain, fine and broad noise are weighted 0.55, 0.15 and 0.3, which sum to 1,
                // and the result is clamped to 0 to 1.
                float v = 0.55f * grain + 0.15f * fine + 0.3f * fractalNoise (fx * 0.002f, fy * 0.002f, 2, 41u);
                v = juce::jlimit (0.0f, 1.0f, v);
                // Squaring v pulls most pixels towards the dark colour, leaving only the strongest
                // grain light.
                const auto colour =
                    juce::Colour (0xff1a0d06).interpolatedWith (juce::Colour (0xff4a2c17), v * v * 1.3f);
                data.setPixelColour (x, y, colour);
            }
        }
    }

    auto g = layer.makeGraphics();

    // Vignette: the lantern light falls off towards the edges.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, 900.0f, 1200.0f,
                                   juce::Colours::black.withAlpha (0.55f), 900.0f + 1500.0f, 1200.0f, true);
    g->setGradientFill (vignette);
    g->fillAll();

    // The name board across the top.
    juce::ColourGradient glowPool (amber.withAlpha (0.22f), 900.0f, 210.0f, amber.withAlpha (0.0f), 900.0f + 820.0f,
                                   210.0f, true);
    g->setGradientFill (glowPool);
    g->fillRect (Rect (0.0f, 0.0f, 1800.0f, 425.0f));
    drawWordMark (*g, layer, Rect (300.0f, 70.0f, 1200.0f, 300.0f), true);

    // Brass rails above and below the board, and the case screws.
    for (const float y : { 26.0f, 396.0f })
    {
        // Each rail is an 8 px band with a vertical gradient, light at its top and dark at its
        // bottom.
        juce::ColourGradient rail (juce::Colour (0xfff3e0b4), 0.0f, y, juce::Colour (0xff5f4324), 0.0f, y + 8.0f,
                                   false);
        g->setGradientFill (rail);
        g->fillRect (Rect (40.0f, y, 1720.0f, 8.0f));
    }
    // The first four screws frame the name board; the last three run down the right edge.
    for (const auto p : { Point (40.0f, 60.0f), Point (1760.0f, 60.0f), Point (40.0f, 360.0f), Point (1760.0f, 360.0f),
                          Point (1786.0f, 1300.0f), Point (1786.0f, 2360.0f), Point (1786.0f, 760.0f) })
        drawScrew (*g, p, 10.0f, p.x * 0.01f + p.y * 0.003f);

    return layer.image;
}

//==============================================================================
juce::Image makeGlowAtlas()
{
    Layer layer (L::glowAtlasWidth, L::glowAtlasHeight);
    auto g = layer.makeGraphics();
    // Each rate key is drawn lit into its own atlas cell given by its glow rectangle, with the
    // same legend as the printed key on the resampler panel.
    for (const auto& button : L::rateButtons)
        drawKey (*g, Rect ((float) button.glowX, (float) button.glowY, (float) button.glowW, (float) button.glowH),
                 button.legend, true, true);
    return layer.image;
}

} // namespace

// Registers a generator for each sprite name. Each panel makes two entries, and the EQ band and
// top bar hover layers are each built with their fixed arguments inside a lambda.
void addMainCanvasArt (ArtRegistry& registry)
{
    registry.add ("background_jpg", makeBackground);
    registry.add ("buttons_glow_png", makeGlowAtlas);
    registry.add ("VU_png", makeVuPanel);
    registry.add ("topbar_new_png", makeTopBar);

    // One entry per panel: both sprite names, the seed given to the plate and the content
    // callback.
    struct PanelDef
    {
        const char* on;
        const char* off;
        uint32_t seed;
        PanelContent content;
    };
    const PanelDef panels[] {
        { "driveon_png", "driveoff_png", 3u, drawDrivePanel },
        { "tapeon_png", "tapeoff_png", 5u, drawTapePanel },
        { "boomon_png", "boomoff_png", 7u, drawBoomPanel },
        { "resampleron_png", "resampleroff_png", 11u, drawResamplerPanel },
        { "compressoron_png", "compressoroff_png", 13u, drawCompressorPanel },
        { "IO_png", "IOoff_png", 17u, drawIoPanel },
    };
    for (const auto& panel : panels)
    {
        // Each lambda captures its PanelDef by value, so it still holds the names, seed and
        // callback after the local array goes out of scope.
        registry.add (panel.on, [panel] { return makePanel (panel.on, true, panel.seed, panel.content); });
        registry.add (panel.off, [panel] { return makePanel (panel.off, false, panel.seed, panel.content); });
    }

    // The four EQ images cover every combination of lit or unlit and band or track.
    registry.add ("EQfill_png", [] { return makeEqBand ("EQfill_png", true, true); });
    registry.add ("EQfilloff_png", [] { return makeEqBand ("EQfilloff_png", false, true); });
    registry.add ("eqslider_png", [] { return makeEqBand ("eqslider_png", true, false); });
    registry.add ("eqslideroff_png", [] { return makeEqBand ("eqslideroff_png", false, false); });

    // The which argument of each hover key matches its legend in drawBarKeyLegend and its slot in
    // makeTopBar's key order.
    registry.add ("settingshover_png",
                  [] { return makeBarHover ("settingshover_png", 0, TopBarFaces().settings, KeyStyle::hover); });
    registry.add ("arrowlefthover_png",
                  [] { return makeBarHover ("arrowlefthover_png", 1, TopBarFaces().prev, KeyStyle::hover); });
    registry.add ("arrowrighthover_png",
                  [] {
                      return makeBarHover ("arrowrighthover_png", 2, contentOf ("arrowrighthover_png").reduced (4.0f),
                                           KeyStyle::hover);
                  });
    registry.add ("savebuttonhover_png",
                  [] {
                      return makeBarHover ("savebuttonhover_png", 3, contentOf ("savebuttonhover_png").reduced (4.0f),
                                           KeyStyle::hover);
                  });
    // The power key's hover layer uses the red alarm style instead of amber.
    registry.add (
        "globaloff_png",
        [] { return makeBarHover ("globaloff_png", 4, contentOf ("globaloff_png").reduced (4.0f), KeyStyle::alarm); });
    registry.add ("presetbarhover_png", makePresetBarHover);
}
} // namespace Lanternmoth::ArtGen

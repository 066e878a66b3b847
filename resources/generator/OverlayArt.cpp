// Art of the overlays on the 1800 x 1355 canvas: the settings card, its
// content panel, tabs, close cross and General tab; the logo; the preset
// browser's panel, button glows and action strips; the save popup's card.
#include "resources/generator/ArtRegistry.h"

#include "editor/ArtCatalogue.h"

#include <cmath>

namespace Lanternmoth::ArtGen
{
using namespace Palette;

namespace
{
using Rect = juce::Rectangle<float>;
using Point = juce::Point<float>;

// Looks up the sprite's catalogue entry and returns its content rectangle, so every drawing below
// is placed where the catalogue says that sprite's content lies. The name must be present in the
// catalogue.
Rect contentOf (const char* name)
{
    const auto* spec = Art::findSpriteSpec (name);
    jassert (spec != nullptr);
    return { (float) spec->contentX, (float) spec->contentY, (float) spec->contentW, (float) spec->contentH };
}

// A button face inside a content rectangle, leaving room below for its
// shadow.
Rect faceIn (Rect content) { return content.withTrimmedTop (3.0f).withTrimmedBottom (8.0f).reduced (3.0f, 0.0f); }

// Chooses the body gradient, label colour and outline in drawButtonFace. Hover and selected are
// the "lit" styles and also get a coloured glow behind the face.
enum class Face
{
    rest,     // paper, as printed on the panel
    hover,    // amber, lit
    selected, // red, lit
    danger,   // red, at rest
    muted     // tan, at rest
};

// Paints one button in layers, back to front: an optional glow, a dark drop shadow, the gradient
// body, a white gloss band, the outline and then the label. Each layer covers part of the one
// before, so this order must be kept.
void drawButtonFace (juce::Graphics& g, const Layer& layer, Rect face, const juce::String& label, Face style,
                     float textHeight)
{
    // The corner radius follows the height but is capped at 22. A 56 px face gets 12.32, and any
    // face 100 px or taller gets 22.
    const float corner = juce::jmin (22.0f, face.getHeight() * 0.22f);
    juce::Path shape;
    shape.addRoundedRectangle (face, corner);

    const bool isLit = style == Face::hover || style == Face::selected;
    // The glow is drawn before the body, so only the part that spills past the shape stays
    // visible. It is red for selected faces and amber for hover.
    if (isLit)
        drawBlurredPath (g, layer, shape, (style == Face::hover ? amber : juce::Colour (0xffe0402a)).withAlpha (0.7f),
                         3, { 0.0f, 2.0f });
    g.setColour (ink.withAlpha (0.5f));
    // The shadow is the same rounded shape moved 5 px down, and it lands in the strip below that
    // faceIn keeps free.
    g.fillRoundedRectangle (face.translated (0.0f, 5.0f), corner);

    // The label defaults to ink. Only selected, danger and muted change it.
    juce::Colour top, bottom, text = ink;
    switch (style)
    {
        case Face::rest:
            top = juce::Colour (0xfffffaea);
            bottom = juce::Colour (0xffe9d6ad);
            break;
        case Face::hover:
            top = juce::Colour (0xfffff0b8);
            bottom = juce::Colour (0xffe8a02a);
            break;
        case Face::selected:
            top = juce::Colour (0xffd8503a);
            bottom = juce::Colour (0xff8e1e10);
            text = cream;
            break;
        case Face::danger:
            top = juce::Colour (0xffc23a26);
            bottom = juce::Colour (0xff861c0f);
            text = cream;
            break;
        case Face::muted:
            top = juce::Colour (0xfff0e0bb);
            bottom = juce::Colour (0xffcdb584);
            text = umber;
            break;
        default: break;
    }
    g.setGradientFill (juce::ColourGradient::vertical (top, face.getY(), bottom, face.getBottom()));
    g.fillPath (shape);
    // Gloss fades from white at the top edge to clear at the vertical centre. Lit faces get a
    // weaker start alpha, 0.5 instead of 0.6, so their colour stays strong.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (isLit ? 0.5f : 0.6f),
                                                       face.getY(), juce::Colours::white.withAlpha (0.0f),
                                                       face.getCentreY()));
    // The gloss band is inset 6 by 4 and is 42% of the face height tall. For a 56 px face that
    // gives a 23.52 px band with a 12.32 * 0.7 corner.
    g.fillRoundedRectangle (face.reduced (6.0f, 4.0f).withHeight (face.getHeight() * 0.42f), corner * 0.7f);
    // The red styles, selected and danger, take an ink outline. All other styles take umber.
    g.setColour (style == Face::selected || style == Face::danger ? ink : umber);
    g.strokePath (shape, juce::PathStrokeType (3.0f));

    // The label is inset on each side by 22% of the face height, the same value as the uncapped
    // corner. A 56 px face leaves 12.32 px on the left and right.
    drawText (g, label, face.reduced (face.getHeight() * 0.22f, 4.0f), displayFont (textHeight), text,
              juce::Justification::centred, 0.07f);
}

//==============================================================================
juce::Image makeSettingsCard()
{
    // Fixed 1800 x 1355 canvas, the full overlay size, instead of a catalogue sprite.
    Layer layer (1800, 1355);
    auto g = layer.makeGraphics();
    const auto card = Rect (0.0f, 0.0f, 1800.0f, 1355.0f);

    // Dark frame with the header band, paper body, dark footer.
    g->setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3f2818), 0.0f, ink, 137.0f));
    // The header gradient first fills the whole card. The ink fill below then covers everything
    // under y 137, so the gradient shows only in the header band.
    g->fillRoundedRectangle (card, 34.0f);
    g->setColour (ink);
    g->fillRoundedRectangle (card.withTrimmedTop (137.0f), 34.0f);
    // Grain is added to the header band only. The body gets its own grain after it is painted.
    addGrain (layer.image, { 0, 0, 1800, 137 }, 0.05f, 501u);

    // The body is inset 40 px at the sides and runs from y 137 to 1315. That leaves a 40 px dark
    // footer, since 1355 - 1315 = 40.
    const auto body = Rect (40.0f, 137.0f, 1720.0f, 1178.0f);
    g->setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfff7ead0), body.getY(),
                                                        juce::Colour (0xffead7ad), body.getBottom()));
    g->fillRect (body);
    addGrain (layer.image, body.toNearestInt(), 0.05f, 503u);
    // Fibres in the paper.
    {
        // Pixels are edited directly within the body rectangle. Noise is sampled with y scaled
        // eight times faster than x (0.08 against 0.01), so features stretch sideways into
        // horizontal fibres.
        juce::Image::BitmapData data (layer.image, 40, 137, 1720, 1178, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
            {
                const float n = fractalNoise ((float) x * 0.01f, (float) y * 0.08f, 2, 509u) - 0.5f;
                auto* p = data.getPixelPointer (x, y);
                // Only the first three bytes of each pixel get the offset, so alpha is left alone.
                // jlimit clamps every channel to 0..255 so a dark or light pixel cannot wrap
                // around.
                for (int c = 0; c < 3; ++c)
                    p[c] = (uint8_t) juce::jlimit (0, 255, (int) p[c] + (int) (n * 14.0f));
            }
    }

    // A shadow fades over the top 28 px of the body, so the paper appears to sit under the header.
    g->setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.35f), body.getY(),
                                                        juce::Colours::black.withAlpha (0.0f), body.getY() + 28.0f));
    g->fillRect (body);
    // The 8 px rail spans y 129 to 137, just above the body. It is shaded light to dark from top
    // to bottom, like a bevelled lip.
    juce::ColourGradient rail (juce::Colour (0xfff3e0b4), 0.0f, 129.0f, juce::Colour (0xff5f4324), 0.0f, 137.0f, false);
    g->setGradientFill (rail);
    g->fillRect (Rect (40.0f, 129.0f, 1720.0f, 8.0f));
    g->setColour (amber.withAlpha (0.6f));
    // A thin amber line follows the card outline 6 px inside, with a smaller radius (30 instead of
    // 34) to match.
    g->drawRoundedRectangle (card.reduced (6.0f), 30.0f, 2.0f);

    // The screws sit 22 px in from each corner. Their last argument comes from x, so the left
    // column (22 * 0.013 = 0.286) differs from the right (1778 * 0.013 = 23.114).
    for (const auto p :
         { Point (22.0f, 22.0f), Point (1778.0f, 22.0f), Point (22.0f, 1333.0f), Point (1778.0f, 1333.0f) })
        drawScrew (*g, p, 9.0f, p.x * 0.013f);
    return layer.image;
}

juce::Image makeSettingsContainer()
{
    // The layer is sized by the catalogue sprite. The plate is drawn into its content area,
    // trimmed 4 px at the bottom.
    auto layer = spriteLayer ("settings_container_bg_png");
    auto g = layer.makeGraphics();
    const auto area = contentOf ("settings_container_bg_png").withTrimmedBottom (4.0f);

    // drawFramedPlate returns the inner face, and the later rules and wash are placed on that
    // face.
    const auto face = drawFramedPlate (*g, layer, area,
                                       { 28.0f, 4.0f, 24.0f, juce::FillType (umber), juce::Colour (0xfffdf5e0),
                                         juce::Colour (0xfff1e2c0), 0.5f, 4, 0.03f, 511u });
    g->setColour (umber.withAlpha (0.3f));
    g->drawRoundedRectangle (face.reduced (14.0f), 14.0f, 1.5f);
    // A radial wash centred on the top middle of the face fades out within 700 px, lighting the
    // upper part of the panel.
    juce::ColourGradient wash (amber.withAlpha (0.12f), face.getCentreX(), face.getY(), amber.withAlpha (0.0f),
                               face.getCentreX(), face.getY() + 700.0f, true);
    g->setGradientFill (wash);
    g->fillRoundedRectangle (face, 24.0f);
    return layer.image;
}

// The same path serves both states. Active adds a red glow, a red gradient and a cream label;
// inactive is tan with an umber label.
juce::Image makeTab (const char* name, const juce::String& label, bool active)
{
    auto layer = spriteLayer (name);
    auto g = layer.makeGraphics();
    const auto area = contentOf (name);

    // A folder tab: rounded top, sloped sides, running down behind the panel.
    juce::Path tab;
    // The path traces from the bottom-left up a 22 px slope, curves into the top edge 56 px in,
    // and mirrors on the right. The bottom edge is closed straight across.
    tab.startNewSubPath (area.getX(), area.getBottom());
    tab.lineTo (area.getX() + 22.0f, area.getY() + 22.0f);
    tab.quadraticTo (area.getX() + 30.0f, area.getY(), area.getX() + 56.0f, area.getY());
    tab.lineTo (area.getRight() - 56.0f, area.getY());
    tab.quadraticTo (area.getRight() - 30.0f, area.getY(), area.getRight() - 22.0f, area.getY() + 22.0f);
    tab.lineTo (area.getRight(), area.getBottom());
    tab.closeSubPath();

    // The glow is drawn before the fill so only its outer spill shows.
    if (active)
        drawBlurredPath (*g, layer, tab, juce::Colour (0xffe0402a).withAlpha (0.6f), 4);

    g->setGradientFill (
        active ? juce::ColourGradient::vertical (juce::Colour (0xffd24a34), area.getY(), juce::Colour (0xff8e1e10),
                                                 area.getBottom())
               : juce::ColourGradient::vertical (juce::Colour (0xfff3e4c2), area.getY(), band, area.getBottom()));
    g->fillPath (tab);
    // A white sheen fades over the top 36 px, weaker on the active tab (0.35 against 0.55).
    g->setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (active ? 0.35f : 0.55f),
                                                        area.getY(), juce::Colours::white.withAlpha (0.0f),
                                                        area.getY() + 36.0f));
    g->fillPath (tab);
    g->setColour (ink);
    g->strokePath (tab, juce::PathStrokeType (3.0f));

    // The label is inset 40 px from each side. A 400 px wide tab keeps a 320 x 52 label box
    // starting 14 px below the top.
    const auto labelArea = Rect (area.getX() + 40.0f, area.getY() + 14.0f, area.getWidth() - 80.0f, 52.0f);
    drawText (*g, label, labelArea, displayFont (52.0f), active ? cream : umber.withAlpha (0.85f),
              juce::Justification::centred, 0.12f);
    return layer.image;
}

juce::Image makeCloseButton()
{
    auto layer = spriteLayer ("closebutton_png");
    auto g = layer.makeGraphics();
    const auto area = contentOf ("closebutton_png");
    const auto disc = area.reduced (2.0f);

    // An ink disc sits under a red disc inset 4 px, which leaves a 4 px dark rim.
    g->setColour (ink);
    g->fillEllipse (disc);
    // Radial gradient centred above-left of the disc centre, so the upper-left is brightest, with
    // the red stop halfway out.
    juce::ColourGradient fill (juce::Colour (0xffe0583e), disc.getCentreX() - 8.0f, disc.getCentreY() - 12.0f,
                               juce::Colour (0xff7e170b), disc.getCentreX() + 30.0f, disc.getBottom(), true);
    fill.addColour (0.5, red);
    g->setGradientFill (fill);
    g->fillEllipse (disc.reduced (4.0f));
    g->setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.5f), disc.getY() + 6.0f,
                                                        juce::Colours::white.withAlpha (0.0f), disc.getCentreY()));
    // The gloss ellipse covers the top 40% of the disc, inset 12 by 8.
    g->fillEllipse (disc.reduced (12.0f, 8.0f).withHeight (disc.getHeight() * 0.4f));

    const auto c = disc.getCentre();
    // Arm half-length is 20% of the disc width. A 100 px disc gets a cross 40 px across.
    const float s = disc.getWidth() * 0.2f;
    juce::Path cross;
    cross.startNewSubPath (c.x - s, c.y - s);
    cross.lineTo (c.x + s, c.y + s);
    cross.startNewSubPath (c.x + s, c.y - s);
    cross.lineTo (c.x - s, c.y + s);
    // The cross is stroked twice: ink at 10 px, then cream at 6 px on top, leaving a 2 px ink edge
    // on each side.
    g->setColour (ink);
    g->strokePath (cross, juce::PathStrokeType (10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g->setColour (cream);
    g->strokePath (cross, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return layer.image;
}

juce::Image makeLogo()
{
    // Fixed canvas. The 250 px emblem at x 574 is centred on 699, which is half of 1398.
    Layer layer (1398, 544);
    auto g = layer.makeGraphics();
    // Stacked: the moth over the name, the maker's line under it.
    drawMothEmblem (*g, layer, Rect (574.0f, 6.0f, 250.0f, 250.0f), true);
    const auto name = textPath ("LANTERNMOTH", Rect (16.0f, 222.0f, 1366.0f, 220.0f), displayFont (230.0f),
                                juce::Justification::centred, 0.02f);
    // The offset copy of the name, filled red with a thick ink outline, is painted first as a drop
    // layer 9 px right and 10 px down.
    g->setColour (red);
    g->fillPath (name, juce::AffineTransform::translation (9.0f, 10.0f));
    g->setColour (ink);
    g->strokePath (name, juce::PathStrokeType (10.0f, juce::PathStrokeType::curved),
                   juce::AffineTransform::translation (9.0f, 10.0f));
    const auto nameBounds = name.getBounds();
    // The face gradient spans the name's own bounds, running top to bottom from paper through a
    // pale yellow to amber.
    juce::ColourGradient fill (paper, 0.0f, nameBounds.getY(), amber, 0.0f, nameBounds.getBottom(), false);
    fill.addColour (0.5, juce::Colour (0xfffbd977));
    g->setGradientFill (fill);
    g->fillPath (name);
    g->setColour (ink);
    g->strokePath (name, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved));
    const auto line = textPath ("DRUM BUS  *  GREYFERNHALL", Rect (16.0f, 468.0f, 1366.0f, 62.0f), displayFont (62.0f),
                                juce::Justification::centred, 0.22f);
    g->setColour (umber);
    g->fillPath (line);
    return layer.image;
}

//==============================================================================
// General tab.
const char* const scaleNames[] { "_75_png", "_100_png", "_125_png", "_150_png", "_200_png" };
// Parallel to scaleNames: the same index gives a sprite name and its label, five of each.
const char* const scaleLabels[] { "75%", "100%", "125%", "150%", "200%" };

// Pairs a sprite name and label with the face rectangle shared by the blank panel and the lit
// sprite.
struct LinkButton
{
    const char* name;
    const char* label;
    Rect face;
};

// The table is rebuilt on each call, and index must be 0..3. makeGeneralBlank and makeLinkButton
// both read faces from here, so a lit sprite lands exactly on its resting face.
LinkButton linkButtons (int index)
{
    // Contact support and the manual overlap in their hit areas; their faces
    // meet half-way.
    const auto support = faceIn (contentOf ("contactsupport_png")).withRight (672.0f);
    const auto manual = faceIn (contentOf ("openmanual_png")).withLeft (688.0f);
    const LinkButton buttons[] { { "contactsupport_png", "CONTACT SUPPORT", support },
                                 { "openmanual_png", "MANUAL", manual },
                                 { "website_png", "WEBSITE", faceIn (contentOf ("website_png")) },
                                 { "update_check_png", "CHECK FOR UPDATES", faceIn (contentOf ("update_check_png")) } };
    return buttons[index];
}

Rect scaleFace (int index)
{
    // Used for both the resting faces in the blank panel and the selected sprites, so the two
    // always match.
    auto face = faceIn (contentOf (scaleNames[index]));
    // 125 % and 150 % touch; keep a gap between their faces.
    if (index == 2)
        face = face.withRight (1023.0f);
    if (index == 3)
        face = face.withLeft (1035.0f);
    return face;
}

void drawSectionHeading (juce::Graphics& g, const juce::String& text, float y)
{
    // The heading is left-aligned in a 700 px box starting at x 228.
    const auto area = Rect (228.0f, y, 700.0f, 44.0f);
    const auto path = textPath (text, area, displayFont (44.0f), juce::Justification::centredLeft, 0.14f);
    g.setColour (red);
    g.fillPath (path);
    // The rule starts 24 px after the measured text and runs to x 1577. A heading ending at 500
    // gives a rule from 524, 1053 px long and 2 px tall, centred on the heading.
    const float end = path.getBounds().getRight() + 24.0f;
    g.setColour (umber.withAlpha (0.35f));
    g.fillRect (Rect (end, area.getCentreY() - 1.0f, 1577.0f - end, 2.0f));
}

juce::Image makeGeneralBlank()
{
    auto layer = spriteLayer ("general_blank_png");
    auto g = layer.makeGraphics();
    const auto area = contentOf ("general_blank_png");

    // A faint umber tint fills the whole content area with an outline, inset 1 px so the stroke is
    // not clipped at the sprite edge.
    g->setColour (umber.withAlpha (0.05f));
    g->fillRoundedRectangle (area.reduced (1.0f), 22.0f);
    g->setColour (umber.withAlpha (0.3f));
    g->drawRoundedRectangle (area.reduced (1.0f), 22.0f, 1.5f);

    drawSectionHeading (*g, "GUI SCALE", 408.0f);
    // Every button is painted here at rest. The separate scale and link sprites carry only the lit
    // versions at the same faces.
    for (int i = 0; i < 5; ++i)
        drawButtonFace (*g, layer, scaleFace (i), scaleLabels[i], Face::rest, 64.0f);

    drawSectionHeading (*g, "SUPPORT", 740.0f);
    // The first three link buttons sit under SUPPORT. Index 3 goes under UPDATES below.
    for (int i = 0; i < 3; ++i)
        drawButtonFace (*g, layer, linkButtons (i).face, linkButtons (i).label, Face::rest, 46.0f);

    drawSectionHeading (*g, "UPDATES", 1006.0f);
    drawButtonFace (*g, layer, linkButtons (3).face, linkButtons (3).label, Face::rest, 46.0f);
    // The version line sits left of the update button: a printed lane.
    g->setColour (umber.withAlpha (0.25f));
    g->fillRect (Rect (228.0f, 1170.0f, 700.0f, 2.0f));
    return layer.image;
}

juce::Image makeScaleButton (int index)
{
    auto layer = spriteLayer (scaleNames[index]);
    auto g = layer.makeGraphics();
    // The selected style on the same face as the resting scale button.
    drawButtonFace (*g, layer, scaleFace (index), scaleLabels[index], Face::selected, 64.0f);
    return layer.image;
}

juce::Image makeLinkButton (int index)
{
    const auto button = linkButtons (index);
    auto layer = spriteLayer (button.name);
    auto g = layer.makeGraphics();
    // The hover style on the same face as the resting link button.
    drawButtonFace (*g, layer, button.face, button.label, Face::hover, 46.0f);
    return layer.image;
}

//==============================================================================
// Preset browser.
struct PwButton
{
    const char* name;
    const char* label;
};

// Order matters. pwFace adjusts index 0 and index 2, and index 4 is drawn through startupScale.
const PwButton pwButtons[] { { "pwsaveashover_png", "SAVE AS" },      { "pwrenamehover_png", "RENAME" },
                             { "pwduplicatehover_png", "DUPLICATE" }, { "pwdeletehover_png", "DELETE" },
                             { "pwstartuphover_png", "STARTUP" },     { "pwrevealhover_png", "REVEAL" } };

// The start-up glow lives on a smaller canvas that the window stretches
// over the same panel.
const auto startupScale = juce::AffineTransform::scale (1445.0f / 1800.0f, 1088.0f / 1355.0f);

// Face rectangle in full-canvas coordinates for each of the six action buttons.
Rect pwFace (int index)
{
    Rect content;
    if (index == 4)
    {
        const auto c = contentOf ("pwstartuphover_png");
        // The startup sprite's content is scaled up from its smaller canvas to the full one. For
        // example x = 1445 maps to 1800 and y = 1088 maps to 1355. makePwHover scales it back
        // down.
        content = Rect (c.getX() * 1800.0f / 1445.0f, c.getY() * 1355.0f / 1088.0f, c.getWidth() * 1800.0f / 1445.0f,
                        c.getHeight() * 1355.0f / 1088.0f)
                      .reduced (2.0f);
    }
    else
    {
        content = contentOf (pwButtons[index].name);
    }
    auto face = faceIn (content);
    // Ending save-as at 770 and starting duplicate at 784 leaves a 14 px gap.
    if (index == 0)
        face = face.withBottom (770.0f);
    if (index == 2)
        face = face.withTop (784.0f);
    return face;
}

void drawListWell (juce::Graphics& g, Rect area, const juce::String& heading)
{
    // The layers are: a white lip 2 px lower, an umber frame 8 px out, a paper well 2 px out, and
    // an inner shadow fading from y - 2 to y + 16.
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.fillRoundedRectangle (area.expanded (8.0f).translated (0.0f, 2.0f), 16.0f);
    g.setColour (umber);
    g.fillRoundedRectangle (area.expanded (8.0f), 16.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfffdf6e4), area.getY(),
                                                       juce::Colour (0xfff4e6c6), area.getBottom()));
    g.fillRoundedRectangle (area.expanded (2.0f), 10.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.25f), area.getY() - 2.0f,
                                                       juce::Colours::black.withAlpha (0.0f), area.getY() + 16.0f));
    g.fillRoundedRectangle (area.expanded (2.0f), 10.0f);
    // An empty heading draws no caption. A caption sits 56 px above the well.
    if (heading.isNotEmpty())
        drawText (g, heading, Rect (area.getX() + 4.0f, area.getY() - 56.0f, area.getWidth(), 38.0f),
                  displayFont (38.0f), cream, juce::Justification::centredLeft, 0.16f);
}

juce::Image makePresetWindow()
{
    auto layer = spriteLayer ("presetwindowblank_png");
    auto g = layer.makeGraphics();
    const auto area = contentOf ("presetwindowblank_png").withTrimmedBottom (4.0f);

    // The rim is shaded diagonally from light at the top-left through brass to dark at the
    // bottom-right.
    juce::ColourGradient rim (juce::Colour (0xfff3e0b4), area.getX(), area.getY(), juce::Colour (0xff5f4324),
                              area.getRight(), area.getBottom(), false);
    rim.addColour (0.5, brass);
    const auto face = drawFramedPlate (
        *g, layer, area,
        { 34.0f, 5.0f, 30.0f, rim, juce::Colour (0xff3f2818), juce::Colour (0xff1c0f07), 0.6f, 4, 0.05f, 601u });
    // Radial pool centred at (900, 200). Its radius reaches the point (1800, 600), about 985 px
    // away.
    juce::ColourGradient glowPool (amber.withAlpha (0.16f), 900.0f, 200.0f, amber.withAlpha (0.0f), 900.0f + 900.0f,
                                   600.0f, true);
    g->setGradientFill (glowPool);
    g->fillRoundedRectangle (face, 30.0f);

    // Title and the moth.
    drawMothEmblem (*g, layer, Rect (52.0f, 150.0f, 76.0f, 76.0f), true);
    const auto title = textPath ("PRESET BROWSER", Rect (140.0f, 160.0f, 800.0f, 58.0f), displayFont (58.0f),
                                 juce::Justification::centredLeft, 0.1f);
    // The soft amber glow is drawn under the title, and the solid title is drawn on top.
    drawBlurredPath (*g, layer, title, amber.withAlpha (0.5f), 6);
    g->setColour (amber);
    g->fillPath (title);

    drawListWell (*g, { 60.9f, 279.1f, 502.1f, 718.0f }, "GROUPS");
    drawListWell (*g, { 577.4f, 279.1f, 507.3f, 830.0f }, "PRESETS");

    // The current-preset display.
    const auto header = Rect (1133.9f, 392.3f, 569.1f, 197.4f);
    // The caption sits at y 300, above the display, and is centred over its width.
    drawText (*g, "CURRENT PRESET", Rect (header.getX(), 300.0f, header.getWidth(), 38.0f), displayFont (38.0f), cream,
              juce::Justification::centred, 0.16f);
    // A dark bezel extends 12 px around the display face.
    g->setColour (juce::Colours::black.withAlpha (0.7f));
    g->fillRoundedRectangle (header.expanded (12.0f), 20.0f);
    juce::ColourGradient paperFace (juce::Colour (0xfffff8e2), header.getCentreX(), header.getCentreY(),
                                    juce::Colour (0xffefcf88), header.getRight(), header.getBottom(), true);
    g->setGradientFill (paperFace);
    g->fillRoundedRectangle (header, 14.0f);
    // An inner shadow fades over the top 22 px of the display.
    g->setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.25f), header.getY(),
                                                        juce::Colours::black.withAlpha (0.0f), header.getY() + 22.0f));
    g->fillRoundedRectangle (header, 14.0f);

    // Action buttons at rest.
    for (int i = 0; i < 6; ++i)
        drawButtonFace (*g, layer, pwFace (i), pwButtons[i].label, Face::rest, 46.0f);

    // The tray the action strips sit in.
    const auto tray = Rect (60.9f, 1010.0f, 502.0f, 100.0f);
    // The tray is a dark recess drawn around the strip area, with a faint light edge.
    g->setColour (juce::Colours::black.withAlpha (0.6f));
    g->fillRoundedRectangle (tray.expanded (6.0f, 4.0f), 12.0f);
    g->setColour (juce::Colours::white.withAlpha (0.1f));
    g->drawRoundedRectangle (tray.expanded (6.0f, 4.0f), 12.0f, 1.2f);
    return layer.image;
}

juce::Image makePwHover (int index)
{
    auto layer = spriteLayer (pwButtons[index].name);
    auto g = layer.makeGraphics();
    // For the startup sprite, the transform maps full-canvas coordinates down to its own canvas.
    // This cancels the scale-up in pwFace.
    if (index == 4)
        g->addTransform (startupScale);
    drawButtonFace (*g, layer, pwFace (index), pwButtons[index].label, Face::hover, 46.0f);
    return layer.image;
}

struct StripBox
{
    const char* name;
    const char* label;
    juce::Rectangle<int> box; // in the 1041 x 207 crop
    Face style;
};

// The first two boxes span 0..1041 of the crop with a 2 px gap. The last three span it overlapping
// by 2 px (0..349, 347..694, 692..1041).
const StripBox stripBoxes[] { { "import_png", "IMPORT", { 0, 5, 518, 202 }, Face::rest },
                              { "select_png", "SELECT", { 520, 5, 521, 202 }, Face::rest },
                              { "export_png", "EXPORT", { 0, 0, 349, 205 }, Face::rest },
                              { "delete_png", "DELETE", { 347, 0, 347, 205 }, Face::danger },
                              { "cancel_png", "CANCEL", { 692, 0, 349, 204 }, Face::muted } };

juce::Image makeStrip (int index)
{
    const auto& strip = stripBoxes[index];
    // Every strip gets a full-size layer. The box is shifted by the crop origin to land in place.
    Layer layer (Art::stripWidth, Art::stripHeight);
    {
        auto g = layer.makeGraphics();
        const auto box = strip.box.toFloat().translated ((float) Art::stripCropX, (float) Art::stripCropY);
        // The face is inset 10 by 8 inside its box, with 4 px more off the bottom for the shadow.
        drawButtonFace (*g, layer, box.reduced (10.0f, 8.0f).withTrimmedBottom (4.0f), strip.label, strip.style, 86.0f);
    }
    // Nothing outside the box: the window tints the whole image's alpha on hover.
    clearOutside (layer.image, strip.box.translated (Art::stripCropX, Art::stripCropY));
    return layer.image;
}

//==============================================================================
// The save popup's card (kept in the set; the popup draws itself).
juce::Image makePopupCard()
{
    Layer layer (600, 324);
    auto g = layer.makeGraphics();
    const auto card = Rect (0.0f, 0.0f, 600.0f, 324.0f);
    g->setColour (ink);
    g->fillRoundedRectangle (card, 14.0f);
    // u scales this card's 400-unit layout to 600 px, so u = 1.5.
    const float u = 600.0f / 400.0f;
    // The header keeps the settings card's 137/1800 ratio: 600 * 137 / 1800 ≈ 45.67 px.
    const float header = 600.0f * 137.0f / 1800.0f;
    g->setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xfff7ead0), header, juce::Colour (0xffead7ad), 310.0f));
    // The paper body is inset 13.5 px at the sides and bottom. That gives a body 573 px wide and
    // about 264.83 px tall.
    g->fillRect (Rect (9.0f * u, header, 600.0f - 18.0f * u, 324.0f - header - 9.0f * u));
    // The title tab is 262.5 x 37.5 at (13.5, 9).
    const auto tab = Rect (9.0f * u, 6.0f * u, 175.0f * u, 25.0f * u);
    g->setColour (amber);
    g->fillRoundedRectangle (tab, 4.0f);
    drawText (*g, "SAVE PRESET", tab.reduced (10.0f, 6.0f), displayFont (30.0f), ink);
    // The field and buttons use a separate doubling. For example, the save button is 244 x 68 at
    // (316, 218), and the cancel button is 236 x 68.
    const float sx = 2.0f;
    const auto field = Rect (20.0f * sx, 49.0f * sx, 260.0f * sx, 36.0f * sx);
    g->setColour (paper);
    g->fillRoundedRectangle (field, 8.0f);
    g->setColour (umber);
    g->drawRoundedRectangle (field, 8.0f, 2.0f);
    drawButtonFace (*g, layer, Rect (20.0f * sx, 109.0f * sx, 118.0f * sx, 34.0f * sx), "CANCEL", Face::rest, 34.0f);
    drawButtonFace (*g, layer, Rect (158.0f * sx, 109.0f * sx, 122.0f * sx, 34.0f * sx), "SAVE", Face::selected, 34.0f);
    return layer.image;
}

juce::Image makePopupButtonGlow (int width, const juce::String& label, Face style)
{
    // Canvas 68 px tall, with the face inset 4 px at the sides and 3 px from the top. The 56 px
    // face leaves 9 px below it for the shadow.
    Layer layer (width, 68);
    auto g = layer.makeGraphics();
    drawButtonFace (*g, layer, Rect (4.0f, 3.0f, (float) width - 8.0f, 56.0f), label, style, 34.0f);
    return layer.image;
}
} // namespace

void addOverlayArt (ArtRegistry& registry)
{
    // Each sprite name is tied to its generator. Each name must also exist in the catalogue,
    // because the generators look up their layout under the same name.
    registry.add ("settings_bg_png", makeSettingsCard);
    registry.add ("settings_container_bg_png", makeSettingsContainer);
    registry.add ("general_active_png", [] { return makeTab ("general_active_png", "GENERAL", true); });
    registry.add ("general_inactive_png", [] { return makeTab ("general_inactive_png", "GENERAL", false); });
    registry.add ("about_active_png", [] { return makeTab ("about_active_png", "ABOUT", true); });
    registry.add ("about_inactive_png", [] { return makeTab ("about_inactive_png", "ABOUT", false); });
    registry.add ("closebutton_png", makeCloseButton);
    registry.add ("lanternmoth_logo_png", makeLogo);
    registry.add ("general_blank_png", makeGeneralBlank);
    for (int i = 0; i < 5; ++i)
        registry.add (scaleNames[i], [i] { return makeScaleButton (i); });
    for (int i = 0; i < 4; ++i)
        registry.add (linkButtons (i).name, [i] { return makeLinkButton (i); });

    registry.add ("presetwindowblank_png", makePresetWindow);
    for (int i = 0; i < 6; ++i)
        registry.add (pwButtons[i].name, [i] { return makePwHover (i); });
    for (int i = 0; i < 5; ++i)
        registry.add (stripBoxes[i].name, [i] { return makeStrip (i); });

    registry.add ("popupsavepresetwindow_png", makePopupCard);
    // These widths match the card's SAVE (244) and CANCEL (236) faces.
    registry.add ("popupsavebuttonhover_png", [] { return makePopupButtonGlow (244, "SAVE", Face::hover); });
    registry.add ("popupcancelbuttonhover_png", [] { return makePopupButtonGlow (236, "CANCEL", Face::hover); });
}
} // namespace Lanternmoth::ArtGen

/*
 * Draws the popup card's chrome, its close cross and its framed buttons, from the background
 * sprite's atlas sections when loaded and from flat colours otherwise. Every offset is measured in
 * u, a 400th of the card's width, so the layout keeps its proportions at any card size.
 * drawPopupCloseButton places the cross with popupCloseSquare, so drawing and any caller asking
 * for that square agree. A button is drawn as an offset ink shadow, then a clipped textured face
 * with a tint, then its outline and, when focused, an inner ring.
 */
#include "editor/PopupArt.h"

#include "editor/Palette.h"

namespace Lanternmoth::Art
{
namespace
{
const juce::Colour frameInk { Palette::popupInk };
const juce::Colour fallbackBody { 0xffebdbb5 };
const juce::Colour tabFace { 0xffead7ad };
const juce::Colour tabTint { 0xc4ffbc0d };
const juce::Colour closeRed { 0xffb92a16 };
const juce::Colour focusRing { 0xffa52a18 };
const juce::Colour primaryTint { 0xffffbb0e };

// A rounded rectangle whose edges wander a little, as if cut by hand.
juce::Path framedButtonPath (juce::Rectangle<float> face)
{
    // For a face 40 high: r = 4 and e = 0.48; the top edge bows up by 0.15 r (0.6) mid-way, and
    // each straight side is pulled in by e at one end, so no two edges are quite parallel.
    const float r = 0.1f * face.getHeight();
    const float e = 0.12f * r;
    const float left = face.getX(), top = face.getY(), right = face.getRight(), bottom = face.getBottom();

    juce::Path path;
    path.startNewSubPath (left + r, top);
    path.quadraticTo (left + face.getWidth() / 2.0f, top - 0.15f * r, right - r, top + e);
    path.quadraticTo (right, top, right, top + r);
    path.lineTo (right - e, bottom - r);
    path.quadraticTo (right, bottom, right - r, bottom);
    path.lineTo (left + r, bottom - e);
    path.quadraticTo (left, bottom, left, bottom - r);
    path.lineTo (left + e, top + r);
    path.quadraticTo (left, top, left + r, top);
    path.closeSubPath();
    return path;
}

// Rounds and clamps to 0..255: 0.65 gives 166 and 0.8 gives 204.
juce::uint8 alphaByte (float alpha) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f)); }
} // namespace

// Height 40 gives 1.8; 100 gives 4.5, held at 3; 10 gives 0.45, raised to 1.
float framedButtonThickness (float height) { return juce::jlimit (1.0f, 3.0f, height * 0.045f); }

void drawPopupChrome (const PopupArt& art, juce::Graphics& g, juce::Rectangle<float> card, const juce::String& title,
                      const juce::Font& titleFont)
{
    const float x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
    const float u = w / 400.0f;
    // Header and footer heights are the background's header (137) and footer (40) sections scaled
    // by card width over the 1800-wide canvas, so they keep their aspect ratio; the body takes
    // what remains. A 400-wide card gives u = 1, a header of about 30.4 and a footer of about 8.9.
    const float header = juce::jmax (0.0f, w * 137.0f / 1800.0f);
    const float footer = w * 40.0f / 1800.0f;

    if (art.background.isLoaded())
    {
        drawAtlasSection (g, art.background, PopupSections::header, { x, y, w, header });
        drawAtlasSection (g, art.background, PopupSections::body, { x, y + header, w, h - header - footer });
        drawAtlasSection (g, art.background, PopupSections::footer, { x, y + h - footer, w, footer });
    }
    else
    {
        g.setColour (frameInk);
        g.fillRect (card);
        g.setColour (fallbackBody);
        g.fillRect (juce::Rectangle<float> (x + 9.0f * u, y + header, juce::jmax (0.0f, w - 18.0f * u),
                                            juce::jmax (0.0f, juce::jmax (0.0f, h - 18.0f * u) + 9.0f * u - header)));
    }

    // The title tab: a slanted paper tag tinted amber.
    const float tabX = x + 9.0f * u, tabY = y + 6.0f * u;
    // A parallelogram 175u wide and 25u high whose top edge is shifted 6u right of its bottom
    // edge.
    juce::Path tab;
    tab.startNewSubPath (tabX + 6.0f * u, tabY);
    tab.lineTo (tabX + 175.0f * u, tabY);
    tab.lineTo (tabX + 169.0f * u, tabY + 25.0f * u);
    tab.lineTo (tabX, tabY + 25.0f * u);
    tab.closeSubPath();

    const juce::Rectangle<float> tabArea (tabX, tabY, 175.0f * u, 25.0f * u);
    // The clip to the tab shape is undone by restoreState, so later drawing is not clipped. The
    // flat face goes down first, so the tab is still coloured when the texture section draws
    // nothing.
    g.saveState();
    g.reduceClipRegion (tab);
    g.setColour (tabFace);
    g.fillRect (tabArea);
    drawAtlasSection (g, art.background, PopupSections::buttonTexture, tabArea);
    g.setColour (tabTint);
    g.fillRect (tabArea);
    g.restoreState();

    g.setColour (frameInk);
    g.strokePath (tab, juce::PathStrokeType (1.1f * u, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setFont (titleFont);
    g.setColour (frameInk);
    // The text box starts 10u into the tab and is 155u wide, inside the slanted ends; at most one
    // line.
    g.drawFittedText (title,
                      { juce::roundToInt (tabX + 10.0f * u), juce::roundToInt (tabY),
                        juce::roundToInt (juce::jmax (0.0f, 155.0f * u)), juce::roundToInt (25.0f * u) },
                      juce::Justification::centred, 1);
}

juce::Rectangle<float> popupCloseSquare (juce::Rectangle<float> card, bool hovered, bool pressed)
{
    const float u = card.getWidth() / 400.0f;
    const float d = 23.0f * u;
    // Pressed wins over hovered. With u = 1 and hover: d = 23, s = 26.22, and (d - s) / 2 = -1.61
    // moves the corner up and left so the enlarged square stays centred on the same point.
    const float factor = pressed ? 0.9f : (hovered ? 1.14f : 1.0f);
    const float s = d * factor;
    return { card.getX() + card.getWidth() - 29.0f * u + (d - s) / 2.0f, card.getY() + 6.5f * u + (d - s) / 2.0f, s,
             s };
}

void drawPopupCloseButton (const PopupArt& art, juce::Graphics& g, juce::Rectangle<float> card, bool hovered,
                           bool pressed)
{
    const auto square = popupCloseSquare (card, hovered, pressed);

    if (art.close.isLoaded())
    {
        // An empty clip means nothing would show, so the image draw is skipped.
        if (! g.getClipBounds().isEmpty())
            g.drawImage (art.close.image, square, juce::RectanglePlacement::stretchToFit);
        return;
    }

    // Fallback: a red square with an ink cross inset 4 pixels from its corners.
    g.setColour (closeRed);
    g.fillRect (square);
    g.setColour (frameInk);
    const auto inner = square.reduced (4.0f);
    g.drawLine ({ inner.getTopLeft(), inner.getBottomRight() }, 2.0f);
    g.drawLine ({ inner.getTopRight(), inner.getBottomLeft() }, 2.0f);
}

void drawPopupButton (const PopupArt& art, juce::Graphics& g, juce::Rectangle<float> area, bool primary,
                      bool highlighted, bool pressed, bool enabled, bool focused)
{
    const float t = framedButtonThickness (area.getHeight());
    // The face is inset by t on every side; pressed moves it down by t.
    const juce::Rectangle<float> face (area.getX() + t, area.getY() + t + (pressed ? t : 0.0f),
                                       juce::jmax (0.0f, area.getWidth() - 2.0f * t),
                                       juce::jmax (0.0f, area.getHeight() - 2.0f * t));
    const auto path = framedButtonPath (face);
    const auto edge = frameInk.withAlpha (enabled ? (juce::uint8) 255 : (juce::uint8) 102);

    g.setColour (edge);
    // The shadow lies 2t below an unpressed face and t below a pressed one, so it stays at the
    // same place (y + 3t) and a press looks like the face sinking onto it. A disabled button uses
    // ink at alpha 102, 40 %.
    g.fillPath (path, juce::AffineTransform::translation (0.0f, pressed ? t : 2.0f * t));

    g.saveState();
    g.reduceClipRegion (path);
    g.setColour (tabFace);
    g.fillRect (face);
    drawAtlasSection (g, art.background, PopupSections::buttonTexture, face);
    // Only an enabled primary button gets the amber tint; every other button gets a faint white
    // wash, stronger when highlighted.
    if (primary && enabled)
        g.setColour (primaryTint.withAlpha (alphaByte (highlighted ? 0.8f : 0.65f)));
    else
        g.setColour (juce::Colours::white.withAlpha (alphaByte (highlighted ? 0.3f : 0.08f)));
    g.fillRect (face);
    g.restoreState();

    g.setColour (edge);
    g.strokePath (path, juce::PathStrokeType (t));

    if (focused)
    {
        g.setColour (focusRing);
        // The ring is the same wandering outline inset by 2.5t.
        g.strokePath (framedButtonPath (face.reduced (2.5f * t)), juce::PathStrokeType (t));
    }
}
} // namespace Lanternmoth::Art

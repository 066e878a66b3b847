// The small moving parts: knob caps, the EQ switches and handles, the
// magnitude handle, the lamps and the solo LED, and the tape reels.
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

// Draws at `oversample` times the size and scales down: small art stays crisp
// without jagged edges.
juce::Image drawSmall (int width, int height, int oversample, const std::function<void (juce::Graphics&, Layer&)>& draw)
{
    // The layer is `oversample` times the final size in each direction, so a 140 by 140 dial drawn
    // at 4 is painted on 560 by 560 pixels. Its graphics draw in those big pixels until the scale
    // below is added.
    Layer big (width * oversample, height * oversample);
    {
        // The graphics object lives only inside this block, so it is destroyed before the image is
        // read and rescaled.
        auto g = big.makeGraphics();
        // This scale lets the callback draw in final-size coordinates. At 4, the dial's centre
        // (70, 70) lands on big pixel (280, 280).
        g->addTransform (juce::AffineTransform::scale ((float) oversample));
        // The layer is passed along so callbacks can blur into it through glowAt. Its pixels are
        // the big ones, not the final ones.
        draw (*g, big);
    }
    // High-quality resampling averages the oversampled pixels down to the requested size, which
    // smooths the edges.
    auto small = big.image.rescaled (width, height, juce::Graphics::highResamplingQuality);
    // Converting makes the returned image ARGB whatever format the rescale produced.
    return small.convertedToFormat (juce::Image::ARGB);
}

// Blur and glow helpers work in the big image's pixels: scale the path.
void glowAt (juce::Graphics& g, Layer& layer, juce::Path path, juce::Colour colour, float radius, int oversample)
{
    // The path is enlarged into big-image pixels, and the transform below cancels drawSmall's
    // scale, so the blur runs at full resolution. The radius is scaled the same way: 3 units at
    // oversample 4 gives a 12-pixel blur, and jmax keeps any radius that rounds to 0 at 1.
    path.applyTransform (juce::AffineTransform::scale ((float) oversample));
    // Saving and restoring state keeps the cancelling transform from affecting whatever the
    // callback draws next.
    g.saveState();
    g.addTransform (juce::AffineTransform::scale (1.0f / (float) oversample));
    drawBlurredPath (g, layer, path, colour, juce::jmax (1, (int) (radius * (float) oversample)));
    g.restoreState();
}

//==============================================================================
juce::Image makeDial (bool isLit)
{
    // Four-times oversampling gives a 560-pixel canvas for the 140-pixel cap.
    constexpr int over = 4;
    return drawSmall (140, 140, over,
                      [isLit] (juce::Graphics& g, Layer& layer)
                      {
                          // The cap is centred in the 140 square.
                          const Point c (70.0f, 70.0f);
                          // disc(r) gives the bounding square of a circle of radius r about the
                          // centre. For example, disc(54) spans 16 to 124 on both axes.
                          auto disc = [c] (float r) { return Rect (r * 2.0f, r * 2.0f).withCentre (c); };

                          juce::Path shadow;
                          shadow.addEllipse (disc (54.0f));
                          // The shadow has the skirt's size; its blur spreads a soft dark halo
                          // beyond radius 54 before the skirt covers its middle.
                          glowAt (g, layer, shadow, juce::Colours::black.withAlpha (0.75f), 3.0f, over);

                          // Knurled skirt.
                          juce::ColourGradient skirt (juce::Colour (isLit ? 0xff5a3a20 : 0xff3a2515), c.x, c.y, ink,
                                                      c.x + 54.0f, c.y, true);
                          // The final `true` makes the gradient radial, from the centre out to the
                          // skirt's edge at radius 54.
                          g.setGradientFill (skirt);
                          g.fillEllipse (disc (54.0f));
                          // Sixty knurl lines are drawn, one every 6 degrees.
                          for (int i = 0; i < 60; ++i)
                          {
                              const float a = juce::MathConstants<float>::twoPi * (float) i / 60.0f;
                              // Angles are measured clockwise from twelve o'clock because y grows
                              // downward. a = 0 gives (0, -1), straight up, and a = π/2 gives (1,
                              // 0), to the right.
                              const Point d (std::sin (a), -std::cos (a));
                              g.setColour (juce::Colours::black.withAlpha (0.55f));
                              // The lines run from radius 46 to 53.5, so the face drawn next at
                              // radius 44 leaves them showing only on the skirt's ring.
                              g.drawLine (juce::Line<float> (c + d * 46.0f, c + d * 53.5f), 1.1f);
                          }
                          g.setColour (juce::Colours::white.withAlpha (0.12f));
                          g.drawEllipse (disc (53.0f), 1.0f);

                          // Cap face with turned rings.
                          juce::ColourGradient face (juce::Colour (isLit ? 0xff5b3a1f : 0xff3c2615), c.x, c.y - 6.0f,
                                                     juce::Colour (0xff1a0d06), c.x, c.y + 44.0f, true);
                          g.setGradientFill (face);
                          g.fillEllipse (disc (44.0f));
                          // Faint turned rings are drawn every 3 units, at radii 8, 11, … 41:
                          // twelve rings, all inside the face's edge at 44.
                          for (float r = 8.0f; r < 43.0f; r += 3.0f)
                          {
                              g.setColour (juce::Colours::white.withAlpha (0.035f));
                              g.drawEllipse (disc (r), 0.7f);
                          }
                          g.setColour (ink);
                          // A dark edge is followed by a thin highlight just inside it, which
                          // gives the face a bevelled rim.
                          g.drawEllipse (disc (44.0f), 1.6f);
                          g.setColour (juce::Colours::white.withAlpha (0.18f));
                          g.drawEllipse (disc (42.5f), 0.9f);

                          // The pointer: an inlaid line from near the centre to the skirt.
                          juce::Path pointer;
                          // The pointer spans y 18 to 54, from radius 52 on the skirt in to radius
                          // 16. It is drawn pointing straight up.
                          pointer.addRoundedRectangle (c.x - 3.0f, c.y - 52.0f, 6.0f, 36.0f, 3.0f);
                          if (isLit)
                          {
                              // The glow goes down before the pointer fill so the pointer sits on
                              // top of it.
                              glowAt (g, layer, pointer, amber.withAlpha (0.95f), 3.0f, over);
                              // The gradient runs from the pale outer tip to amber at the
                              // pointer's inner end.
                              g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfffff2c2), c.y - 52.0f,
                                                                                 amber, c.y - 16.0f));
                          }
                          else
                          {
                              g.setColour (juce::Colour (0xff9a8262));
                          }
                          g.fillPath (pointer);
                          g.setColour (ink.withAlpha (0.7f));
                          // The thin dark stroke inlays the pointer into the face whatever its
                          // fill.
                          g.strokePath (pointer, juce::PathStrokeType (1.0f));

                          // Only the lit cap gets the amber ring, stroked over the face's dark
                          // edge.
                          if (isLit)
                          {
                              juce::Path ring;
                              ring.addEllipse (disc (44.0f));
                              g.setColour (amber.withAlpha (0.35f));
                              g.strokePath (ring, juce::PathStrokeType (1.2f));
                          }
                      });
}

//==============================================================================
juce::Image makeSwitch (bool enabled)
{
    constexpr int over = 4;
    // The switch image is 62 by 91, drawn at four times that size.
    return drawSmall (62, 91, over,
                      [enabled] (juce::Graphics& g, Layer& layer)
                      {
                          // The nut sits in the middle of the image, and the lever rises from it.
                          const Point c (31.0f, 45.5f);

                          // The lever, standing up from the nut.
                          juce::Path lever;
                          // The lever tapers from 11 units wide at the nut's centre to 8 at y =
                          // 16. The ball added next spans y 5 to 21 and caps the top.
                          lever.startNewSubPath (c.x - 5.5f, c.y);
                          lever.lineTo (c.x - 4.0f, 16.0f);
                          lever.lineTo (c.x + 4.0f, 16.0f);
                          lever.lineTo (c.x + 5.5f, c.y);
                          lever.closeSubPath();
                          lever.addEllipse (c.x - 8.0f, 5.0f, 16.0f, 16.0f);

                          // The shadow is a copy of the lever shifted 2 units down and right,
                          // blurred 1.5 units (6 big pixels).
                          juce::Path shadowPath (lever);
                          shadowPath.applyTransform (juce::AffineTransform::translation (2.0f, 2.0f));
                          glowAt (g, layer, shadowPath, juce::Colours::black.withAlpha (0.6f), 1.5f, over);

                          // The nut: a hexagon in brass.
                          juce::Path nut;
                          // The six corners lie on radius 17 at 60-degree steps. They start at
                          // angle 0, so the hexagon has points at its left and right.
                          for (int i = 0; i < 6; ++i)
                          {
                              const float a = juce::MathConstants<float>::twoPi * (float) i / 6.0f;
                              const Point p = c + Point (std::cos (a), std::sin (a)) * 17.0f;
                              if (i == 0)
                                  nut.startNewSubPath (p);
                              else
                                  nut.lineTo (p);
                          }
                          nut.closeSubPath();
                          g.setColour (juce::Colours::black.withAlpha (0.45f));
                          // A hard dark copy 2 units lower gives the nut some depth before its own
                          // fill covers most of it.
                          g.fillPath (nut, juce::AffineTransform::translation (0.0f, 2.0f));
                          // The diagonal gradient runs from upper left to lower right, with brass,
                          // or a greyed tone when disabled, at its middle stop.
                          juce::ColourGradient nutFill (enabled ? juce::Colour (0xfff6e3b6) : juce::Colour (0xffb3a58c),
                                                        c.x - 12.0f, c.y - 12.0f,
                                                        enabled ? juce::Colour (0xff6d4e2c) : juce::Colour (0xff4e4438),
                                                        c.x + 12.0f, c.y + 14.0f, false);
                          nutFill.addColour (0.5, enabled ? brass : juce::Colour (0xff8a7e6a));
                          g.setGradientFill (nutFill);
                          g.fillPath (nut);
                          g.setColour (ink.withAlpha (0.8f));
                          g.strokePath (nut, juce::PathStrokeType (1.2f));
                          g.setColour (ink);
                          // A dark 13-unit hole sits in the nut. The lever is drawn after it so it
                          // appears to rise out of the hole.
                          g.fillEllipse (Rect (13.0f, 13.0f).withCentre (c));

                          // The gradient runs horizontally across the lever's 16-unit span, with a
                          // bright stop at 0.35 that makes it read as a cylinder lit from the
                          // left.
                          juce::ColourGradient metal (
                              enabled ? juce::Colour (0xff8c7a62) : juce::Colour (0xff6c665c), c.x - 8.0f, 0.0f,
                              enabled ? juce::Colour (0xff6a5238) : juce::Colour (0xff504a42), c.x + 8.0f, 0.0f, false);
                          metal.addColour (0.35, enabled ? juce::Colour (0xfffff7e6) : juce::Colour (0xffcfc8bc));
                          g.setGradientFill (metal);
                          g.fillPath (lever);
                          g.setColour (ink.withAlpha (0.8f));
                          g.strokePath (lever, juce::PathStrokeType (1.0f));
                      });
}

//==============================================================================
juce::Image makeEqHandle (bool enabled)
{
    // Twice oversampling is used here; the 200 by 200 handle is painted on 400 by 400 pixels.
    constexpr int over = 2;
    return drawSmall (200, 200, over,
                      [enabled] (juce::Graphics& g, Layer& layer)
                      {
                          // The cap's horizontal placement and width come from the catalogue's
                          // constants. Vertically it spans 40 to 160.
                          const auto cap = Rect (Art::eqHandleCapX, 40.0f, Art::eqHandleCapWidth, 120.0f);
                          juce::Path shape;
                          shape.addRoundedRectangle (cap, 14.0f);
                          // The shadow blur of 5 units becomes 10 big pixels.
                          glowAt (g, layer, shape, juce::Colours::black.withAlpha (0.7f), 5.0f, over);

                          juce::ColourGradient body (enabled ? juce::Colour (0xff9c8360) : juce::Colour (0xff6a6258),
                                                     cap.getX(), 0.0f,
                                                     enabled ? juce::Colour (0xff7a5f3c) : juce::Colour (0xff4e4840),
                                                     cap.getRight(), 0.0f, false);
                          body.addColour (0.35, enabled ? juce::Colour (0xfffbf0d6) : juce::Colour (0xffb9b2a6));
                          g.setGradientFill (body);
                          g.fillPath (shape);

                          // Six grip grooves sit 9 units apart around the centre; i runs from -3
                          // to 3, skipping 0. Each groove is a dark 2-unit line over a 1-unit
                          // light line, inset 10 units from each side.
                          for (int i = -3; i <= 3; ++i)
                          {
                              if (i == 0)
                                  continue;
                              const float y = cap.getCentreY() + (float) i * 9.0f;
                              g.setColour (ink.withAlpha (0.35f));
                              g.fillRect (Rect (cap.getX() + 10.0f, y - 1.0f, cap.getWidth() - 20.0f, 2.0f));
                              g.setColour (juce::Colours::white.withAlpha (0.4f));
                              g.fillRect (Rect (cap.getX() + 10.0f, y + 1.0f, cap.getWidth() - 20.0f, 1.0f));
                          }
                          g.setColour (enabled ? red : juce::Colour (0xff5b4a40));
                          // The red stripe runs down the middle, 6 units short of the top and
                          // bottom, and is drawn over the grooves.
                          g.fillRect (Rect (cap.getCentreX() - 2.5f, cap.getY() + 6.0f, 5.0f, cap.getHeight() - 12.0f));
                          g.setColour (ink);
                          g.strokePath (shape, juce::PathStrokeType (Art::eqHandleOutline));
                      });
}

juce::Image makeMagnitudeHandle()
{
    // With oversampling 1, drawSmall's scale and glowAt's transforms are identities, so this
    // handle is effectively drawn at final size.
    constexpr int over = 1;
    return drawSmall (432, 206, over,
                      [] (juce::Graphics& g, Layer& layer)
                      {
                          // The 384 by 160 cap leaves margins in the 432 by 206 image for the
                          // shadow's blur.
                          const auto cap = Rect (24.0f, 20.0f, 384.0f, 160.0f);
                          juce::Path shape;
                          shape.addRoundedRectangle (cap, 36.0f);
                          glowAt (g, layer, shape.createPathWithRoundedCorners (0.0f),
                                  juce::Colours::black.withAlpha (0.75f), 8.0f, over);

                          juce::ColourGradient body (juce::Colour (0xfffbf0d6), 0.0f, cap.getY(),
                                                     juce::Colour (0xffb5976a), 0.0f, cap.getBottom(), false);
                          g.setGradientFill (body);
                          g.fillPath (shape);
                          // Nine groove positions are spaced 37 apart from x = 68 to 364. Position
                          // 4 falls at x = 216, the cap's centre, and is skipped because the amber
                          // mark occupies it.
                          for (int i = 0; i < 9; ++i)
                          {
                              const float x = cap.getX() + 44.0f + (float) i * 37.0f;
                              if (i == 4)
                                  continue;
                              g.setColour (ink.withAlpha (0.3f));
                              // Each groove is a 6-wide dark bar with a 3-wide light strip right
                              // beside it. Both are inset 28 units from the top and bottom.
                              g.fillRect (Rect (x - 3.0f, cap.getY() + 28.0f, 6.0f, cap.getHeight() - 56.0f));
                              g.setColour (juce::Colours::white.withAlpha (0.5f));
                              g.fillRect (Rect (x + 3.0f, cap.getY() + 28.0f, 3.0f, cap.getHeight() - 56.0f));
                          }
                          // The mark is 18 units wide, centred, and 14 units in from the top and
                          // bottom. Its corner radius of 9 rounds its ends fully.
                          juce::Path mark;
                          mark.addRoundedRectangle (cap.getCentreX() - 9.0f, cap.getY() + 14.0f, 18.0f,
                                                    cap.getHeight() - 28.0f, 9.0f);
                          // drawBlurredPath is called directly because oversampling is 1, so
                          // design units and pixels coincide.
                          drawBlurredPath (g, layer, mark, amber, 8);
                          g.setColour (amber);
                          g.fillPath (mark);
                          g.setColour (ink);
                          g.strokePath (mark, juce::PathStrokeType (3.0f));
                          // The mark's outline is 3 units wide and the cap's is 6.
                          g.strokePath (shape, juce::PathStrokeType (6.0f));
                      });
}

//==============================================================================
juce::Image makeLamp()
{
    // The lamp is drawn straight at 200 by 200 with no oversampling.
    Layer layer (200, 200);
    auto g = layer.makeGraphics();
    const Point c (100.0f, 100.0f);
    // The radial halo fades from 0.75 alpha at the centre to transparent at radius 98. The stop at
    // 0.45 holds it at 0.35 alpha partway out.
    juce::ColourGradient halo (amber.withAlpha (0.75f), c.x, c.y, amber.withAlpha (0.0f), c.x + 98.0f, c.y, true);
    halo.addColour (0.45, amber.withAlpha (0.35f));
    g->setGradientFill (halo);
    g->fillEllipse (Rect (196.0f, 196.0f).withCentre (c));
    // The core's radial centre sits 8 units left and 10 units up from the lamp's centre, so the
    // hot spot is off-centre.
    juce::ColourGradient core (juce::Colour (0xffffffff), c.x - 8.0f, c.y - 10.0f, juce::Colour (0xffe58a1a),
                               c.x + 56.0f, c.y + 56.0f, true);
    core.addColour (0.3, juce::Colour (0xfffff0b0));
    core.addColour (0.65, amber);
    g->setGradientFill (core);
    // The 116-unit core is painted over the halo's middle.
    g->fillEllipse (Rect (116.0f, 116.0f).withCentre (c));
    return layer.image;
}

// These are the solo LED's three looks: lit, unlit in dark red, and dark in grey-brown. The
// registry below uses dark for the module-off image.
enum class Led
{
    lit,
    unlit,
    dark
};

// Like the magnitude handle, the LED is drawn at oversampling 1.
juce::Image makeSoloLed (Led state)
{
    constexpr int over = 1;
    return drawSmall (200, 200, over,
                      [state] (juce::Graphics& g, Layer& layer)
                      {
                          const Point c (100.0f, 100.0f);
                          // The dome is 124 units across, centred in the 200 square.
                          const auto dome = Rect (124.0f, 124.0f).withCentre (c);
                          juce::Path domePath;
                          domePath.addEllipse (dome);

                          // Only the lit state gets a halo, a 198-unit disc fading to transparent
                          // red.
                          if (state == Led::lit)
                          {
                              juce::ColourGradient halo (juce::Colour (0xffff5a3c).withAlpha (0.7f), c.x, c.y,
                                                         juce::Colour (0x00ff5a3c), c.x + 99.0f, c.y, true);
                              g.setGradientFill (halo);
                              g.fillEllipse (Rect (198.0f, 198.0f).withCentre (c));
                              juce::ColourGradient fill (juce::Colour (0xffffe0c8), c.x - 10.0f, c.y - 14.0f,
                                                         juce::Colour (0xff9a1a0e), c.x + 62.0f, c.y + 62.0f, true);
                              fill.addColour (0.35, juce::Colour (0xffff6a44));
                              fill.addColour (0.7, juce::Colour (0xffd23a22));
                              g.setGradientFill (fill);
                          }
                          else if (state == Led::unlit)
                          {
                              juce::ColourGradient fill (juce::Colour (0xff8a3424), c.x - 20.0f, c.y - 24.0f,
                                                         juce::Colour (0xff2c0d07), c.x + 62.0f, c.y + 62.0f, true);
                              fill.addColour (0.5, juce::Colour (0xff5a1a10));
                              g.setGradientFill (fill);
                          }
                          else
                          {
                              juce::ColourGradient fill (juce::Colour (0xff4a3a32), c.x - 20.0f, c.y - 24.0f,
                                                         juce::Colour (0xff140d0a), c.x + 62.0f, c.y + 62.0f, true);
                              g.setGradientFill (fill);
                          }
                          // The dome is filled with whichever gradient the branch above chose.
                          g.fillPath (domePath);
                          g.setColour (ink);
                          g.strokePath (domePath, juce::PathStrokeType (3.0f));

                          // Specular highlight of the dome.
                          g.setGradientFill (juce::ColourGradient::vertical (
                              juce::Colours::white.withAlpha (state == Led::lit ? 0.75f : 0.4f), dome.getY() + 8.0f,
                              juce::Colours::white.withAlpha (0.0f), dome.getCentreY()));
                          // The highlight ellipse is 60 percent of the dome's width and 42 percent
                          // of its height, raised by 22 percent of the height. For the 124-unit
                          // dome that is about 74 by 52, centred near y 73. Its gradient fades out
                          // toward the dome's centre.
                          g.fillEllipse (dome.withSizeKeepingCentre (dome.getWidth() * 0.6f, dome.getHeight() * 0.42f)
                                             .translated (0.0f, -dome.getHeight() * 0.22f));
                          juce::ignoreUnused (layer);
                      });
}

//==============================================================================
// Tape reels: two reels on one transport. The supply reel (full) turns a
// third of a revolution per cycle, the take-up reel (small pack) two
// thirds; both have three-fold spokes, so frame 60 runs smoothly into
// frame 0.
struct ReelGeometry
{
    // All positions are in the reel image's units. Flange is the radius of each reel's metal disc.
    // The two pack radii give the full supply reel and the nearly empty take-up reel.
    Point supply { 62.0f, 98.0f };
    Point takeUp { 178.0f, 98.0f };
    float flange = 55.0f;
    float supplyPack = 50.0f;
    float takeUpPack = 31.0f;
    // The guides are rollers of radius `guide` at the bottom corners of the transport, and the
    // tape wraps under them.
    Point leftGuide { 20.0f, 200.0f };
    Point rightGuide { 220.0f, 200.0f };
    float guide = 8.0f;
};

// The point where a line from `from` touches the circle, on the side given.
Point tangentPoint (Point from, Point centre, float radius, bool clockwise)
{
    // The radius to a touching point is perpendicular to the tangent line, so the angle at the
    // centre between `from` and that point is acos(radius / dist). A point 100 away from a circle
    // of radius 50 gives 60 degrees.
    const auto d = from - centre;
    const float dist = d.getDistanceFromOrigin();
    const float base = std::atan2 (d.y, d.x);
    // jlimit keeps acos defined when `from` lies inside the circle. The spread is then 0 and the
    // result is the circle point nearest `from`.
    const float spread = std::acos (juce::jlimit (-1.0f, 1.0f, radius / dist));
    // With y pointing down, adding the spread turns clockwise on screen and subtracting it turns
    // anticlockwise.
    const float a = base + (clockwise ? spread : -spread);
    return centre + Point (std::cos (a), std::sin (a)) * radius;
}

// The reel is drawn in layers: the pack first, then the flange over it with windows through which
// the pack shows, then the hub, then a still highlight.
void drawReel (juce::Graphics& g, Point c, float flange, float pack, float angle, bool isLit)
{
    // Tape pack with wound layers.
    juce::ColourGradient packFill (juce::Colour (0xff5a3a20), c.x, c.y, juce::Colour (0xff2a170b), c.x + pack, c.y,
                                   true);
    g.setGradientFill (packFill);
    g.fillEllipse (Rect (pack * 2.0f, pack * 2.0f).withCentre (c));
    // Wound-layer rings are drawn every 2.5 units from radius 18 to just under the pack's edge: 13
    // rings for a pack of 50, 6 for a pack of 31.
    for (float r = 18.0f; r < pack; r += 2.5f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.drawEllipse (Rect (r * 2.0f, r * 2.0f).withCentre (c), 0.5f);
    }
    g.setColour (juce::Colour (0xff8a6038).withAlpha (0.6f));
    g.drawEllipse (Rect (pack * 2.0f, pack * 2.0f).withCentre (c), 1.0f);

    // Flange with three windows, turning.
    juce::Path plate;
    plate.addEllipse (Rect (flange * 2.0f, flange * 2.0f).withCentre (c));
    for (int i = 0; i < 3; ++i)
    {
        // Each window spans a third of a turn less 0.64 radians, leaving 0.32 radians of metal on
        // each side of it.
        const float a0 = angle + juce::MathConstants<float>::twoPi * (float) i / 3.0f + 0.32f;
        const float a1 = a0 + juce::MathConstants<float>::twoPi / 3.0f - 0.64f;
        juce::Path window;
        // The outer arc at radius flange - 8 starts a new sub-path. The inner arc at radius 19
        // runs back from a1 to a0, trimmed by 0.12 radians at each end, so closing the path gives
        // a sector with slanted sides.
        window.addCentredArc (c.x, c.y, flange - 8.0f, flange - 8.0f, 0.0f, a0, a1, true);
        window.addCentredArc (c.x, c.y, 19.0f, 19.0f, 0.0f, a1 - 0.12f, a0 + 0.12f, false);
        window.closeSubPath();
        plate.addPath (window.createPathWithRoundedCorners (4.0f));
    }
    // Even-odd winding turns the windows, which lie inside the disc, into holes through it.
    plate.setUsingNonZeroWinding (false);

    juce::ColourGradient metal (isLit ? juce::Colour (0xfffbf1d8) : juce::Colour (0xffcdbf9f), c.x - flange,
                                c.y - flange, isLit ? juce::Colour (0xffa9895a) : juce::Colour (0xff7d6a4c),
                                c.x + flange, c.y + flange, false);
    metal.addColour (0.45, isLit ? juce::Colour (0xffe9d3a1) : juce::Colour (0xffa8987a));
    g.setGradientFill (metal);
    g.fillPath (plate);
    g.setColour (ink.withAlpha (0.85f));
    g.strokePath (plate, juce::PathStrokeType (1.2f));

    // Hub with three drive notches.
    juce::Path hub;
    // The 28-unit hub gets three notches. Each is a 5 by 7 rectangle lying 6 to 13 units above the
    // centre, rotated with the reel. Even-odd filling cuts them out of the hub.
    hub.addEllipse (Rect (28.0f, 28.0f).withCentre (c));
    for (int i = 0; i < 3; ++i)
    {
        const float a = angle + juce::MathConstants<float>::twoPi * (float) i / 3.0f;
        juce::Path notch;
        notch.addRectangle (-2.5f, -13.0f, 5.0f, 7.0f);
        notch.applyTransform (juce::AffineTransform::rotation (a).translated (c));
        hub.addPath (notch);
    }
    hub.setUsingNonZeroWinding (false);
    g.setColour (ink);
    g.fillPath (hub);
    g.setColour (isLit ? amber : juce::Colour (0xff8d7a5a));
    // The centre pin is amber only when the reel is lit.
    g.fillEllipse (Rect (8.0f, 8.0f).withCentre (c));

    // Fixed light across the turning metal.
    g.saveState();
    // Clipping to the flange path, with its windows as holes, keeps the sheen on metal. The sheen
    // has no rotation, so it stays still while the flange turns under it.
    g.reduceClipRegion (plate);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), c.x - flange, c.y - flange,
                                             juce::Colours::white.withAlpha (0.0f), c.x, c.y, false));
    g.fillRect (Rect (flange * 2.0f, flange * 2.0f).withCentre (c));
    g.restoreState();
}

juce::Image makeReelFrame (int frame, bool isLit)
{
    // Reel frames are drawn at twice their size.
    constexpr int over = 2;
    auto image = drawSmall (
        Art::reelWidth, Art::reelHeight, over,
        [frame, isLit] (juce::Graphics& g, Layer& layer)
        {
            const ReelGeometry r;
            // cycle runs from 0 toward 1 across the frames. At half the frame count, cycle is 0.5,
            // so the supply reel has turned π/3 and the take-up reel 2π/3.
            const float cycle = (float) frame / (float) Art::reelFrameCount;
            const float supplyAngle = cycle * juce::MathConstants<float>::twoPi / 3.0f;
            const float takeUpAngle = cycle * juce::MathConstants<float>::twoPi * 2.0f / 3.0f;

            // Shadows of the reels on the deck behind the glass.
            juce::Path shadows;
            // Both shadows are shifted 3 right and 5 down and blurred together, 4 units (8 big
            // pixels).
            shadows.addEllipse (Rect (r.flange * 2.0f, r.flange * 2.0f).withCentre (r.supply.translated (3.0f, 5.0f)));
            shadows.addEllipse (Rect (r.flange * 2.0f, r.flange * 2.0f).withCentre (r.takeUp.translated (3.0f, 5.0f)));
            glowAt (g, layer, shadows, juce::Colours::black.withAlpha (0.6f), 4.0f, over);

            // Tape path: supply pack, left guide, heads, right guide, take-up pack.
            const Point supplyTouch = tangentPoint (r.leftGuide.translated (-r.guide, 0.0f), r.supply, r.supplyPack,
                                                    false);
            const Point takeUpTouch = tangentPoint (r.rightGuide.translated (r.guide, 0.0f), r.takeUp, r.takeUpPack,
                                                    true);
            juce::Path tape;
            tape.startNewSubPath (supplyTouch);
            tape.lineTo (r.leftGuide.translated (-r.guide, 0.0f));
            // Arc angles run clockwise from twelve o'clock. From -π/2, the guide's leftmost point,
            // to -π, its bottom, the tape wraps the lower-left quarter of the left guide.
            tape.addCentredArc (r.leftGuide.x, r.leftGuide.y, r.guide, r.guide, 0.0f,
                                -juce::MathConstants<float>::halfPi, -juce::MathConstants<float>::pi, false);
            // The straight run along y = 208 passes under both guides to the bottom of the right
            // one.
            tape.lineTo (r.rightGuide.translated (0.0f, r.guide));
            // From π, the bottom, to π/2, the rightmost point, the tape wraps the right guide's
            // lower-right quarter before rising to the take-up pack.
            tape.addCentredArc (r.rightGuide.x, r.rightGuide.y, r.guide, r.guide, 0.0f, juce::MathConstants<float>::pi,
                                juce::MathConstants<float>::halfPi, false);
            tape.lineTo (takeUpTouch);
            g.setColour (juce::Colour (isLit ? 0xff6b4526 : 0xff4a3220));
            g.strokePath (tape, juce::PathStrokeType (2.6f));

            // Each guide roller is drawn a little smaller than the tape's wrap radius, with a dark
            // pin at its centre.
            for (const auto guidePoint : { r.leftGuide, r.rightGuide })
            {
                g.setColour (isLit ? brass : juce::Colour (0xff7d6a4c));
                g.fillEllipse (Rect (r.guide * 2.0f - 2.0f, r.guide * 2.0f - 2.0f).withCentre (guidePoint));
                g.setColour (ink);
                g.drawEllipse (Rect (r.guide * 2.0f - 2.0f, r.guide * 2.0f - 2.0f).withCentre (guidePoint), 1.0f);
                g.fillEllipse (Rect (4.0f, 4.0f).withCentre (guidePoint));
            }

            // Head block and capstan under the tape.
            const auto head = Rect (98.0f, 210.0f, 44.0f, 22.0f);
            g.setColour (ink);
            g.fillRoundedRectangle (head, 4.0f);
            g.setGradientFill (juce::ColourGradient::vertical (
                isLit ? juce::Colour (0xfff3e0b4) : juce::Colour (0xffb0a080), head.getY(),
                isLit ? brass : juce::Colour (0xff6d5c44), head.getY() + 8.0f));
            g.fillRoundedRectangle (head.reduced (4.0f, 0.0f).withHeight (8.0f), 2.0f);
            g.setColour (ink);
            // The capstan sits at (166, 220), right of the heads.
            g.fillEllipse (Rect (14.0f, 14.0f).withCentre ({ 166.0f, 220.0f }));
            g.setColour (isLit ? brass : juce::Colour (0xff7d6a4c));
            g.fillEllipse (Rect (6.0f, 6.0f).withCentre ({ 166.0f, 220.0f }));

            // The reels are drawn last so their packs and flanges cover the tape's ends and the
            // shadows beneath them.
            drawReel (g, r.supply, r.flange, r.supplyPack, supplyAngle, isLit);
            drawReel (g, r.takeUp, r.flange, r.takeUpPack, takeUpAngle, isLit);
        });

    // The unlit frame is darkened after drawing, more in blue than in red. dim keeps alpha, so the
    // transparent surround stays transparent.
    if (! isLit)
        dim (image, 0.7f, 0.66f, 0.6f);
    return image;
}
} // namespace

// Lit and unlit variants share one maker with a flag. Each lambda only records which variant to
// draw when the registry calls it.
void addControlArt (ArtRegistry& registry)
{
    registry.add ("dial_png", [] { return makeDial (true); });
    registry.add ("offknob_png", [] { return makeDial (false); });
    registry.add ("switch_png", [] { return makeSwitch (true); });
    registry.add ("switchoff_png", [] { return makeSwitch (false); });
    registry.add ("eqhandle_png", [] { return makeEqHandle (true); });
    registry.add ("eqhandleoff_png", [] { return makeEqHandle (false); });
    // Plain functions that take no arguments convert directly to ArtMaker.
    registry.add ("slider_png", makeMagnitudeHandle);
    registry.add ("modelight_png", makeLamp);
    registry.add ("boomsoloon_png", [] { return makeSoloLed (Led::lit); });
    registry.add ("boomsolooff_png", [] { return makeSoloLed (Led::unlit); });
    registry.add ("boomsolomoduleoff_png", [] { return makeSoloLed (Led::dark); });
}

void addReelArt (ArtRegistry& registry)
{
    // i is captured by value, so each registered name draws its own frame.
    for (int i = 0; i < Art::reelFrameCount; ++i)
        registry.add (Art::reelFrameNames[i], [i] { return makeReelFrame (i, true); });
    // The unlit reel is one still image with frame 0's angles.
    registry.add ("reel_off_png", [] { return makeReelFrame (0, false); });
}
} // namespace Lanternmoth::ArtGen

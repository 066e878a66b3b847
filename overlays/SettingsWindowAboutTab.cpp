// The settings window's About tab: the logo (or the product name in letters),
// the credit and thanks lines in one common size, and the version.

#include "editor/Palette.h"
#include "overlays/SettingsDrawingKit.h"
#include "overlays/SettingsWindow.h"

namespace Lanternmoth
{
namespace Kit = SettingsDrawingKit;

namespace
{
// Paints the About tab of the settings window: the logo or the product name in the top 32% of the
// content, a credit line and a thanks line in the middle band, and the version in the footer, with
// two thin dividers between the bands. The beta-testers word in the thanks line is drawn apart
// from the rest so it can take its own colour and click region. paintLogo uses the same header
// height as paintAboutTab, so the two stay aligned.
constexpr juce::uint32 lineColour = Palette::withAlpha (Palette::umber, 0xe0);
constexpr juce::uint32 dividerColour = Palette::withAlpha (Palette::umber, 0x33);
constexpr juce::uint32 versionColour = Palette::withAlpha (Palette::umber, 0x99);
constexpr float linkHoverLighten = 0.8f;
} // namespace

// Uses the same header as paintAboutTab (32% of the content height) and insets it by 6% of that
// height vertically and 10% of the width horizontally; e.g. 1000x600 content gives a 192 px header
// and an 800x168 target, 100 px in and 12 px down.
void SettingsWindow::paintLogo (juce::Graphics& g, juce::Rectangle<int> content)
{
    // Scaled to fit the header, keeping its own aspect, centred.
    const int headerH = juce::jmin (content.getHeight(), juce::roundToInt (0.32f * (float) content.getHeight()));
    const int padY = juce::roundToInt (0.06f * (float) headerH);
    const int padX = juce::roundToInt (0.1f * (float) content.getWidth());
    const juce::Rectangle<int> target (content.getX() + padX, content.getY() + padY,
                                       juce::jmax (0, content.getWidth() - 2 * padX),
                                       juce::jmax (0, headerH - 2 * padY));
    // Opacity is reset so an opacity left over from earlier drawing does not fade the logo.
    g.setOpacity (1.0f);
    if (! g.getClipBounds().isEmpty())
        g.drawImage (logoSprite.image, target.toFloat(), juce::RectanglePlacement::centred);
}

void SettingsWindow::paintAboutTab (juce::Graphics& g, juce::Rectangle<int> content)
{
    const int x = content.getX(), y = content.getY(), w = content.getWidth(), h = content.getHeight();
    const float wf = (float) w, hf = (float) h;

    // Header: the logo or the name.
    const int headerH = juce::jmin (h, juce::roundToInt (0.32f * hf));
    const juce::Rectangle<int> header (x, y, w, headerH);
    const int bodyTop = y + headerH;
    const int rest = h - headerH;
    if (logoSprite.isLoaded())
    {
        // When the static layers came from the cache the logo is already in them, so it is not
        // drawn twice; the fallback name below is drawn on every paint.
        if (! layersFromCache)
            paintLogo (g, content);
    }
    else
    {
        Kit::drawFittedLabel (g, header, "LANTERNMOTH", 0.5f, Kit::makeFont (typeface), juce::Colour (Palette::ink),
                              juce::Justification::centred, 80.0f);
    }

    // The footer takes up to 26% of the full height from the bottom of what the header leaves; the
    // middle band keeps the rest.
    const int footerH = juce::jmin (rest, juce::roundToInt (0.26f * hf));
    const juce::Rectangle<int> footer (x, bodyTop + rest - footerH, w, footerH);
    const int middleH = rest - footerH;

    // Dividers under the header and above the footer.
    {
        // Each divider spans 68% of the width, centred, and is at least 1 px thick; the second
        // sits on the footer's top edge.
        const int half = juce::roundToInt (0.34f * wf);
        const int thickness = juce::jmax (1, juce::roundToInt (0.005f * hf));
        const int cx = x + w / 2;
        g.setColour (juce::Colour (dividerColour));
        g.fillRect (cx - half, bodyTop, 2 * half, thickness);
        g.fillRect (cx - half, bodyTop + middleH, 2 * half, thickness);
    }

    // The credit and thanks lines share one size: the smaller of the two fits.
    const int padX = juce::roundToInt (0.04f * wf);
    const int padY = juce::roundToInt (0.05f * hf);
    const auto rows = Kit::stackRows (
        { x + padX, bodyTop + padY, juce::jmax (0, w - 2 * padX), juce::jmax (0, middleH - 2 * padY) },
        { 0.32f, 0.32f, 0.24f }, 0.07f);

    const juce::String credit = "Design, sound, and development by " + state.creditName + ".";
    const juce::String thanksStart ("Special thanks to our "), thanksLink ("beta testers"), thanksEnd (".");

    const juce::Font base (24.0f);
    // Both strings are fitted to their own rows from a 24 px base, and the smaller height is used
    // for both (never below 8 px), so the two lines match.
    const float h1 = Kit::fitFont (thanksStart + thanksLink + thanksEnd, rows[1], 0.58f, 10000.0f, base).getHeight();
    const float h0 = Kit::fitFont (credit, rows[0], 0.58f, 10000.0f, base).getHeight();
    const auto font = base.withHeight (juce::jmax (8.0f, juce::jmin (h0, h1)));
    g.setFont (font);

    g.setColour (juce::Colour (lineColour));
    g.drawText (credit, rows[0], juce::Justification::centred, false);

    // The thanks line is centred as a whole: it starts half its total measured width left of the
    // row's centre, and the three pieces follow at their measured widths.
    const auto r = rows[1];
    const float w0 = Kit::textWidth (font, thanksStart);
    const float w1 = Kit::textWidth (font, thanksLink);
    const float w2 = Kit::textWidth (font, thanksEnd);
    const int startX = r.getX() + r.getWidth() / 2 - juce::roundToInt ((w0 + w1 + w2) * 0.5f);

    g.setColour (juce::Colour (lineColour));
    // Each piece's box gets 3 px of slack so rounding the measured width does not cut off its last
    // glyph.
    g.drawText (thanksStart, juce::Rectangle<int> { startX, r.getY(), juce::roundToInt (w0) + 3, r.getHeight() },
                juce::Justification::centredLeft, false);

    const juce::Rectangle<int> link (startX + juce::roundToInt (w0), r.getY(), juce::roundToInt (w1), r.getHeight());
    // Without a beta-testers URL the word takes the plain line colour and gets no click region.
    const bool hasLink = links.betaTestersUrl.isNotEmpty();
    const bool hovered = link.contains (hoverPoint);
    if (hasLink)
        g.setColour (hovered ? Kit::hoverLighten (juce::Colour (Palette::red), linkHoverLighten)
                             : juce::Colour (Palette::red));
    else
        g.setColour (juce::Colour (lineColour));
    g.drawText (thanksLink, juce::Rectangle<int> { link.getX(), r.getY(), juce::roundToInt (w1) + 3, r.getHeight() },
                juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (lineColour));
    g.drawText (thanksEnd,
                juce::Rectangle<int> { startX + juce::roundToInt (w0 + w1), r.getY(), juce::roundToInt (w2) + 3,
                                       r.getHeight() },
                juce::Justification::centredLeft, false);

    // The region is registered again on each paint, and onOpenLink is looked up at click time, so
    // an empty callback makes the click do nothing.
    if (hasLink)
        addClickRegion (link,
                        [this]
                        {
                            if (auto open = callbacks.onOpenLink)
                                open (links.betaTestersUrl);
                        });

    // Version
    const auto footerRows = Kit::stackRows (footer, { 0.24f, 0.24f, 0.4f }, 0.06f);
    // The version goes in the footer's first row and is left out when the installed version is
    // empty.
    if (state.installedVersion.isNotEmpty())
        Kit::drawFittedLabel (g, footerRows[0], "VERSION " + state.installedVersion, 0.8f, Kit::makeFont (typeface),
                              juce::Colour (versionColour), juce::Justification::centred, 24.0f);
}
} // namespace Lanternmoth

/*
 * Paints a card offering a newer version on top of PromptCard. The setters store trimmed versions,
 * the URL and cleaned notes; all but setDownloadUrl lay out again and repaint. getMetrics scales
 * every size from a 560-pixel design width, and layout turns those sizes into rows taken from the
 * card's top and bottom. paint draws the rows and registers click regions afresh, so a region
 * exists only once a paint has run. mouseUp runs the region under the release point, and Escape
 * calls onLater.
 */
#include "overlays/UpdatePrompt.h"

#include "editor/Palette.h"
#include "overlays/SettingsDrawingKit.h"

namespace Lanternmoth
{
namespace
{
constexpr juce::uint32 explanationColour = Palette::withAlpha (Palette::ink, 0xe0);
constexpr juce::uint32 notesColour = Palette::withAlpha (Palette::ink, 0xb8);
constexpr juce::uint32 skipColour = Palette::withAlpha (Palette::ink, 0x80);
constexpr float primaryHoverLighten = 0.78125f;

const char* const titleText = "NEW VERSION AVAILABLE";
const char* const explanationText = "DOWNLOAD UPDATE opens the release page in your browser. Your presets are "
                                    "untouched - the installer replaces the plugin in place.";

// Rounds first and clamps after: 34 * 0.3 = 10.2 rounds to 10 and is raised to the floor of 12.
int clampedRound (float v, int lo, int hi) { return juce::jlimit (lo, hi, juce::roundToInt (v)); }

// Only these four become spaces in cleanNotes; any other control character is dropped instead.
bool isBlank (juce::juce_wchar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
} // namespace

UpdatePrompt::UpdatePrompt() = default;

UpdatePrompt::~UpdatePrompt() = default;

void UpdatePrompt::setVersions (const juce::String& installed, const juce::String& latest)
{
    installedVersion = installed.trim();
    latestVersion = latest.trim();
    layout();
    repaint();
}

void UpdatePrompt::setDownloadUrl (const juce::String& url) { downloadUrl = url.trim(); }

void UpdatePrompt::setNotes (const juce::String& text)
{
    notes = cleanNotes (text);
    layout();
    repaint();
}

juce::String UpdatePrompt::cleanNotes (const juce::String& text)
{
    juce::String kept;
    bool lastWasSpace = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (isBlank (c))
        {
            if (kept.isNotEmpty() && ! lastWasSpace)
            {
                kept << ' ';
                lastWasSpace = true;
            }
        }
        else if (c >= 32 && c <= 126)
        {
            kept << juce::String::charToString (c);
            lastWasSpace = false;
        }
    }

    kept = kept.trim();
    // Over 160: the first 157 characters are kept, trimmed so that no space comes before the dots,
    // and "..." is added. The result is shorter than 160 when the cut ended on a space.
    if (kept.length() > maxNotesLength)
        kept = kept.substring (0, maxNotesLength - 3).trim() + "...";
    return kept;
}

UpdatePrompt::Metrics UpdatePrompt::getMetrics() const
{
    Metrics m;
    const int W = getWidth(), H = getHeight();
    // A component without a size gets default Metrics: all sizes 0 and scale 1.
    if (W <= 0 || H <= 0)
        return m;

    // Example for W = 400: the card is 344 wide, scale 0.614, and padX is 34 * 0.614 = 20.9, which
    // rounds to 21.
    m.cardWidth = juce::jmin (juce::roundToInt ((float) W * 0.86f), 560);
    m.scale = (float) m.cardWidth / 560.0f;
    const float s = m.scale;
    m.padX = clampedRound (34.0f * s, 12, 34);
    m.padY = clampedRound (26.0f * s, 10, 26);
    m.gap = clampedRound (13.0f * s, 5, 13);
    m.titleHeight = clampedRound (34.0f * s, 15, 34);
    m.versionsHeight = clampedRound (26.0f * s, 12, 26);
    m.explanationHeight = clampedRound (40.0f * s, 20, 40);
    m.notesHeight = notes.isNotEmpty() ? clampedRound (38.0f * s, 17, 38) : 0;
    m.buttonsHeight = clampedRound (42.0f * s, 20, 42);
    m.skipHeight = clampedRound (18.0f * s, 9, 18);

    // The four gaps are the ones below the title, the versions and the explanation, plus the one
    // between the buttons and the skip link. At full scale without notes this is 34 + 26 + 40 + 42
    // + 18 + 52 + 52 = 264; notes add 38 + 13, giving 315.
    int total = m.titleHeight + m.versionsHeight + m.explanationHeight + m.buttonsHeight + m.skipHeight + 2 * m.padY
                + 4 * m.gap;
    if (m.notesHeight > 0)
        total += m.notesHeight + m.gap;
    // The height is capped at 92% of the component's height, so on a short window the stacked rows
    // can ask for more than the card has.
    m.cardHeight = juce::jmin (total, juce::roundToInt ((float) H * 0.92f));
    return m;
}

juce::Point<int> UpdatePrompt::getCardSize() const
{
    const auto m = getMetrics();
    return { m.cardWidth, m.cardHeight };
}

void UpdatePrompt::layout()
{
    // Every rectangle is cleared first, so an empty card leaves no buttons or click areas from an
    // earlier size.
    titleRow = versionsRow = explanationRow = notesRow = {};
    laterBounds = downloadBounds = skipBounds = {};
    const auto card = getCardBounds();
    if (card.isEmpty())
        return;

    const auto m = getMetrics();
    Rows rows (card, m.padX, m.padY);
    titleRow = rows.takeTop (m.titleHeight, m.gap);
    versionsRow = rows.takeTop (m.versionsHeight, m.gap);
    explanationRow = rows.takeTop (m.explanationHeight, m.gap);
    if (m.notesHeight > 0)
        notesRow = rows.takeTop (m.notesHeight, m.gap);

    // The bottom fills upward: the skip link at the very bottom, a gap, then the buttons. Any
    // slack ends up between the top rows and the buttons.
    skipBounds = rows.takeBottom (m.skipHeight);
    rows.takeBottom (m.gap);

    const auto buttons = rows.takeBottom (m.buttonsHeight);
    const int x = buttons.getX(), y = buttons.getY(), w = buttons.getWidth(), h = buttons.getHeight();
    // LATER gets 38% of the width after the gap, and DOWNLOAD gets the rest. For w = 492 and gap
    // 13, LATER is 182 wide and DOWNLOAD starts 195 in, 297 wide.
    const int laterW = juce::jmin (w, juce::roundToInt ((float) (w - m.gap) * 0.38f));
    laterBounds = { x, y, laterW, h };
    downloadBounds = { x + laterW + m.gap, y, w - laterW - m.gap, h };
}

void UpdatePrompt::drawButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool primary,
                               bool hovered, bool pressed) const
{
    if (r.getWidth() < 1 || r.getHeight() < 1)
        return;

    // A pressed face is inset one pixel on each side, but the label below is still fitted into r,
    // so the text does not move.
    const auto face = pressed ? juce::Rectangle<int> (r.getX() + 1, r.getY() + 1, juce::jmax (r.getWidth() - 2, 0),
                                                      juce::jmax (r.getHeight() - 2, 0))
                              : r;
    juce::Colour fill;
    if (! hovered)
        fill = juce::Colour (primary ? Palette::red : Palette::paper);
    else
        fill = primary ? SettingsDrawingKit::hoverLighten (juce::Colour (Palette::red), primaryHoverLighten)
                       : juce::Colour (Palette::amber);

    const auto ff = face.toFloat();
    const float corner = 0.26f * ff.getHeight();
    g.setColour (fill);
    g.fillRoundedRectangle (ff, corner);
    g.setColour (juce::Colour (Palette::umber));
    g.drawRoundedRectangle (ff, corner, 1.6f);

    g.setColour (juce::Colour (primary ? Palette::cream : Palette::ink));
    g.setFont (makeFont (juce::jlimit (11.0f, 22.0f, 0.52f * (float) face.getHeight())));
    g.drawFittedText (text, r, juce::Justification::centred, 1);
}

void UpdatePrompt::paint (juce::Graphics& g)
{
    // Click regions are rebuilt on every paint from the current bounds; a release before the first
    // paint finds no action.
    clearClickRegions();
    fillBackdrop (g);

    const auto card = getCardBounds();
    if (card.isEmpty())
        return;

    const auto m = getMetrics();
    const float s = m.scale;
    const float corner = juce::jlimit (6.0f, 18.0f, 18.0f * s);

    juce::Path shape;
    shape.addRoundedRectangle (card.toFloat(), corner);
    SettingsDrawingKit::drawRoundedRectangleShadow (g, card.toFloat(), corner, juce::Colour (Palette::promptShadow),
                                                    clampedRound (26.0f * s, 10, 26),
                                                    { 0, clampedRound (8.0f * s, 2, 8) });

    g.setColour (juce::Colour (Palette::cream));
    g.fillPath (shape);
    g.setColour (juce::Colour (Palette::umber));
    g.strokePath (shape, juce::PathStrokeType (juce::jlimit (1.4f, 2.6f, 2.6f * s)));

    g.setColour (juce::Colour (Palette::red));
    g.setFont (makeFont ((float) m.titleHeight * 0.95f));
    g.drawFittedText (titleText, titleRow, juce::Justification::centredLeft, 1);

    g.setColour (juce::Colour (Palette::ink));
    g.setFont (juce::Font (juce::jlimit (10.0f, 16.0f, 16.0f * s), juce::Font::bold));
    g.drawFittedText ("Installed " + installedVersion + "   ->   Latest " + latestVersion, versionsRow,
                      juce::Justification::centredLeft, 1);

    g.setColour (juce::Colour (explanationColour));
    g.setFont (juce::Font (juce::jlimit (9.0f, 14.0f, 14.0f * s)));
    g.drawFittedText (explanationText, explanationRow, juce::Justification::topLeft, 3);

    if (m.notesHeight > 0)
    {
        g.setColour (juce::Colour (notesColour));
        g.setFont (juce::Font (juce::jlimit (9.0f, 13.0f, 13.0f * s)));
        g.drawFittedText ("What's new: " + notes, notesRow, juce::Justification::topLeft, 2);
    }

    drawButton (g, laterBounds, "LATER", false, laterBounds.contains (hoverPoint), laterBounds.contains (pressPoint));
    drawButton (g, downloadBounds, "DOWNLOAD UPDATE", true, downloadBounds.contains (hoverPoint),
                downloadBounds.contains (pressPoint));

    addClickRegion (laterBounds,
                    [this]
                    {
                        // The callback runs from a copy, so it may replace or clear onLater while
                        // it runs.
                        if (auto later = onLater)
                            later();
                    });
    addClickRegion (downloadBounds,
                    [this, link = downloadUrl]
                    {
                        if (auto download = onDownload)
                            download (link);
                    });

    if (! skipBounds.isEmpty())
    {
        const auto font = juce::Font (juce::jlimit (9.0f, 13.0f, 0.72f * (float) skipBounds.getHeight()));
        const juce::String skipText ("Skip this version");
        const auto colour = juce::Colour (skipBounds.contains (hoverPoint) ? Palette::red : skipColour);
        g.setColour (colour);
        g.setFont (font);
        g.drawFittedText (skipText, skipBounds, juce::Justification::centred, 1);

        // The underline is the text's measured width, limited to the row, centred, and drawn 2
        // pixels above the row's bottom.
        const int textW = juce::roundToInt (font.getStringWidthFloat (skipText));
        const int uw = juce::jmin (textW, skipBounds.getWidth());
        g.fillRect (skipBounds.getX() + skipBounds.getWidth() / 2 - uw / 2, skipBounds.getBottom() - 2, uw, 1);

        addClickRegion (skipBounds,
                        [this]
                        {
                            if (auto skip = onSkip)
                                skip();
                        });
    }
}

void UpdatePrompt::mouseUp (const juce::MouseEvent& e)
{
    // The press point is cleared and a repaint is asked for before the action runs, so the next
    // paint shows no button pressed.
    pressPoint = ClickRegion::nonePoint();
    const auto action = ClickRegion::findAction (getClickRegions(), e.getPosition());
    repaint();
    if (action)
        action();
}

bool UpdatePrompt::keyPressed (const juce::KeyPress& key)
{
    // Every key is reported as handled, so none passes on from the card; only Escape acts.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        if (auto later = onLater)
            later();
    return true;
}
} // namespace Lanternmoth

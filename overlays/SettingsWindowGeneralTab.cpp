// The settings window's General tab: GUI scale, support links, the update
// check with its status and download pill, and the diagnostics box. With its
// art a full-tab image carries the look and the buttons light up over it;
// without, three sections of drawn controls (and no diagnostics box).

#include "editor/GuiPrefs.h"
#include "editor/Palette.h"
#include "overlays/SettingsDrawingKit.h"
#include "overlays/SettingsWindow.h"

namespace Lanternmoth
{
namespace Kit = SettingsDrawingKit;

namespace
{
// Paints the General tab of the settings window in one of two styles, chosen by whether the
// full-tab image generalArt[0] is loaded. With art, that image carries the look, and
// drawSpriteButton overlays a button's own sprite only when it is hovered, pressed or selected;
// the version line and diagnostics box are then drawn at rectangles mapped from the design canvas.
// Without art, paintDrawnGeneralTab lays out scale, support and update rows in proportion to the
// content area. Each control registers its click region as it is painted, and each action looks up
// its callback when clicked, so an empty callback leaves the control inert.
constexpr juce::uint32 versionColour = Palette::withAlpha (Palette::umber, 0xeb);
constexpr juce::uint32 statusColour = Palette::withAlpha (Palette::umber, 0xcc);
constexpr juce::uint32 boxOutline = Palette::withAlpha (Palette::umber, 0xd9);
constexpr float spriteHoverScale = 1.05f;
constexpr float spritePressScale = 0.97f;

// A zero or negative side counts as absent; the painters below skip such rectangles entirely.
bool hasArea (juce::Rectangle<int> r) noexcept { return r.getWidth() > 0 && r.getHeight() > 0; }
} // namespace

// Prefers the editor's own compose action; failing that, it opens a mailto link to the support
// address through onOpenLink; with neither, the click does nothing.
void SettingsWindow::contactSupport()
{
    if (auto compose = callbacks.onContactSupport)
        compose();
    else if (links.supportAddress.isNotEmpty())
        if (auto open = callbacks.onOpenLink)
            open ("mailto:" + links.supportAddress);
}

// An empty link or an unset onOpenLink makes this a no-op.
void SettingsWindow::openLinkIfSet (const juce::String& link)
{
    if (link.isNotEmpty())
        if (auto open = callbacks.onOpenLink)
            open (link);
}

void SettingsWindow::paintGeneralTab (juce::Graphics& g, juce::Rectangle<int> content)
{
    // The full-tab image alone decides the style: other art without it still falls back to the
    // drawn tab.
    if (generalArt[0].isLoaded())
        paintGeneralTabArt (g, content);
    else
        paintDrawnGeneralTab (g, content);
}

void SettingsWindow::drawSpriteButton (juce::Graphics& g, juce::Rectangle<float> card, const Art::Sprite& sprite,
                                       juce::Rectangle<int> designRect, bool selected, bool hoverScale,
                                       std::function<void()> action)
{
    // A design rect with no size yields neither drawing nor a click region.
    if (designRect.getWidth() < 1 || designRect.getHeight() < 1)
        return;

    const auto r = mapDesignRect (designRect);
    if (sprite.isLoaded())
    {
        // Pressed counts only while the press point lies inside this button's mapped rect.
        const bool hovered = r.contains (hoverPoint);
        const bool pressed = r.contains (pressPoint);
        // Hover-scaled buttons grow to 105% on hover and shrink to 97% while pressed. The scale
        // follows the sprite's placement on the card, so it pivots on the mapped rect's centre in
        // window pixels; e.g. a 200x80 rect at (900,600) pivots at (1000,640).
        if (hovered && hoverScale)
        {
            const float s = pressed ? spritePressScale : spriteHoverScale;
            const auto transform = Art::spriteTransform (sprite, card)
                                       .followedBy (
                                           juce::AffineTransform::scale (s, s, (float) (r.getX() + r.getWidth() / 2),
                                                                         (float) (r.getY() + r.getHeight() / 2)));
            if (! g.getClipBounds().isEmpty())
            {
                g.setOpacity (1.0f);
                g.drawImageTransformed (sprite.image, transform);
                if (! pressed)
                {
                    // A light tint over the button's own pixels.
                    g.setColour (juce::Colour (Palette::artButtonHover));
                    // Passing true fills the sprite's alpha shape with the current colour, so the
                    // tint lands only on the button's own pixels.
                    g.drawImageTransformed (sprite.image, transform, true);
                }
            }
        }
        else if (hovered || selected)
        {
            // Unscaled buttons on hover, and the selected scale, are redrawn in place; a button at
            // rest draws nothing and the full-tab image shows through.
            drawSpriteOpaque (g, sprite, card);
        }
    }

    // The region is added even when the sprite is missing, so the button painted into the full-tab
    // image still responds to clicks.
    addClickRegion (r, std::move (action));
}

void SettingsWindow::paintGeneralTabArt (juce::Graphics& g, juce::Rectangle<int> content)
{
    const auto card = getCardBounds().toFloat();
    // When the layers came from the cache the full-tab image is already composed, so only the live
    // buttons are drawn.
    if (! layersFromCache)
        drawSpriteOpaque (g, generalArt[0], card);

    // Scale buttons take art from index 1 and rectangles from index 0; the selected one is the
    // percent equal to the state's GUI scale.
    for (size_t i = 0; i < std::size (GuiPrefs::scalePercents); ++i)
    {
        const int percent = GuiPrefs::scalePercents[i];
        drawSpriteButton (g, card, generalArt[i + 1], generalButtonRects[i], state.guiScalePercent == percent, true,
                          [this, percent]
                          {
                              if (auto choose = callbacks.onGuiScaleChosen)
                                  choose (percent);
                          });
    }

    // The fixed buttons keep the same offset of art index one above rect index: support, manual,
    // website, then the update check, whose rect also anchors the version line.
    drawSpriteButton (g, card, generalArt[6], generalButtonRects[5], false, false, [this] { contactSupport(); });
    drawSpriteButton (g, card, generalArt[7], generalButtonRects[6], false, false,
                      [this] { openLinkIfSet (links.manualUrl); });
    drawSpriteButton (g, card, generalArt[8], generalButtonRects[7], false, false,
                      [this] { openLinkIfSet (links.websiteUrl); });
    drawSpriteButton (g, card, generalArt[9], generalButtonRects[8], false, false,
                      [this]
                      {
                          if (auto check = callbacks.onCheckForUpdates)
                              check();
                      });

    paintVersionLine (g, content);
    paintDiagnosticsBox (g);
}

void SettingsWindow::paintVersionLine (juce::Graphics& g, juce::Rectangle<int> content)
{
    // The version line is laid out against the update-check button, so without that rect nothing
    // is drawn.
    if (! hasArea (generalButtonRects[8]))
        return;

    const auto font = Kit::makeFont (typeface);
    const auto u = mapDesignRect (generalButtonRects[8]);
    // The line starts at the contact-support button's left edge when that rect exists and ends 8%
    // of the check button's width short of it, at least 10 px wide; e.g. check at x 900, width
    // 200, left 300 gives 900 - 16 - 300 = 584 px.
    const int left = hasArea (generalButtonRects[5]) ? mapDesignRect (generalButtonRects[5]).getX() : content.getX();
    const int lineW = juce::jmax (10, u.getX() - juce::roundToInt ((float) u.getWidth() * 0.08f) - left);
    const juce::Rectangle<int> line (left, u.getY(), lineW, u.getHeight());
    const float maxH = 0.62f * (float) u.getHeight();

    const bool hasUpdate = state.updateUrl.isNotEmpty();
    auto textArea = line;
    juce::Rectangle<int> download;
    if (hasUpdate)
    {
        // An available update gives the right 54% to the download pill and leaves a 4% gap before
        // it; for 584 px the pill is 315 px wide at x 569 and the text keeps 269 - 23 = 246 px.
        const int dlW = juce::jmin (lineW, juce::roundToInt ((float) lineW * 0.54f));
        download = { left + lineW - dlW, u.getY(), dlW, u.getHeight() };
        const int rest = lineW - dlW;
        textArea = { left, u.getY(), rest - juce::jmin (rest, juce::roundToInt ((float) lineW * 0.04f)),
                     u.getHeight() };
    }

    if (state.installedVersion.isNotEmpty())
    {
        auto text = "Version " + state.installedVersion;
        // The known-issue note is added only alongside an update, but the red colour shows
        // whenever knownIssue is set.
        if (state.knownIssue && hasUpdate)
            text << " - known issue";
        Kit::drawFittedLabel (g, textArea, text, 0.5f, font,
                              juce::Colour (state.knownIssue ? Palette::red : versionColour),
                              juce::Justification::centredLeft, maxH);
    }

    if (hasUpdate)
    {
        const bool hovered = download.contains (hoverPoint);
        const bool pressed = download.contains (pressPoint);
        const float dh = (float) download.getHeight();
        // Pressing drops the face by 3% of its height. The face is inset by at least 1 px and 4.5%
        // top and bottom, which is more than the drop, so it stays inside the download rect.
        const float dy = pressed ? 0.03f * dh : 0.0f;
        const float e = juce::jmax (1.0f, 0.045f * dh);
        const juce::Rectangle<float> face ((float) download.getX(), (float) download.getY() + e + dy,
                                           (float) download.getWidth(), juce::jmax (0.0f, dh - 2.0f * e));
        Kit::drawPill (g, face, 0.14f * face.getHeight(), juce::Colour (hovered ? Palette::redHovered : Palette::red),
                       juce::jmax (2.0f, 0.09f * face.getHeight()), 0.22f);

        const int d = juce::roundToInt (0.2f * dh);
        // The label moves down by the same rounded drop so the text travels with the face.
        Kit::drawFittedLabel (g,
                              { download.getX() + d, download.getY() + juce::roundToInt (dy),
                                juce::jmax (0, download.getWidth() - 2 * d), juce::jmax (0, download.getHeight()) },
                              "DOWNLOAD UPDATE", 0.46f, font, juce::Colour (Palette::cream),
                              juce::Justification::centred, maxH);

        // The whole download rect is clickable, including the inset margins around the face.
        addClickRegion (download, [this] { openLinkIfSet (state.updateUrl); });
    }
    else if (state.updateStatus.isNotEmpty())
    {
        // Without an update, the status is right-aligned across the same line whose left side
        // holds the version text.
        Kit::drawFittedLabel (g, line, state.updateStatus, 0.4f, font, juce::Colour (statusColour),
                              juce::Justification::centredRight, maxH);
    }
}

void SettingsWindow::paintDiagnosticsBox (juce::Graphics& g)
{
    const auto box = getDiagnosticsBox();
    if (! hasArea (box))
        return;

    const auto font = Kit::makeFont (typeface);
    const float bh = (float) box.getHeight();

    // The stroke is at least 1.5 px, and the outline is inset by half of it so the whole stroke
    // stays inside the box.
    const float stroke = juce::jmax (1.5f, 0.022f * bh);
    g.setOpacity (1.0f);
    g.setColour (juce::Colour (boxOutline));
    g.drawRoundedRectangle ({ (float) box.getX() + stroke / 2.0f, (float) box.getY() + stroke / 2.0f,
                              juce::jmax (0.0f, (float) box.getWidth() - stroke), juce::jmax (0.0f, bh - stroke) },
                            0.13f * bh, stroke);

    // The title tag sits across the box's top edge.
    const juce::String title ("DIAGNOSTICS");
    // The tag is 42% of the box height and is centred on the box's top edge, 16% of the box height
    // in from the left. For a 100 px box it is 42 px tall and starts 21 px above the edge; its
    // text is fitted into 30 px and it is 34 px wider than the text.
    const float th = 0.42f * bh;
    const auto tagFont = Kit::fitFont (title, { 0, 0, box.getWidth(), (int) (0.72f * th) }, 0.95f, 10000.0f, font);
    const float tw = Kit::textWidth (tagFont, title);
    const juce::Rectangle<float> tag ((float) box.getX() + 0.16f * bh, (float) box.getY() - 0.5f * th, 0.34f * bh + tw,
                                      th);
    Kit::drawPill (g, tag, 0.26f * th, juce::Colour (Palette::amber), juce::jmax (1.5f, 0.1f * th), 0.5f);
    g.setColour (juce::Colour (Palette::ink));
    g.setFont (tagFont);
    g.drawText (title, tag.toNearestInt(), juce::Justification::centred, false);

    // Without a button row, the outline and tag are still drawn.
    const auto row = getDiagnosticsButtonRow();
    if (! hasArea (row))
        return;

    const bool reportsOn = state.crashReportsOn;
    struct Button
    {
        juce::String label;
        bool primary;
        std::function<void()> action;
    };
    // The crash-report button shows the current state and is primary only while reports are off. A
    // click asks for the opposite of the state captured at this paint.
    const Button buttons[] {
        { reportsOn ? "CRASH REPORTS ON" : "CRASH REPORTS OFF", ! reportsOn,
          [this, reportsOn]
          {
              if (auto toggle = callbacks.onCrashReportsToggled)
                  toggle (! reportsOn);
          } },
        { "COPY LOG", false,
          [this]
          {
              if (auto copy = callbacks.onCopyLog)
                  copy();
          } },
        { "SEND TO SUPPORT", false,
          [this]
          {
              // Send to support opens the diagnostics view through onShowDiagnostics, not
              // contactSupport.
              if (auto show = callbacks.onShowDiagnostics)
                  show();
          } },
    };

    // Three equal widths share the row with two gaps of 2.5% of its width, and integer division
    // leaves any remainder at the right end; e.g. 600 px gives a gap of 15 and a width of 190,
    // with buttons at 0, 205 and 410.
    const int gap = juce::roundToInt ((float) row.getWidth() * 0.025f);
    const int bw = (row.getWidth() - 2 * gap) / 3;
    for (int k = 0; k < 3; ++k)
    {
        const juce::Rectangle<int> r (row.getX() + k * (bw + gap), row.getY(), juce::jmax (0, bw), row.getHeight());
        const auto& button = buttons[k];
        Kit::drawTextButton (g, r, button.label, button.primary, r.contains (hoverPoint), r.contains (pressPoint),
                             font);
        // The action is copied into the region, since buttons is a local array that ends with this
        // paint.
        addClickRegion (r, button.action);
    }
}

// Three sections, each a title row over a control row and separated by pad, are centred as one
// block in the content.
void SettingsWindow::paintDrawnGeneralTab (juce::Graphics& g, juce::Rectangle<int> content)
{
    const int x = content.getX(), y = content.getY(), w = content.getWidth(), h = content.getHeight();
    const float hf = (float) h, wf = (float) w;
    const int pad = juce::roundToInt (0.06f * hf);
    const int titleH = juce::roundToInt (0.075f * hf);
    const int rowH = juce::roundToInt (0.13f * hf);
    const auto font = Kit::makeFont (typeface);

    auto drawTitle = [&] (int top, const char* title)
    {
        Kit::drawFittedLabel (g, { x, top, w, titleH }, title, 0.95f, font, juce::Colour (Palette::umber),
                              juce::Justification::centredLeft, 30.0f);
    };

    // GUI SCALE
    int titleTop = y + juce::jmax (0, (h - 2 * pad - 3 * (rowH + titleH)) / 2);
    // The block is two pads plus three title and control rows. For h = 500 that is pad 30, titles
    // 38 and rows 65, so the 131 spare pixels put the first title 65 px down. A taller block
    // starts at the top.
    drawTitle (titleTop, "GUI SCALE");
    int rowTop = titleTop + titleH;
    {
        constexpr int count = (int) std::size (GuiPrefs::scalePercents);
        const int gap = juce::roundToInt (0.02f * wf);
        // The scale percents share the full width with 2% gaps, and each button keeps 10% of the
        // row height clear above and below.
        const int bw = (w - (count - 1) * gap) / count;
        const int vpad = juce::roundToInt (0.1f * (float) rowH);
        for (int k = 0; k < count; ++k)
        {
            const int percent = GuiPrefs::scalePercents[k];
            const juce::Rectangle<int> r (x + k * (bw + gap), rowTop + vpad, juce::jmax (0, bw),
                                          juce::jmax (0, rowH - 2 * vpad));
            Kit::drawScaleButton (g, r, juce::String (percent) + "%", state.guiScalePercent == percent,
                                  r.contains (hoverPoint), font);
            addClickRegion (r,
                            [this, percent]
                            {
                                if (auto choose = callbacks.onGuiScaleChosen)
                                    choose (percent);
                            });
        }
    }

    // SUPPORT
    titleTop = rowTop + rowH + pad;
    drawTitle (titleTop, "SUPPORT");
    rowTop = titleTop + titleH;
    {
        // Contact Support has an empty link, so its click goes to contactSupport; Manual or
        // Website with an unset URL take that path too.
        const std::pair<const char*, juce::String> rows[] { { "Contact Support", {} },
                                                            { "Manual", links.manualUrl },
                                                            { "Website", links.websiteUrl } };
        const int gap = juce::roundToInt (0.03f * wf);
        const int bw = (w - 2 * gap) / 3;
        const int vpad = juce::roundToInt (0.12f * (float) rowH);
        for (int k = 0; k < 3; ++k)
        {
            const juce::Rectangle<int> r (x + k * (bw + gap), rowTop + vpad, juce::jmax (0, bw),
                                          juce::jmax (0, rowH - 2 * vpad));
            Kit::drawTextButton (g, r, rows[k].first, false, r.contains (hoverPoint), r.contains (pressPoint), font);
            const auto link = rows[k].second;
            addClickRegion (r,
                            [this, link]
                            {
                                if (link.isEmpty())
                                    contactSupport();
                                else if (auto open = callbacks.onOpenLink)
                                    open (link);
                            });
        }
    }

    // UPDATES
    titleTop = rowTop + rowH + pad;
    drawTitle (titleTop, "UPDATES");
    rowTop = titleTop + titleH;
    {
        // The check button takes 46% of the width. The remainder, less 5% of it at each side,
        // holds either the download button or the status text.
        const int cw = juce::jmin (w, juce::roundToInt (0.46f * wf));
        const int vpad = juce::roundToInt (0.12f * (float) rowH);
        const juce::Rectangle<int> check (x, rowTop + vpad, juce::jmax (0, cw), juce::jmax (0, rowH - 2 * vpad));
        Kit::drawTextButton (g, check, "CHECK FOR UPDATES", false, check.contains (hoverPoint),
                             check.contains (pressPoint), font);
        addClickRegion (check,
                        [this]
                        {
                            if (auto start = callbacks.onCheckForUpdates)
                                start();
                        });

        const int rest = w - cw;
        const int hpad = juce::roundToInt (0.05f * (float) rest);
        if (state.updateUrl.isNotEmpty())
        {
            const juce::Rectangle<int> download (x + cw + hpad, rowTop + vpad, juce::jmax (0, rest - 2 * hpad),
                                                 juce::jmax (0, rowH - 2 * vpad));
            Kit::drawTextButton (g, download, "DOWNLOAD UPDATE", true, download.contains (hoverPoint),
                                 download.contains (pressPoint), font);
            addClickRegion (download, [this] { openLinkIfSet (state.updateUrl); });
        }
        else
        {
            // With no status yet, the text falls back to the installed version.
            const auto status = state.updateStatus.isNotEmpty() ? state.updateStatus
                                                                : "On version " + state.installedVersion;
            Kit::drawFittedLabel (g, { x + cw + hpad, rowTop, juce::jmax (0, rest - 2 * hpad), juce::jmax (0, rowH) },
                                  status, 0.42f, juce::Font (24.0f), juce::Colour (Palette::ink),
                                  juce::Justification::centredLeft, 22.0f);
        }
    }
}
} // namespace Lanternmoth

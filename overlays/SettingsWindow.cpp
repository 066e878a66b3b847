/*
 * Paints the settings card and routes its input. The card, tab bar, close cross and tab content
 * are drawn either from art sprites or, without them, from drawn shapes, with colours from the
 * palette. Each paint rebuilds the click regions; mouseUp later looks them up, and hover and press
 * points feed back into the next paint. With background art, the static parts are rendered once
 * into images at the display's physical pixel scale. Every setter that changes art in those images
 * drops the cache first. The hidden accessible buttons follow the same design rectangles through
 * updateLayout.
 */
#include "overlays/SettingsWindow.h"

#include "editor/Palette.h"
#include "overlays/SettingsDrawingKit.h"

#include <cmath>
#include <new>

namespace Lanternmoth
{
namespace Kit = SettingsDrawingKit;

// The extra transform is applied on top of the sprite's placement; the close cross uses it to
// scale about its own centre.
void SettingsWindow::drawSpriteOpaque (juce::Graphics& g, const Art::Sprite& sprite, juce::Rectangle<float> dest,
                                       const juce::AffineTransform& extra)
{
    // Images take the alpha of the last colour set: art is always drawn whole.
    g.setOpacity (1.0f);
    Art::drawSpriteWithTransform (g, sprite, dest, extra);
}

namespace
{
constexpr juce::uint32 innerOutline = Palette::withAlpha (Palette::umber, 0x80);
constexpr juce::uint32 otherTabLabel = Palette::withAlpha (Palette::umber, 0xcc);
// Opacity of an inactive tab's active sprite while the pointer is over that tab.
constexpr float hoveredTabOpacity = 0.45f;
// The close cross grows by 14% under the pointer and shrinks to 90% while pressed on it.
constexpr float closeHoverScale = 1.14f;
constexpr float closePressScale = 0.9f;

// Indexed by the tab number, 0 for General and 1 for About, when no tab art exists.
const char* const drawnTabLabels[] { "GENERAL", "ABOUT" };

// Needs at least one pixel each way, so empty or negative rectangles get no hover, action or
// region.
bool hasArea (juce::Rectangle<int> r) noexcept { return r.getWidth() >= 1 && r.getHeight() >= 1; }
} // namespace

//==============================================================================
SettingsWindow::AccessibleAction::AccessibleAction() : juce::Button (juce::String())
{
    // Mouse clicks pass through to the window's click regions; the button serves keyboard and
    // accessibility use only.
    setInterceptsMouseClicks (false, false);
}

void SettingsWindow::AccessibleAction::paintButton (juce::Graphics& g, bool, bool)
{
    // Shows nothing but a focus ring; the window's own paint draws the tab or button underneath.
    if (! hasKeyboardFocus (true))
        return;

    g.setColour (juce::Colour (Palette::amber));
    // A 2-pixel ring inset by one pixel; jmax keeps the size non-negative on a tiny button.
    g.drawRect (juce::Rectangle<int> (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2)), 2);
}

//==============================================================================
SettingsWindow::SettingsWindow()
{
    // Focus lets Escape reach keyPressed.
    setWantsKeyboardFocus (true);

    const char* const titles[] { "General", "About" };
    for (size_t i = 0; i < tabActions.size(); ++i)
    {
        auto& action = tabActions[i];
        action.setTitle (titles[i]);
        const auto tab = (Tab) i;
        // Activating the hidden action switches tabs exactly like the painted click region does.
        action.onClick = [this, tab] { setTab (tab); };
        addChildComponent (action);
    }

    sendToSupportAction.setTitle ("Send to support - preview diagnostics");
    sendToSupportAction.onClick = [this]
    {
        // The callback is copied before the call, so the call runs even if it replaces callbacks.
        if (auto show = callbacks.onShowDiagnostics)
            show();
    };
    addChildComponent (sendToSupportAction);
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::setState (const SettingsState& newState)
{
    state = newState;
    updateLayout();
    repaint();
}

void SettingsWindow::setTab (Tab tab)
{
    // updateLayout toggles the send-to-support action, which exists on General only; the layer
    // cache is keyed by tab, so the next paint rebuilds it.
    currentTab = tab;
    updateLayout();
    repaint();
}

void SettingsWindow::setTabSprites (Tab tab, Art::Sprite active, Art::Sprite inactive)
{
    // The cached lower layer holds the tabs at rest, so it must go before the sprites change.
    dropLayerCache();
    const auto i = (size_t) tab;
    activeTabSprites[i] = std::move (active);
    inactiveTabSprites[i] = std::move (inactive);
    // The tab's design rectangle comes from the active sprite when loaded, else the inactive one;
    // mapDesignRect scales it later.
    tabRects[i] = activeTabSprites[i].isLoaded() ? activeTabSprites[i].contentBounds
                                                 : inactiveTabSprites[i].contentBounds;
    repaint();
}

void SettingsWindow::setCloseSprite (Art::Sprite sprite)
{
    // The cross is painted live each time and is in no cached layer, so no cache drop is needed.
    closeSprite = std::move (sprite);
    closeRect = closeSprite.contentBounds;
    repaint();
}

void SettingsWindow::setGeneralTabArt (Art::GeneralTabArt art)
{
    dropLayerCache();
    generalArt = std::move (art);
    // Entry 0 is the General panel drawn in the upper layer; entries 1 onward give the button
    // rectangles in design units.
    for (size_t i = 0; i < generalButtonRects.size(); ++i)
        generalButtonRects[i] = generalArt[i + 1].contentBounds;
    repaint();
}

void SettingsWindow::setBackgroundSprite (Art::Sprite sprite)
{
    dropLayerCache();
    backgroundSprite = std::move (sprite);
    repaint();
}

void SettingsWindow::setContainerSprite (Art::Sprite sprite)
{
    dropLayerCache();
    containerSprite = std::move (sprite);
    repaint();
}

void SettingsWindow::setLogoSprite (Art::Sprite sprite)
{
    dropLayerCache();
    logoSprite = std::move (sprite);
    repaint();
}

void SettingsWindow::setTypeface (juce::Typeface::Ptr newTypeface)
{
    // No cache drop: the drawn tab labels are painted live, outside the cached layers.
    typeface = std::move (newTypeface);
    repaint();
}

void SettingsWindow::releaseArt()
{
    dropLayerCache();
    // Only the images are emptied; tabRects, closeRect and generalButtonRects keep their values,
    // so regions and actions stay where they were.
    for (auto* sprite : { &backgroundSprite, &containerSprite, &logoSprite, &closeSprite, &activeTabSprites[0],
                          &activeTabSprites[1], &inactiveTabSprites[0], &inactiveTabSprites[1] })
        sprite->image = {};
    generalArt = Art::GeneralTabArt();
    updateLayout();
    repaint();
}

//==============================================================================
// Geometry

juce::Rectangle<int> SettingsWindow::getCardBounds() const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // Fits the card's aspect into 92% of the window. With W 1000, H 500 and an aspect of 1.5,
    // fitHeight is 690, below 920, so the card is 690 by 460 at (155, 20).
    const float fitHeight = H * 0.92f * cardAspect;
    const float w = juce::jmin (fitHeight, W * 0.92f);
    const float h = w / cardAspect;
    return { juce::roundToInt (W * 0.5f - w * 0.5f), juce::roundToInt (H * 0.5f - h * 0.5f), juce::roundToInt (w),
             juce::roundToInt (h) };
}

juce::Rectangle<int> SettingsWindow::mapDesignRect (juce::Rectangle<int> r) const
{
    const auto card = getCardBounds();
    // x and y scale separately, and each edge is rounded on its own, so mapped rectangles may
    // differ by a pixel from exact proportions.
    const float sx = (float) card.getWidth() / designWidth;
    const float sy = (float) card.getHeight() / designHeight;
    return { card.getX() + juce::roundToInt ((float) r.getX() * sx),
             card.getY() + juce::roundToInt ((float) r.getY() * sy), juce::roundToInt ((float) r.getWidth() * sx),
             juce::roundToInt ((float) r.getHeight() * sy) };
}

juce::Rectangle<int> SettingsWindow::getContentBounds() const
{
    if (backgroundSprite.isLoaded())
    {
        // Content starts 41 design units below the lowest tab and always ends at 1274. With
        // tabsBottom 149 it spans y 190, height 1084.
        int tabsBottom = 0;
        for (const auto& r : tabRects)
            tabsBottom = juce::jmax (tabsBottom, r.getBottom());
        // Without tab sprites every rectangle bottom is 0, so a fixed tab-bar bottom is used.
        if (tabsBottom == 0)
            tabsBottom = 149;
        return mapDesignRect ({ 126, tabsBottom + 41, 1548, 1233 - tabsBottom });
    }

    const auto card = getCardBounds();
    // Drawn form: 16% top, 7% each side, 5% bottom. A 1000 by 600 card gives a content area 860
    // wide and 474 high, starting 96 down.
    const int top = juce::roundToInt ((float) card.getHeight() * 0.16f);
    const int side = juce::roundToInt ((float) card.getWidth() * 0.07f);
    const int bottom = juce::roundToInt ((float) card.getHeight() * 0.05f);
    return { card.getX() + side, card.getY() + top, juce::jmax (0, card.getWidth() - 2 * side),
             juce::jmax (0, juce::jmax (0, card.getHeight() - top) - bottom) };
}

juce::Rectangle<int> SettingsWindow::getDiagnosticsBox() const { return mapDesignRect ({ 177, 212, 1458, 150 }); }

juce::Rectangle<int> SettingsWindow::getDiagnosticsButtonRow() const
{
    const auto box = getDiagnosticsBox();
    const int bh = box.getHeight();
    // Button row inside the diagnostics box. For a box 100 high: offset 26, inset 13, trim 11,
    // leaving a row 63 high.
    const int offset = juce::roundToInt ((float) bh * 0.42f * 0.62f);
    const int inset = juce::roundToInt ((float) bh * 0.13f);
    return { box.getX() + inset, box.getY() + offset, juce::jmax (0, box.getWidth() - 2 * inset),
             juce::jmax (0, juce::jmax (0, bh - offset) - juce::roundToInt ((float) bh * 0.11f)) };
}

void SettingsWindow::updateLayout()
{
    for (size_t i = 0; i < tabActions.size(); ++i)
    {
        tabActions[i].setBounds (mapDesignRect (tabRects[i]));
        // A tab without a usable rectangle gets no accessible button, including when the tabs are
        // drawn rather than from art.
        tabActions[i].setVisible (hasArea (tabRects[i]));
    }

    const auto row = getDiagnosticsButtonRow();
    const int gap = juce::roundToInt ((float) row.getWidth() * 0.025f);
    // Three equal columns with 2.5% gaps; send-to-support takes the third. A 400-wide row gives
    // gap 10, columns 126, and x offset 272.
    const int bw = (row.getWidth() - 2 * gap) / 3;
    sendToSupportAction.setBounds (row.getX() + 2 * gap + 2 * bw, row.getY(), juce::jmax (0, bw), row.getHeight());
    // Shown only on General with the panel art loaded and a non-empty row.
    sendToSupportAction.setVisible (currentTab == Tab::General && generalArt[0].isLoaded() && row.getWidth() > 0
                                    && row.getHeight() > 0);
}

void SettingsWindow::resized() { updateLayout(); }

//==============================================================================
// Painting

void SettingsWindow::paint (juce::Graphics& g)
{
    // Click regions exist only as the last paint left them; mouseUp acts on these, so hover and
    // tab changes take effect after a repaint.
    clearClickRegions();
    const auto card = getCardBounds();

    // Split around the tab bar when something there is drawn live between
    // the card and the panel: a lit tab, or the drawn tabs.
    const bool split = isInactiveTabLit() || ! hasTabArt();
    // layersFromCache is read by paintTabBar to skip the tabs at rest already inside the cached
    // lower layer.
    layersFromCache = prepareLayerCache (g, card, split);
    if (layersFromCache)
    {
        {
            juce::Graphics::ScopedSaveState outside (g);
            // Only the area outside the card is filled here; the cached lower layer fills the card
            // with the backdrop itself.
            g.excludeClipRegion (card);
            g.fillAll (juce::Colour (Palette::settingsBackdrop));
        }
        // Unsplit, the whole image already holds the tabs at rest and the panel, and no tab needs
        // a live highlight.
        drawLayer (g, split ? layerCache.lower : layerCache.whole, card, layerCache.scale);
    }
    else
    {
        g.fillAll (juce::Colour (Palette::settingsBackdrop));
        paintCard (g, card);
    }

    // The close cross does not reach the panel, so with the whole image it
    // may come after the panel.
    paintTabBar (g, card);
    paintCloseButton (g, card);

    if (layersFromCache)
    {
        if (split)
            drawLayer (g, layerCache.upper, card, layerCache.scale);
    }
    else if (containerSprite.isLoaded())
    {
        // Uncached, the container goes after the tab bar so it overlaps the tabs, matching the
        // cached layer order.
        drawSpriteOpaque (g, containerSprite, card.toFloat());
    }

    const auto content = getContentBounds();
    // Tab content is always painted live on top of every layer.
    if (currentTab == Tab::General)
        paintGeneralTab (g, content);
    else
        paintAboutTab (g, content);
    // Cleared so that nothing outside this paint sees the cached state.
    layersFromCache = false;
}

//==============================================================================
// Layer cache

void SettingsWindow::setLayerCacheEnabled (bool enabled)
{
    layerCacheEnabled = enabled;
    dropLayerCache();
    repaint();
}

void SettingsWindow::visibilityChanged()
{
    // Images are freed while hidden; the next visible paint rebuilds them.
    if (! isVisible())
        dropLayerCache();
}

bool SettingsWindow::isInactiveTabLit() const
{
    // An inactive tab with an active sprite under the pointer needs its highlight between card and
    // panel, which forces the split.
    for (size_t i = 0; i < tabRects.size(); ++i)
        if ((Tab) i != currentTab && activeTabSprites[i].isLoaded() && hasArea (tabRects[i])
            && mapDesignRect (tabRects[i]).contains (hoverPoint))
            return true;
    return false;
}

bool SettingsWindow::prepareLayerCache (juce::Graphics& g, juce::Rectangle<int> card, bool split)
{
    // Only the art form has layers worth keeping.
    if (! layerCacheEnabled || ! backgroundSprite.isLoaded() || card.isEmpty())
        return false;

    // Layers are rendered at device resolution; a non-finite or non-positive scale falls back to
    // direct drawing.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! std::isfinite (scale) || scale <= 0.0f)
        return false;

    // Keyed by card, scale and tab; any change discards all three images, for example moving to a
    // 2x display.
    if (layerCache.card != card || layerCache.scale != scale || layerCache.tab != currentTab)
        layerCache = { {}, {}, {}, card, scale, currentTab };

    try
    {
        // Lower and upper are built together; whole is independent, so both forms can coexist
        // under one key.
        if (split && ! layerCache.lower.isValid())
        {
            layerCache.lower = paintLayers (card, scale, true, false);
            layerCache.upper = paintLayers (card, scale, false, true);
        }
        else if (! split && ! layerCache.whole.isValid())
        {
            layerCache.whole = paintLayers (card, scale, true, true);
        }
    }
    catch (const std::bad_alloc&)
    {
        // No room for the layers: they are drawn directly.
        dropLayerCache();
        // No room for the layers: the cache is emptied and the caller paints directly.
        return false;
    }

    const auto& needed = split ? layerCache.upper : layerCache.whole;
    // Lower and upper share one size, so the upper's validity speaks for both.
    return needed.isValid();
}

juce::Image SettingsWindow::paintLayers (juce::Rectangle<int> card, float scale, bool lower, bool upper)
{
    // Physical pixel size: an 800 by 500 card at scale 2 needs 1600 by 1000. A card that rounds to
    // zero yields an empty image.
    const int pw = juce::roundToInt ((float) card.getWidth() * scale);
    const int ph = juce::roundToInt ((float) card.getHeight() * scale);
    if (pw < 1 || ph < 1)
        return {};

    juce::Image image (juce::Image::ARGB, pw, ph, true);
    juce::Graphics g (image);
    // Maps the card's top-left to the image origin and scales, so the painting code uses the same
    // coordinates as the direct path.
    g.addTransform (juce::AffineTransform::translation ((float) -card.getX(), (float) -card.getY()).scaled (scale));
    if (lower)
        paintLowerLayer (g, card);
    if (upper)
        paintUpperLayer (g, card);
    return image;
}

void SettingsWindow::paintLowerLayer (juce::Graphics& g, juce::Rectangle<int> card)
{
    g.setColour (juce::Colour (Palette::settingsBackdrop));
    // The backdrop under the card fills any transparent corners of the background art, since paint
    // excludes the card from its own backdrop fill.
    g.fillRect (card);
    paintCard (g, card);
    if (hasTabArt())
        paintTabSpritesAtRest (g, card.toFloat());
}

void SettingsWindow::paintUpperLayer (juce::Graphics& g, juce::Rectangle<int> card)
{
    if (containerSprite.isLoaded())
        drawSpriteOpaque (g, containerSprite, card.toFloat());

    // The upper layer holds the General panel art or, on About, the logo, both above the
    // container.
    if (currentTab == Tab::General)
    {
        if (generalArt[0].isLoaded())
            drawSpriteOpaque (g, generalArt[0], card.toFloat());
    }
    else if (logoSprite.isLoaded())
    {
        paintLogo (g, getContentBounds());
    }
}

void SettingsWindow::drawLayer (juce::Graphics& g, const juce::Image& layer, juce::Rectangle<int> card, float scale)
{
    g.setOpacity (1.0f);
    // Inverse of paintLayers: a 1600-pixel image at scale 2 covers 800 logical pixels from the
    // card's origin.
    g.drawImageTransformed (
        layer, juce::AffineTransform::scale (1.0f / scale).translated ((float) card.getX(), (float) card.getY()));
}

void SettingsWindow::paintCard (juce::Graphics& g, juce::Rectangle<int> card)
{
    const auto cf = card.toFloat();
    if (backgroundSprite.isLoaded())
    {
        // Background art replaces the drawn card entirely.
        drawSpriteOpaque (g, backgroundSprite, cf);
        return;
    }

    const float k = 0.04f * cf.getHeight();
    Kit::drawRoundedRectangleShadow (g, cf, k, juce::Colour (Palette::settingsShadow),
                                     (int) juce::jmax (12.0f, 1.4f * k), { 0, (int) juce::jmax (4.0f, 0.5f * k) });

    g.setColour (juce::Colour (Palette::cream));
    g.fillRoundedRectangle (cf, k);
    g.setColour (juce::Colour (Palette::umber));
    g.drawRoundedRectangle (cf, k, juce::jmax (4.0f, 0.3f * k));

    const float e = juce::jmax (5.0f, 0.45f * k);
    g.setColour (juce::Colour (innerOutline));
    g.drawRoundedRectangle ({ cf.getX() + e, cf.getY() + e, juce::jmax (0.0f, cf.getWidth() - 2.0f * e),
                              juce::jmax (0.0f, cf.getHeight() - 2.0f * e) },
                            0.82f * k, juce::jmax (1.0f, 0.06f * k));
}

bool SettingsWindow::hasTabArt() const noexcept
{
    const auto general = (size_t) Tab::General;
    // Whether tab art exists is judged by the General tab alone.
    return activeTabSprites[general].isLoaded() || inactiveTabSprites[general].isLoaded();
}

void SettingsWindow::paintTabSpritesAtRest (juce::Graphics& g, juce::Rectangle<float> card)
{
    for (size_t i = 0; i < tabRects.size(); ++i)
    {
        // The current tab shows its active sprite, the others their inactive one; each sprite is
        // laid over the whole card.
        const auto& sprite = (Tab) i == currentTab ? activeTabSprites[i] : inactiveTabSprites[i];
        if (sprite.isLoaded())
            drawSpriteOpaque (g, sprite, card);
    }
}

void SettingsWindow::paintTabBar (juce::Graphics& g, juce::Rectangle<int> card)
{
    if (! hasTabArt())
    {
        paintDrawnTabBar (g, card);
        return;
    }

    const auto cf = card.toFloat();
    if (! layersFromCache)
        paintTabSpritesAtRest (g, cf);

    for (size_t i = 0; i < tabRects.size(); ++i)
    {
        const auto tab = (Tab) i;
        const auto mapped = mapDesignRect (tabRects[i]);
        if (tab != currentTab && activeTabSprites[i].isLoaded() && hasArea (tabRects[i])
            && mapped.contains (hoverPoint))
        {
            g.setOpacity (hoveredTabOpacity);
            // drawSprite rather than drawSpriteOpaque, so the 45% opacity applies; it is reset
            // straight after.
            Art::drawSprite (g, activeTabSprites[i], cf);
            g.setOpacity (1.0f);
        }

        if (tabRects[i].getWidth() > 0 && tabRects[i].getHeight() > 0)
            addClickRegion (mapped, [this, tab] { setTab (tab); });
    }
}

void SettingsWindow::paintDrawnTabBar (juce::Graphics& g, juce::Rectangle<int> card)
{
    constexpr int n = 2;
    // Two pills across 90% of the width. A 1000 by 600 card gives side 50, gap 18, tabs 441 by 60,
    // and top 27 below the card.
    const int side = juce::roundToInt ((float) card.getWidth() * 0.05f);
    const int inner = juce::jmax (0, card.getWidth() - 2 * side);
    const int th = juce::jmax (0, juce::roundToInt ((float) card.getHeight() * 0.1f));
    const int top = card.getY() + juce::roundToInt ((float) card.getHeight() * 0.045f);
    const int gap = juce::roundToInt ((float) inner * 0.02f);
    const int tw = juce::jmax (0, (inner - (n - 1) * gap) / n);
    const auto font = Kit::makeFont (typeface);
    const float thf = (float) th;

    for (int i = 0; i < n; ++i)
    {
        const auto tab = (Tab) i;
        const bool current = tab == currentTab;
        const juce::Rectangle<int> r (card.getX() + side + i * (tw + gap), top, tw, th);

        Kit::drawPill (g, r.toFloat(), 0.26f * thf, juce::Colour (current ? Palette::red : Palette::headerBand),
                       juce::jmax (2.0f, 0.06f * thf), current ? 0.22f : 0.4f);

        const int d = (int) (0.3f * thf);
        Kit::drawFittedLabel (g, { r.getX() + d, top, juce::jmax (0, tw - 2 * d), th }, drawnTabLabels[i], 0.46f, font,
                              juce::Colour (current ? Palette::cream : otherTabLabel), juce::Justification::centred,
                              80.0f);

        // Drawn tabs are always clickable.
        addClickRegion (r, [this, tab] { setTab (tab); });
    }
}

void SettingsWindow::paintCloseButton (juce::Graphics& g, juce::Rectangle<int> card)
{
    const auto cf = card.toFloat();
    const auto r = mapDesignRect (closeRect);

    if (closeSprite.isLoaded())
    {
        if (hasArea (closeRect) && r.contains (hoverPoint))
        {
            // Shrinks only while the press point is over the cross, grows while merely hovered.
            const float s = r.contains (pressPoint) ? closePressScale : closeHoverScale;
            const auto centre = juce::Point<float> ((float) (r.getX() + r.getWidth() / 2),
                                                    (float) (r.getY() + r.getHeight() / 2));
            drawSpriteOpaque (g, closeSprite, cf, juce::AffineTransform::scale (s, s, centre.x, centre.y));
        }
        else
        {
            drawSpriteOpaque (g, closeSprite, cf);
        }
    }

    // Registered whenever closeRect is non-empty, even with the sprite released.
    if (closeRect.getWidth() > 0 && closeRect.getHeight() > 0)
        addClickRegion (r,
                        [this]
                        {
                            if (auto close = callbacks.onClose)
                                close();
                        });
}

//==============================================================================
// Mouse and keys

void SettingsWindow::mouseExit (const juce::MouseEvent&)
{
    // Leaving the window clears both points, so no highlight or pressed cross stays behind.
    hoverPoint = pressPoint = ClickRegion::nonePoint();
    repaint();
}

void SettingsWindow::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    // A press on the backdrop outside the card closes the window and records no press.
    if (! getCardBounds().contains (position))
    {
        if (auto close = callbacks.onClose)
            close();
        return;
    }

    pressPoint = hoverPoint = position;
    repaint();
}

void SettingsWindow::mouseDrag (const juce::MouseEvent& e)
{
    hoverPoint = pressPoint = e.getPosition();
    repaint();
}

void SettingsWindow::mouseUp (const juce::MouseEvent& e)
{
    // The action comes from where the button is released, not where it was pressed.
    pressPoint = ClickRegion::nonePoint();
    if (auto action = ClickRegion::findAction (getClickRegions(), e.getPosition()))
        action();
    repaint();
}

bool SettingsWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only a plain Escape closes; with Shift, Ctrl or Alt the key is passed on. A plain Escape is
    // consumed even with no onClose set.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown())
    {
        if (auto close = callbacks.onClose)
            close();
        return true;
    }
    return false;
}
} // namespace Lanternmoth

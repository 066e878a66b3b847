#pragma once

// The settings overlay: a custom-painted card on a dimmed backdrop over the
// editor's picture, with the General and About tabs and a close button. The
// close button, Escape and a press outside the card close it. Everything it
// draws registers its click region as it is painted; a click acts on
// release. Without its art it draws a plain card and a drawn tab bar.

#include "editor/GeneralTabArt.h"
#include "editor/Sprite.h"
#include "overlays/ClickRegionOverlay.h"
#include "overlays/SettingsState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace Lanternmoth
{
class SettingsWindow : public ClickRegionOverlay
{
public:
    enum class Tab
    {
        General,
        About
    };

    // Filled once by the editor; an empty one makes its control inert.
    struct Callbacks
    {
        std::function<void (int percent)> onGuiScaleChosen;
        std::function<void (juce::String link)> onOpenLink;
        std::function<void()> onCheckForUpdates;
        std::function<void (bool enabled)> onCrashReportsToggled;
        std::function<void()> onShowDiagnostics;
        std::function<void()> onContactSupport;
        std::function<void()> onCopyLog;
        std::function<void()> onClose;
    };

    // A keyboard and accessibility stand-in for a painted control: it takes
    // no mouse clicks (the click regions do) and draws only a focus ring.
    class AccessibleAction : public juce::Button
    {
    public:
        AccessibleAction();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    // The design canvas of all the window's art.
    static constexpr float designWidth = 1800.0f;
    static constexpr float designHeight = 1355.0f;
    static constexpr float cardAspect = 1.3284132f;

    SettingsWindow();
    ~SettingsWindow() override;

    void setCallbacks (Callbacks newCallbacks) { callbacks = std::move (newCallbacks); }
    const Callbacks& getCallbacks() const noexcept { return callbacks; }

    void setState (const SettingsState& newState);
    const SettingsState& getState() const noexcept { return state; }

    void setTab (Tab tab);
    Tab getCurrentTab() const noexcept { return currentTab; }

    // ---- Art ----------------------------------------------------------------
    void setTabSprites (Tab tab, Art::Sprite active, Art::Sprite inactive);
    void setCloseSprite (Art::Sprite sprite);
    void setGeneralTabArt (Art::GeneralTabArt art);
    void setBackgroundSprite (Art::Sprite sprite);
    void setContainerSprite (Art::Sprite sprite);
    void setLogoSprite (Art::Sprite sprite);
    void setTypeface (juce::Typeface::Ptr newTypeface);
    void setLinks (SettingsLinks newLinks) { links = std::move (newLinks); }

    // Drops every image (the rectangles, links and typeface stay).
    void releaseArt();

    const SettingsLinks& getLinks() const noexcept { return links; }
    juce::Typeface::Ptr getTypeface() const { return typeface; }
    bool hasBackgroundArt() const noexcept { return backgroundSprite.isLoaded(); }
    bool hasGeneralArt() const noexcept { return generalArt[0].isLoaded(); }

    // ---- Geometry (window pixels) --------------------------------------------
    juce::Rectangle<int> getCardBounds() const;
    juce::Rectangle<int> mapDesignRect (juce::Rectangle<int> designRect) const;
    juce::Rectangle<int> getContentBounds() const;
    juce::Rectangle<int> getDiagnosticsBox() const;
    juce::Rectangle<int> getDiagnosticsButtonRow() const;

    // Places and shows or hides the accessible actions.
    void updateLayout();

    // The art layers that change only with the size, the tab and the art are
    // composed once into images at the display's pixel scale (on by
    // default; tests compare with it off).
    void setLayerCacheEnabled (bool enabled);

    // ---- What tests look at -------------------------------------------------
    AccessibleAction& getTabAction (Tab tab) { return tabActions[(size_t) tab]; }
    AccessibleAction& getSendToSupportAction() { return sendToSupportAction; }

    // juce::Component
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    // The static art layers of the card at the display's pixel scale: all of
    // them in one image, or (while an inactive tab is lit by the pointer)
    // split around the tab bar: the card with its tabs at rest, and the panel
    // over them (container and the tab's image).
    struct LayerCache
    {
        juce::Image whole, lower, upper;
        juce::Rectangle<int> card;
        float scale = 0.0f;
        Tab tab = Tab::General;
    };
    bool prepareLayerCache (juce::Graphics& g, juce::Rectangle<int> card, bool split);
    juce::Image paintLayers (juce::Rectangle<int> card, float scale, bool lower, bool upper);
    void paintLowerLayer (juce::Graphics& g, juce::Rectangle<int> card);
    void paintUpperLayer (juce::Graphics& g, juce::Rectangle<int> card);
    static void drawLayer (juce::Graphics& g, const juce::Image& layer, juce::Rectangle<int> card, float scale);
    bool isInactiveTabLit() const;
    void dropLayerCache() noexcept { layerCache = {}; }

    static void drawSpriteOpaque (juce::Graphics& g, const Art::Sprite& sprite, juce::Rectangle<float> dest,
                                  const juce::AffineTransform& extra = {});
    void paintCard (juce::Graphics& g, juce::Rectangle<int> card);
    void paintTabBar (juce::Graphics& g, juce::Rectangle<int> card);
    void paintDrawnTabBar (juce::Graphics& g, juce::Rectangle<int> card);
    void paintCloseButton (juce::Graphics& g, juce::Rectangle<int> card);

    bool hasTabArt() const noexcept;
    void paintTabSpritesAtRest (juce::Graphics& g, juce::Rectangle<float> card);
    void paintLogo (juce::Graphics& g, juce::Rectangle<int> content);

    // General tab
    void paintGeneralTab (juce::Graphics& g, juce::Rectangle<int> content);
    void paintGeneralTabArt (juce::Graphics& g, juce::Rectangle<int> content);
    void paintVersionLine (juce::Graphics& g, juce::Rectangle<int> content);
    void paintDiagnosticsBox (juce::Graphics& g);
    void paintDrawnGeneralTab (juce::Graphics& g, juce::Rectangle<int> content);
    void drawSpriteButton (juce::Graphics& g, juce::Rectangle<float> card, const Art::Sprite& sprite,
                           juce::Rectangle<int> designRect, bool selected, bool hoverScale,
                           std::function<void()> action);
    void contactSupport();
    void openLinkIfSet (const juce::String& link);

    // About tab
    void paintAboutTab (juce::Graphics& g, juce::Rectangle<int> content);

    std::array<AccessibleAction, 2> tabActions;
    AccessibleAction sendToSupportAction;
    SettingsState state;
    Callbacks callbacks;
    SettingsLinks links;
    Tab currentTab = Tab::General;
    juce::Typeface::Ptr typeface;
    Art::Sprite backgroundSprite, containerSprite, logoSprite;
    std::array<Art::Sprite, 2> activeTabSprites, inactiveTabSprites;
    Art::Sprite closeSprite;
    std::array<juce::Rectangle<int>, 2> tabRects;
    juce::Rectangle<int> closeRect;
    Art::GeneralTabArt generalArt;
    std::array<juce::Rectangle<int>, 9> generalButtonRects;
    LayerCache layerCache;
    bool layerCacheEnabled = true;
    bool layersFromCache = false; // during paint: the static layers came from the cache

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
} // namespace Lanternmoth

/*
 * Draws the editor's controls in the palette's colours: popup menus, alert boxes, text buttons,
 * and rotary knobs built from a dial image and an unlit knob image. One instance is shared:
 * getShared returns the existing one while any shared_ptr still holds it. Its deleter clears the
 * raw live pointer and closes open menus drawn with it before deleting. Each knob asks its nearest
 * DialActivitySource parent how lit to draw, and the lit image is blended over the unlit one at
 * that opacity. All text uses the default bold face at fixed heights.
 */
#include "editor/DialLookAndFeel.h"

#include "editor/Palette.h"

namespace Lanternmoth
{
namespace
{
// The shared instance: handed out through the weak pointer, given to each
// knob through the raw pointer. Both live on the message thread.
std::weak_ptr<DialLookAndFeel> sharedInstance;
// Null whenever no shared instance exists; the deleter in getShared clears it, not the destructor.
DialLookAndFeel* liveInstance = nullptr;

// Every font of the look-and-feel is the default typeface (also what a
// missing display font falls back to).
juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

// Palette values are 32-bit ARGB, with alpha in the top byte.
juce::Colour colour (std::uint32_t argb) { return juce::Colour (argb); }

// A menu drawn with the look (the GUI Scale menu, a text field's menu) can
// outlive the editor that opened it: it closes with the look, hidden at once,
// never left drawing in the framework's look.
void closeMenusDrawnWith (const juce::LookAndFeel& look)
{
    // Without a message manager, or off the message thread, no component is touched.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || ! messages->isThisTheMessageThread())
        return;

    auto& desktop = juce::Desktop::getInstance();
    // Counting down keeps the index valid if a menu leaves the desktop as it closes.
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* menu = desktop.getComponent (i);
        // Only modal top-level components drawn with this very look are closed; any other
        // component is skipped.
        if (menu == nullptr || &menu->getLookAndFeel() != &look || ! menu->isCurrentlyModal (false))
            continue;
        menu->setVisible (false);
        // The look is detached before the modal state ends, so nothing drawn while the menu closes
        // uses the look that is about to be deleted.
        menu->setLookAndFeel (nullptr);
        menu->exitModalState (0);
    }
}

// How lit a knob is drawn: asked of the first activity source among its
// parents; a knob outside an editor is fully lit.
float activityOf (const juce::Slider& slider)
{
    // The first ancestor that implements DialActivitySource answers, keyed by the knob's name; its
    // answer is clamped, so 1.7 draws fully lit and -0.2 fully unlit.
    if (auto* source = slider.findParentComponentOfClass<DialActivitySource>())
        return juce::jlimit (0.0f, 1.0f, source->dialActivity (slider.getName()));

    return 1.0f;
}
} // namespace

DialLookAndFeel::DialLookAndFeel (juce::Image dial, juce::Image offKnob)
    : dialImage (std::move (dial))
    , offKnobImage (std::move (offKnob))
{
    // The palette colours are converted once and reused for the colour IDs below.
    const auto ink = colour (Palette::ink);
    const auto umber = colour (Palette::umber);
    const auto amber = colour (Palette::amber);
    const auto red = colour (Palette::red);
    const auto cream = colour (Palette::cream);

    setColour (juce::PopupMenu::backgroundColourId, cream);
    setColour (juce::PopupMenu::textColourId, ink);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, amber);
    setColour (juce::PopupMenu::highlightedTextColourId, ink);
    setColour (juce::PopupMenu::headerTextColourId, red);
    setColour (juce::AlertWindow::backgroundColourId, cream);
    setColour (juce::AlertWindow::textColourId, ink);
    setColour (juce::AlertWindow::outlineColourId, umber);
    setColour (juce::TextEditor::backgroundColourId, colour (Palette::paper));
    setColour (juce::TextEditor::textColourId, ink);
    // Alpha 0x73 of 0xff lets the text under a selection show through the amber.
    setColour (juce::TextEditor::highlightColourId, amber.withAlpha ((juce::uint8) 0x73));
    setColour (juce::TextEditor::highlightedTextColourId, ink);
    setColour (juce::TextEditor::outlineColourId, umber);
    setColour (juce::TextEditor::focusedOutlineColourId, red);
    setColour (juce::CaretComponent::caretColourId, red);
    setColour (juce::TextButton::buttonColourId, amber);
    setColour (juce::TextButton::buttonOnColourId, amber.brighter (0.1f));
    setColour (juce::TextButton::textColourOffId, red);
    setColour (juce::TextButton::textColourOnId, red);
}

DialLookAndFeel::~DialLookAndFeel() = default;

std::shared_ptr<DialLookAndFeel> DialLookAndFeel::getShared (const juce::Image& dial, const juce::Image& offKnob)
{
    // Both statics are read and written without a lock, so this must run on the message thread.
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto existing = sharedInstance.lock())
        return existing;

    // The raw pointer goes before the instance does, so no knob is ever given
    // a dangling look-and-feel.
    std::shared_ptr<DialLookAndFeel> made (new DialLookAndFeel (dial, offKnob),
                                           [] (DialLookAndFeel* instance)
                                           {
                                               // Cleared only while it still points at the instance
                                               // being deleted.
                                               if (liveInstance == instance)
                                                   liveInstance = nullptr;

                                               // Menus are closed while the instance is still
                                               // whole, since closeMenusDrawnWith compares each
                                               // menu's look against it by address.
                                               closeMenusDrawnWith (*instance);
                                               delete instance;
                                           });

    // The weak pointer does not keep the instance alive: once the last holder drops it, the next
    // call builds a new one from the images passed to that call.
    sharedInstance = made;
    liveInstance = made.get();
    return made;
}

DialLookAndFeel* DialLookAndFeel::getLiveInstance() noexcept { return liveInstance; }

// Maps 0..1 to radians linearly: position 0 gives -2.356, 1 gives +2.356, and 0.5 gives 0, the
// image's own orientation.
float DialLookAndFeel::dialAngle (float position) noexcept { return position * 4.712389f - 2.3561945f; }

//==============================================================================
void DialLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                            const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    // Transparent buttons (the preset bar's) draw nothing at all.
    if (backgroundColour.getAlpha() == 0)
        return;

    // Pressed darkens by 0.15 and hover brightens by 0.1; pressed wins when both hold.
    const auto face = down          ? backgroundColour.darker (0.15f)
                      : highlighted ? backgroundColour.brighter (0.1f)
                                    : backgroundColour;

    // The one-pixel inset keeps the 1.8-pixel outline inside the bounds, and jmax keeps a button
    // narrower than 2 pixels from getting a negative size.
    const juce::Rectangle<float> area (1.0f, 1.0f, juce::jmax (0.0f, (float) button.getWidth() - 2.0f),
                                       juce::jmax (0.0f, (float) button.getHeight() - 2.0f));
    g.setColour (face);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (colour (Palette::umber));
    g.drawRoundedRectangle (area, 4.0f, 1.8f);
}

void DialLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Text is skipped when the colour ID for the current toggle state is transparent.
    const auto faceId = button.getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId;
    if (button.findColour (faceId).isTransparent())
        return;

    g.setFont (boldFont (14.0f));
    g.setColour (colour (Palette::red));
    // Always red at 14 pixels, whatever the text colour IDs hold; text too wide for the button is
    // shortened with an ellipsis.
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
void DialLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                    juce::TextLayout& textLayout)
{
    const juce::Rectangle<float> box (1.0f, 1.0f, juce::jmax (0.0f, (float) alert.getWidth() - 2.0f),
                                      juce::jmax (0.0f, (float) alert.getHeight() - 2.0f));
    g.setColour (colour (Palette::cream));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (colour (Palette::umber));
    g.drawRoundedRectangle (box, 6.0f, 3.0f);

    // Only the box is drawn here; the text layout goes into the area the framework passes.
    textLayout.draw (g, textArea.toFloat());
}

juce::Font DialLookAndFeel::getAlertWindowTitleFont() { return boldFont (18.0f); }

juce::Font DialLookAndFeel::getAlertWindowMessageFont() { return boldFont (15.0f); }

juce::Font DialLookAndFeel::getAlertWindowFont() { return boldFont (15.0f); }

//==============================================================================
void DialLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The half-pixel inset keeps the 2-pixel outline on the edge pixels.
    const juce::Rectangle<float> area (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setColour (colour (Palette::cream));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (colour (Palette::umber));
    g.drawRoundedRectangle (area, 4.0f, 2.0f);
}

void DialLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String&, const juce::Drawable*,
                                         const juce::Colour*)
{
    const int x = area.getX(), y = area.getY(), width = area.getWidth(), height = area.getHeight();

    if (isSeparator)
    {
        g.setColour (colour (Palette::umber).withAlpha ((juce::uint8) 0x59));
        g.fillRect (x + 10, y + (height - 1) / 2, juce::jmax (0, width - 20), 1);
        return;
    }

    // Disabled items never get the highlight.
    if (isHighlighted && isActive)
    {
        g.setColour (colour (Palette::amber));
        g.fillRect (x + 2, y + 1, juce::jmax (0, width - 4), juce::jmax (0, height - 2));
    }

    const int centreY = y + height / 2;

    if (isTicked)
    {
        juce::Path tick;
        // The tick spans x 8 to 17, inside the 24-pixel column that is kept free before the text.
        tick.startNewSubPath (8.0f, (float) centreY);
        tick.lineTo (11.0f, (float) (centreY + 4));
        tick.lineTo (17.0f, (float) (centreY - 4));
        g.setColour (colour (Palette::red));
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const auto ink = colour (Palette::ink);
    g.setFont (getPopupMenuFont());
    // Disabled items are drawn in the ink at alpha 0x66.
    g.setColour (isActive ? ink : ink.withAlpha ((juce::uint8) 0x66));
    // Text starts 24 pixels in and leaves 12 pixels on the right for the submenu arrow: a
    // 200-pixel item gets 164 pixels of text.
    g.drawText (text, juce::Rectangle<int> (x + 24, y, juce::jmax (0, juce::jmax (0, width - 24) - 12), height),
                juce::Justification::centredLeft, true);

    if (hasSubMenu)
    {
        // The arrow's point is 10 pixels from the right edge, with its arms 5 pixels to the left
        // and 4 above and below.
        const auto right = (float) (x + width - 10);
        juce::Path arrow;
        arrow.startNewSubPath (right - 5.0f, (float) (centreY - 4));
        arrow.lineTo (right, (float) centreY);
        arrow.lineTo (right - 5.0f, (float) (centreY + 4));
        g.setColour (ink);
        g.strokePath (arrow, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void DialLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& name)
{
    const int x = area.getX(), y = area.getY(), width = area.getWidth(), height = area.getHeight();

    g.setColour (colour (Palette::headerBand));
    // The band fills the header's full height, inset two pixels on each side like the highlight.
    g.fillRect (x + 2, y, juce::jmax (0, width - 4), juce::jmax (0, height));

    g.setFont (boldFont (12.5f));
    g.setColour (colour (Palette::red));
    // Header names are upper-cased and start 12 pixels in, with 8 pixels kept free on the right.
    g.drawText (name.toUpperCase(),
                juce::Rectangle<int> (x + 12, y, juce::jmax (0, juce::jmax (0, width - 12) - 8), height),
                juce::Justification::centredLeft, true);
}

juce::Font DialLookAndFeel::getPopupMenuFont() { return boldFont (15.5f); }

void DialLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Separators get a fixed size, whatever the standard item height.
        idealWidth = 60;
        idealHeight = 10;
        return;
    }

    // Items are at least 28 pixels tall; width is 10 pixels per character plus 60, so "Save" asks
    // for 100.
    idealHeight = juce::jmax (standardMenuItemHeight, 28);
    idealWidth = text.length() * 10 + 60;
}

//==============================================================================
void DialLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float, float, juce::Slider& slider)
{
    const bool hasDial = dialImage.isValid();
    const bool hasOffKnob = offKnobImage.isValid();

    // With neither image, or with nothing to paint into, the transform is not even built.
    if ((! hasDial && ! hasOffKnob) || g.isClipEmpty())
        return;

    // One transform for both images: rotated about the image centre, scaled
    // to the square that fits the area, centred in it.
    const auto& image = hasDial ? dialImage : offKnobImage;
    const int side = juce::jmin (width, height);
    // The scale comes from the width of the image being drawn: a 400-pixel image in a 100 x 80
    // area gets side 80 and scale 0.2, and is shifted 10 pixels right and 0 down.
    const float scale = (float) side / (float) image.getWidth();
    // Rotation happens about the unscaled image's centre before scaling, so the knob turns in
    // place.
    const auto transform = juce::AffineTransform::rotation (dialAngle (sliderPosProportional),
                                                            (float) image.getWidth() * 0.5f,
                                                            (float) image.getHeight() * 0.5f)
                               .scaled (scale)
                               .translated ((float) x + (float) width * 0.5f - (float) side * 0.5f,
                                            (float) y + (float) height * 0.5f - (float) side * 0.5f);

    // With only one image, it is drawn at full opacity whatever the activity.
    if (! hasOffKnob || ! hasDial)
    {
        g.drawImageTransformed (image, transform);
        return;
    }

    // A dimmed knob: the unlit knob shows through the cap.
    const float activity = activityOf (slider);

    // The unlit knob is drawn only below full activity and the lit one only above zero, so at 0.4
    // both are drawn, the lit one at 40% over the unlit one.
    if (activity < 1.0f)
        g.drawImageTransformed (offKnobImage, transform);

    if (activity <= 0.0f)
        return;

    g.setOpacity (activity);
    g.drawImageTransformed (dialImage, transform);
    // Opacity is reset so later drawing in this context is not dimmed.
    g.setOpacity (1.0f);
}
} // namespace Lanternmoth

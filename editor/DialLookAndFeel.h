#pragma once

// The look-and-feel of the editor's knobs, text buttons, alert windows and
// popup menus, in the plug-in's palette. One instance is shared by every
// editor of the process; menus still open with it when the last editor goes
// are closed with it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Lanternmoth
{
// What decides a knob's brightness (0 dark .. 1 lit). The editor implements
// it; a knob asks the first such component among its parents and is drawn
// fully lit when there is none.
struct DialActivitySource
{
    virtual ~DialActivitySource() = default;
    virtual float dialActivity (const juce::String& parameterId) const = 0;
};

class DialLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DialLookAndFeel (juce::Image dialImage, juce::Image offKnobImage);
    ~DialLookAndFeel() override;

    // The live instance when there is one (its images stay those it was made
    // with), else a new one made from these images. Message thread.
    static std::shared_ptr<DialLookAndFeel> getShared (const juce::Image& dialImage, const juce::Image& offKnobImage);

    // The live shared instance, or null; what each knob is given.
    static DialLookAndFeel* getLiveInstance() noexcept;

    // juce::Button
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    // juce::AlertWindow
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override { return 32; }
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // juce::PopupMenu
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& name) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    // juce::Slider
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // The knob cap's rotation for a slider position: -135 degrees at 0,
    // +135 at 1 (the slider's own angles are not used).
    static float dialAngle (float position) noexcept;

    const juce::Image& getDialImage() const noexcept { return dialImage; }
    const juce::Image& getOffKnobImage() const noexcept { return offKnobImage; }

private:
    juce::Image dialImage, offKnobImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialLookAndFeel)
};
} // namespace Lanternmoth

#pragma once

// A software renderer that also notes each glyph it draws, with the font,
// the colour and the baseline it is drawn with, so that a test can read
// back the texts a paint drew: as runs of glyphs on one baseline in one font
// and colour, matched against a text laid out by the framework in that font.

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace Lanternmoth::Testing
{
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Run
    {
        juce::Font font;
        juce::Colour colour;
        std::vector<int> glyphs;
    };

    explicit GlyphRecorder (const juce::Image& target);

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override;

    const std::vector<Run>& getRuns() const noexcept { return runs; }

    // The run that draws exactly this text (its blanks are not drawn), if any.
    std::optional<Run> findRun (const juce::String& text) const;

    // The run that begins with this text (a line cut at its end), if any.
    std::optional<Run> findRunStartingWith (const juce::String& text) const;

    // The glyphs the framework lays the text out with in that font, blanks left out.
    static std::vector<int> glyphsOf (const juce::Font& font, const juce::String& text);

private:
    std::vector<Run> runs;
    float lastBaseline = 0.0f;
};
} // namespace Lanternmoth::Testing

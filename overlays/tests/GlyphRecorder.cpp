/*
 * Draws as the software renderer does while noting each glyph into runs, opening a new run
 * whenever the font, fill colour or baseline changes; the lookups lay a text out in each run's own
 * font and compare glyph numbers, so a text is found whatever font painted it.
 */
#include "overlays/tests/GlyphRecorder.h"

#include <algorithm>

namespace Lanternmoth::Testing
{
GlyphRecorder::GlyphRecorder (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

void GlyphRecorder::drawGlyph (int glyphNumber, const juce::AffineTransform& transform)
{
    const auto& font = getFont();
    const auto colour = stack->fillType.colour;
    const float baseline = transform.getTranslationY();
    // A glyph on the next line, in the same font and colour, still opens a new run, because its
    // baseline differs.
    if (runs.empty() || runs.back().font != font || runs.back().colour != colour || baseline != lastBaseline)
        runs.push_back ({ font, colour, {} });
    runs.back().glyphs.push_back (glyphNumber);
    lastBaseline = baseline;

    juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
}

std::vector<int> GlyphRecorder::glyphsOf (const juce::Font& font, const juce::String& text)
{
    // One glyph per character here (the framework shapes nothing).
    juce::Array<int> numbers;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, numbers, offsets);
    std::vector<int> glyphs;
    int i = 0;
    // Characters and glyph numbers advance together, and the index counts blanks too, so the i-th
    // glyph is kept only when the i-th character is not whitespace.
    for (auto p = text.getCharPointer(); ! p.isEmpty() && i < numbers.size(); ++i)
        if (! juce::CharacterFunctions::isWhitespace (p.getAndAdvance()))
            glyphs.push_back (numbers[i]);
    return glyphs;
}

std::optional<GlyphRecorder::Run> GlyphRecorder::findRun (const juce::String& text) const
{
    for (const auto& run : runs)
        if (run.glyphs == glyphsOf (run.font, text))
            return run;
    return std::nullopt;
}

std::optional<GlyphRecorder::Run> GlyphRecorder::findRunStartingWith (const juce::String& text) const
{
    for (const auto& run : runs)
    {
        const auto start = glyphsOf (run.font, text);
        // The size check keeps std::equal from reading past the end of a shorter run.
        if (run.glyphs.size() >= start.size() && std::equal (start.begin(), start.end(), run.glyphs.begin()))
            return run;
    }
    return std::nullopt;
}
} // namespace Lanternmoth::Testing

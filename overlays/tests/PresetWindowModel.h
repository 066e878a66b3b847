/*
 * Derives every rectangle from the window size w × h. panel() sizes and centres the panel, and
 * design() maps a rectangle given on the 1800 × 1355 design canvas into that panel; the named
 * areas are built on these two. row() and box() take a rectangle that has already been computed,
 * so a test picks a list, then a row in it, then a box in that row. stripBox() scales its own art
 * coordinates into strip().
 */
#pragma once

// The preset browser's geometry written out once more, plainly, from the
// layout rules (single-precision products, halves rounded to even, integer
// divisions truncating), with the default layout. Tests compare the window
// against it and aim their presses with it.

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace Lanternmoth::Testing
{
struct PresetWindowModel
{
    int w, h;

    // Under the default rounding mode nearbyint rounds ties to even, so 2.5 gives 2 and 3.5 gives
    // 4.
    static int round (float v) { return (int) std::nearbyint (v); }

    juce::Rectangle<int> panel() const
    {
        // At 600 × 800: pw = 564, ph = round (564 / 1.3284132) = 425, x = (600 - 564) / 2 = 18, y
        // = max (0, 375 / 2 - 33) = 154. Widths past about 1628 hit the 1530 cap.
        const int pw = std::min ((int) ((float) w * 0.94f), 1530);
        const int ph = round ((float) pw / 1.3284132f);
        return { (w - pw) / 2, std::max (0, (h - ph) / 2 - h / 24), pw, ph };
    }

    juce::Rectangle<int> design (float x, float y, float dw, float dh) const
    {
        const auto p = panel();
        const float kx = (float) p.getWidth() / 1800.0f, ky = (float) p.getHeight() / 1355.0f;
        return { p.getX() + round (kx * x), p.getY() + round (ky * y), round (kx * dw), round (ky * dh) };
    }

    juce::Rectangle<int> inner() const { return design (23.0f, 143.0f, 1756.0f, 1018.0f); }
    juce::Rectangle<int> groupList() const { return design (60.9f, 279.1f, 502.1f, 718.0f); }
    juce::Rectangle<int> presetList() const { return design (577.4f, 279.1f, 507.3f, 830.0f); }
    juce::Rectangle<int> header() const { return design (1133.9f, 392.3f, 569.1f, 197.4f); }
    juce::Rectangle<int> strip() const { return design (60.9f, 1010.0f, 502.0f, 100.0f); }

    // At a 425-pixel panel: 425 / 1355 × 90 = 28.2, giving 28. The floor of 18 only matters for
    // tiny windows.
    int rowHeight() const { return std::max (18, round ((float) panel().getHeight() / 1355.0f * 90.0f)); }

    juce::Rectangle<int> row (juce::Rectangle<int> list, int i, float scroll = 0.0f) const
    {
        // Row i is shifted up by the rounded scroll and is not clipped to the list, so rows
        // scrolled out of view still get rectangles.
        return { list.getX(), list.getY() + i * rowHeight() - round (scroll), list.getWidth(), rowHeight() };
    }

    static juce::Rectangle<int> box (juce::Rectangle<int> r, int k)
    {
        // Boxes are squares of side min (width / 6, height), laid out leftwards from the right
        // edge. For a 159 × 28 row: s = 26, both paddings are 4, box 0 starts at x + 129 and box 1
        // at x + 99.
        const int s = std::min (r.getWidth() / 6, r.getHeight());
        const int p6 = std::max (4, r.getHeight() / 6), p8 = std::max (4, r.getHeight() / 8);
        return { r.getX() + r.getWidth() - p6 - s - k * (s + p8), r.getY(), s, r.getHeight() };
    }

    juce::Rectangle<int> stripBox (bool selection, int k) const
    {
        // Box rectangles in the strip art's own 1041 × 207 units: two in normal mode, three in
        // selection mode.
        static const int normal[2][4] { { 0, 5, 518, 202 }, { 520, 5, 521, 202 } };
        static const int selected[3][4] { { 0, 0, 349, 205 }, { 347, 0, 347, 205 }, { 692, 0, 349, 204 } };
        const int* b = selection ? selected[k] : normal[k];
        const auto s = strip();
        const float kx = (float) s.getWidth() / 1041.0f, ky = (float) s.getHeight() / 207.0f;
        return { s.getX() + round (kx * (float) b[0]), s.getY() + round (ky * (float) b[1]), round (kx * (float) b[2]),
                 round (ky * (float) b[3]) };
    }
};
} // namespace Lanternmoth::Testing

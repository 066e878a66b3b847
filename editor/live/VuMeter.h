#pragma once

// The output VU needle and its peak light: the level shown, its ballistics
// (quick up, slower down, and a dead band so that a steady level stops
// repainting), where the needle sweeps and how both are drawn.

#include "editor/LayoutPixels.h"

namespace Lanternmoth
{
class VuMeter
{
public:
    // Per 16 ms tick: the share of the way to the peak the needle moves.
    static constexpr float riseCoefficient = 0.45f, fallCoefficient = 0.12f;
    static constexpr float deadBand = 0.0008f;
    // The scale: -20 dB at rest, +3 dB at the peak mark.
    static constexpr float floorDb = -20.0f, spanDb = 23.0f;
    // The peak light shows above this level, fully lit 0.2 above it.
    static constexpr float peakLightLevel = 0.9f, peakLightRamp = 0.2f;

    // One tick toward the output's peak; true when the needle moved.
    bool step (float peak) noexcept;
    float getLevel() const noexcept { return level; }

    // Where the needle and the light can draw, in the editor's coordinates.
    juce::Rectangle<int> getRepaintArea (const LayoutPixels& pixels, juce::Rectangle<int> editorBounds) const;

    void drawNeedle (juce::Graphics& g, const LayoutPixels& pixels) const;
    void drawPeakLight (juce::Graphics& g, const LayoutPixels& pixels, const juce::Image& light) const;

private:
    struct Geometry
    {
        juce::Point<float> pivot, rest, peak;
        float restAngle = 0.0f, peakAngle = 0.0f, length = 0.0f;
    };
    static Geometry geometryFor (const LayoutPixels& pixels);

    float level = 0.0f;
};
} // namespace Lanternmoth

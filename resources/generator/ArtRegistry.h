#pragma once

// Which function draws which resource. Each drawing function returns the
// finished image at the resource's exact pixel size.

#include "resources/generator/ArtKit.h"

#include <functional>
#include <map>

namespace Lanternmoth::ArtGen
{
using ArtMaker = std::function<juce::Image()>;

struct ArtRegistry
{
    void add (const juce::String& name, ArtMaker maker) { makers[name] = std::move (maker); }

    std::map<juce::String, ArtMaker> makers;
};

// A layer covering a sprite's bounds on its canvas (the sprite table's).
Layer spriteLayer (const char* name);

void addMainCanvasArt (ArtRegistry& registry);
void addControlArt (ArtRegistry& registry);
void addReelArt (ArtRegistry& registry);
void addOverlayArt (ArtRegistry& registry);

// Shared by the main canvas and the review composite: where controls sit on
// the 1800 x 2400 canvas, in design units.
namespace MainLayout
{
struct Knob
{
    const char* name;
    const char* label;
    juce::Rectangle<float> rect;
    bool bipolar = false;
    bool labelAbove = false;
};

inline const Knob knobs[] {
    { "distDrive", "AMOUNT", { 120.0f, 725.0f, 170.0f, 170.0f } },
    { "distCrunch", "CRUNCH", { 351.5f, 595.0f, 150.0f, 150.0f } },
    { "distDamp", "DAMP", { 350.0f, 795.0f, 150.0f, 150.0f } },
    { "tapeSat", "SATURATION", { 725.0f, 1126.5f, 140.0f, 140.0f } },
    { "tapeWow", "WOW", { 906.5f, 1130.0f, 140.0f, 140.0f } },
    { "tapeFlutter", "FLUTTER", { 640.0f, 1335.0f, 130.0f, 130.0f } },
    { "tapeWear", "WEAR", { 822.0f, 1333.0f, 130.0f, 130.0f } },
    { "tapeFlux", "FLUX", { 1005.5f, 1335.0f, 130.0f, 130.0f } },
    { "compBoomAmount", "AMOUNT", { 1410.0f, 1096.5f, 160.0f, 160.0f } },
    { "compBoomFreq", "FREQ", { 1333.0f, 1338.0f, 130.0f, 130.0f } },
    { "compBoomDecay", "DECAY", { 1524.5f, 1341.5f, 130.0f, 130.0f } },
    { "compAmount", "AMOUNT", { 994.0f, 1813.0f, 150.0f, 150.0f } },
    { "compTransients", "TRANSIENTS", { 1174.5f, 1813.0f, 150.0f, 150.0f }, true },
    { "compAttack", "ATTACK", { 1355.0f, 1813.0f, 150.0f, 150.0f } },
    { "compRelease", "RELEASE", { 1535.0f, 1809.4f, 150.0f, 150.0f } },
    { "resMix", "MIX", { 75.5f, 1721.0f, 180.0f, 180.0f } },
    { "inputGain", "INPUT", { 76.5f, 2171.0f, 140.0f, 140.0f }, false, true },
    { "masterDryWet", "DRY/WET", { 1346.0f, 2178.5f, 140.0f, 140.0f }, false, true },
    { "outputGain", "OUTPUT", { 1555.5f, 2180.6f, 140.0f, 140.0f }, false, true },
};

struct Titled
{
    const char* title;
    juce::Rectangle<float> rect;
};

inline const Titled moduleTitles[] {
    { "DRIVE", { 67.1f, 605.2f, 236.1f, 64.5f } },
    { "TAPE", { 627.1f, 1053.0f, 207.1f, 60.0f } },
    { "BOOM", { 1205.6f, 1044.0f, 234.1f, 69.0f } },
    { "RESAMPLER", { 54.5f, 1586.8f, 360.2f, 64.5f } },
    { "COMPRESSOR", { 987.3f, 1595.9f, 419.8f, 69.0f } },
};

inline const Titled driveModes[] {
    { "SOFT", { 574.9f, 705.9f, 300.0f, 55.0f } },
    { "MEDIUM", { 569.9f, 755.9f, 310.0f, 55.0f } },
    { "HARD", { 574.9f, 810.9f, 305.0f, 60.0f } },
    { "THICK", { 573.6f, 879.6f, 310.0f, 55.0f } },
};

inline const juce::Rectangle<float> driveModeLights[] {
    { 612.5f, 713.7f, 42.8f, 42.8f },
    { 612.5f, 767.4f, 39.1f, 39.1f },
    { 612.5f, 820.0f, 42.8f, 42.8f },
    { 612.5f, 876.3f, 39.1f, 39.1f },
};

struct RateButton
{
    const char* legend;
    juce::Rectangle<float> rect;
    juce::Rectangle<int> glow;
};

inline const RateButton rateButtons[] {
    { "8K", { 319.9f, 1720.1f, 98.2f, 92.9f }, { 6, 55, 100, 100 } },
    { "11K", { 419.7f, 1719.9f, 97.9f, 96.8f }, { 109, 56, 100, 100 } },
    { "16K", { 524.5f, 1719.6f, 98.7f, 100.9f }, { 212, 55, 100, 103 } },
    { "22K", { 629.4f, 1723.3f, 101.7f, 97.0f }, { 316, 55, 104, 103 } },
    { "44K", { 734.3f, 1719.6f, 112.5f, 100.9f }, { 424, 55, 112, 105 } },
    { "4", { 327.7f, 1894.6f, 125.7f, 100.6f }, { 17, 231, 125, 103 } },
    { "8", { 454.1f, 1894.3f, 128.3f, 100.9f }, { 147, 231, 124, 103 } },
    { "12", { 587.0f, 1894.3f, 122.4f, 100.9f }, { 275, 231, 123, 103 } },
    { "16", { 713.8f, 1894.2f, 125.7f, 107.7f }, { 402, 230, 125, 106 } },
};

inline const juce::Rectangle<float> vuPeakLight { 1564.5f, 757.2f, 27.9f, 27.9f };
inline const juce::Rectangle<float> vuPivot { 1339.4f, 866.0f, 50.0f, 50.0f };
inline const juce::Rectangle<float> vuRest { 1249.4f, 809.4f, 30.0f, 30.0f };
inline const juce::Rectangle<float> vuPeak { 1456.2f, 810.9f, 30.0f, 30.0f };
inline const juce::Rectangle<float> eqLowOffset { 360.6f, 2128.7f, 155.4f, 173.5f };
inline const juce::Rectangle<float> eqHighOffset { 1003.6f, 2126.7f, 151.8f, 169.9f };
inline const juce::Rectangle<float> eqRange { 436.2f, 2170.3f, 658.8f, 97.5f };
inline const juce::Rectangle<float> eqLowSwitch { 317.2f, 2165.3f, 60.0f, 100.0f };
inline const juce::Rectangle<float> eqHighSwitch { 1163.1f, 2162.6f, 60.0f, 100.0f };
inline const juce::Rectangle<float> compGauge { 1050.0f, 1703.0f, 580.0f, 73.0f };
inline const juce::Rectangle<float> tapeReels { 30.0f, 955.0f, 580.0f, 596.0f };
inline const juce::Rectangle<float> boomSolo { 1240.0f, 1140.0f, 125.0f, 120.0f };
inline const juce::Rectangle<float> magnitude { 1194.8f, 430.0f, 496.0f, 129.0f };
inline const juce::Rectangle<float> hoverBar { 60.0f, 2345.0f, 1680.0f, 45.0f };

inline const juce::Rectangle<float> settingsButton { 52.5f, 454.6f, 75.0f, 80.0f };
inline const juce::Rectangle<float> prevButton { 148.1f, 451.1f, 80.0f, 90.0f };
inline const juce::Rectangle<float> presetNameButton { 234.1f, 451.1f, 522.3f, 90.0f };
inline const juce::Rectangle<float> nextButton { 756.0f, 452.6f, 90.0f, 90.0f };
inline const juce::Rectangle<float> saveButton { 849.4f, 457.6f, 125.0f, 75.0f };
inline const juce::Rectangle<float> powerButton { 998.0f, 450.0f, 80.0f, 90.0f };

// Where the glow layers of the preset bar were drawn (they are mapped from
// these onto the buttons above).
inline const juce::Rectangle<float> presetNameGlowRef { 234.1f, 451.1f, 394.5f, 90.0f };
inline const juce::Rectangle<float> nextGlowRef { 624.6f, 452.6f, 90.0f, 90.0f };
inline const juce::Rectangle<float> saveGlowRef { 727.6f, 457.6f, 125.0f, 75.0f };
inline const juce::Rectangle<float> powerGlowRef { 875.0f, 450.0f, 80.0f, 90.0f };

// The EQ's parameter range: 20 Hz to 20 kHz with its middle at the
// geometric mean.
inline float eqProportion (float hz)
{
    const float start = 20.0f, end = 20000.0f;
    const float centre = std::sqrt (start * end);
    const float skew = std::log (0.5f) / std::log ((centre - start) / (end - start));
    return std::pow ((hz - start) / (end - start), skew);
}
} // namespace MainLayout
} // namespace Lanternmoth::ArtGen

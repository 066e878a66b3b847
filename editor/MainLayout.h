/*
 * Holds compile-time tables of design rectangles, each keyed by a C string that serves as a layout
 * name, hover key or parameter ID, together with the tooltips, parameter values and art names that
 * go with them. Callers loop over the arrays or take single constants by name, and findKnob is the
 * only lookup. Everything is constexpr data in canvas units, so nothing here needs initialising or
 * ordering at run time.
 */
#pragma once

// Where everything sits on the main window's 1800 x 2400 design canvas: every
// control, every anchor the editor draws at, and the reference rectangles the
// hover glows were drawn for. The editor's layout store takes its defaults
// from here and the art generator draws the panels from here, so the art and
// the hit areas cannot drift apart.
//
// No framework types here: the generator includes this file as well.

#include "engine/ParameterIDs.h"

#include <cstddef>
#include <cstring>

namespace Lanternmoth::MainLayout
{
// The canvas is 3:4 (1800 / 2400), the ratio the editor's pixel mapping keeps unless a host forces
// another size.
inline constexpr float canvasWidth = 1800.0f;
inline constexpr float canvasHeight = 2400.0f;

// Canvas units, not pixels; nothing here checks that a rectangle lies on the canvas.
struct DesignRect
{
    float x, y, w, h;
};

// A name paired with its rectangle; the name is the key under which the editor's layout store
// takes this default.
struct NamedRect
{
    const char* name;
    DesignRect rect;
};

namespace ID = ParameterIDs;

// ---- Knobs: name = parameter ID ------------------------------------------------

struct Knob
{
    // The parameter ID doubles as the knob's layout name, and it is what findKnob compares.
    const char* id;
    const char* tooltip;
    DesignRect rect;
};

// Nineteen knobs, each square, from 130 to 180 units a side.
inline constexpr Knob knobs[] {
    { ID::distDrive, "Drive amount", { 120.0f, 725.0f, 170.0f, 170.0f } },
    { ID::distCrunch, "Crunch - mid-band sine waveshaper", { 351.5f, 595.0f, 150.0f, 150.0f } },
    { ID::distDamp, "Damp - post-distortion LPF", { 350.0f, 795.0f, 150.0f, 150.0f } },
    { ID::tapeSat, "Tape saturation", { 725.0f, 1126.5f, 140.0f, 140.0f } },
    { ID::tapeWow, "Tape wow", { 906.5f, 1130.0f, 140.0f, 140.0f } },
    { ID::tapeFlutter, "Tape flutter", { 640.0f, 1335.0f, 130.0f, 130.0f } },
    { ID::tapeWear, "Tape wear", { 822.0f, 1333.0f, 130.0f, 130.0f } },
    { ID::tapeFlux, "Tape flux", { 1005.5f, 1335.0f, 130.0f, 130.0f } },
    { ID::compBoomAmount, "Boom amount", { 1410.0f, 1096.5f, 160.0f, 160.0f } },
    { ID::compBoomFreq, "Boom frequency", { 1333.0f, 1338.0f, 130.0f, 130.0f } },
    { ID::compBoomDecay, "Boom decay", { 1524.5f, 1341.5f, 130.0f, 130.0f } },
    { ID::compAmount, "Compressor amount", { 994.0f, 1813.0f, 150.0f, 150.0f } },
    { ID::compTransients, "Transients (bipolar)", { 1174.5f, 1813.0f, 150.0f, 150.0f } },
    { ID::compAttack, "Compressor attack", { 1355.0f, 1813.0f, 150.0f, 150.0f } },
    { ID::compRelease, "Compressor release", { 1535.0f, 1809.4f, 150.0f, 150.0f } },
    { ID::resMix, "Resampler mix", { 75.5f, 1721.0f, 180.0f, 180.0f } },
    { ID::inputGain, "Input gain", { 76.5f, 2171.0f, 140.0f, 140.0f } },
    { ID::masterDryWet, "Dry/Wet", { 1346.0f, 2178.5f, 140.0f, 140.0f } },
    { ID::outputGain, "Output gain", { 1555.5f, 2180.6f, 140.0f, 140.0f } },
};

// ---- Drive-mode buttons and their lights ("distMode" = index) --------------------

struct DriveMode
{
    const char* name;
    int mode;
    DesignRect rect;
    // Each button carries its own light, a separately named rectangle starting at x 612.5, inside
    // the button's horizontal span.
    const char* lightName;
    DesignRect light;
};

// Mode values run 0 to 3 in array order, so driveModes[mode] is that mode's entry.
inline constexpr DriveMode driveModes[] {
    { "driveMode_soft",
      0,
      { 574.9f, 705.9f, 300.0f, 55.0f },
      "driveMode_soft_light",
      { 612.5f, 713.7f, 42.8f, 42.8f } },
    { "driveMode_medium",
      1,
      { 569.9f, 755.9f, 310.0f, 55.0f },
      "driveMode_medium_light",
      { 612.5f, 767.4f, 39.1f, 39.1f } },
    { "driveMode_hard",
      2,
      { 574.9f, 810.9f, 305.0f, 60.0f },
      "driveMode_hard_light",
      { 612.5f, 820.0f, 42.8f, 42.8f } },
    { "driveMode_thick",
      3,
      { 573.6f, 879.6f, 310.0f, 55.0f },
      "driveMode_thick_light",
      { 612.5f, 876.3f, 39.1f, 39.1f } },
};

// ---- Anchors: rectangles the editor draws at (besides the four mode lights) ----

inline constexpr NamedRect vuPeakLight { "vu_peak_light", { 1564.5f, 757.2f, 27.9f, 27.9f } };
inline constexpr NamedRect vuPivot { "vu_pivot", { 1339.4f, 866.0f, 50.0f, 50.0f } };
inline constexpr NamedRect vuRest { "vu_rest", { 1249.4f, 809.4f, 30.0f, 30.0f } };
inline constexpr NamedRect vuPeak { "vu_peak", { 1456.2f, 810.9f, 30.0f, 30.0f } };
inline constexpr NamedRect eqLowOffset { "eqSlider_low_offset", { 360.6f, 2128.7f, 155.4f, 173.5f } };
inline constexpr NamedRect eqHighOffset { "eqSlider_high_offset", { 1003.6f, 2126.7f, 151.8f, 169.9f } };
inline constexpr NamedRect compGauge { "compGauge", { 1050.0f, 1703.0f, 580.0f, 73.0f } };
inline constexpr NamedRect tapeReels { "tape_reels", { 30.0f, 955.0f, 580.0f, 596.0f } };
// Spans the canvas less 60 units on each side: 60 + 1680 + 60 = 1800.
inline constexpr NamedRect hoverBar { "hoverDescBar", { 60.0f, 2345.0f, 1680.0f, 45.0f } };
inline constexpr NamedRect eqPill { "eqPill", { 770.0f, 2240.0f, 260.0f, 70.0f } };

// In the editor's order of registration, after the four mode lights.
inline constexpr const NamedRect* anchors[] { &vuPeakLight,  &vuPivot,   &vuRest,    &vuPeak,   &eqLowOffset,
                                              &eqHighOffset, &compGauge, &tapeReels, &hoverBar, &eqPill };

// ---- Switches and LEDs: the list name is the layout and hover key ---------------

struct Toggle
{
    // Kept apart from parameterId, so a switch can be named for its place: power is
    // "globalPowerButton" yet carries the bypass ID.
    const char* name;
    const char* parameterId;
    const char* tooltip;
    DesignRect rect;
};

inline constexpr Toggle eqLowMode {
    "eqLowMode", ID::eqLowMode, "Low side: Cut (HPF) or Shelf", { 317.2f, 2165.3f, 60.0f, 100.0f }
};
inline constexpr Toggle eqHighMode {
    "eqHighMode", ID::eqHighMode, "High side: Cut (LPF) or Shelf", { 1163.1f, 2162.6f, 60.0f, 100.0f }
};
inline constexpr Toggle boomSolo { "compBoomSolo",
                                   ID::compBoomSolo,
                                   "Solo the Boom band (mutes the rest of the signal)",
                                   { 1240.0f, 1140.0f, 125.0f, 120.0f } };
inline constexpr Toggle power { "globalPowerButton",
                                ID::bypass,
                                "Global power - bypass all modules; click again to restore",
                                { 998.0f, 450.0f, 80.0f, 90.0f } };

// ---- The EQ range control and the magnitude slider -------------------------------

inline constexpr NamedRect eqRange { "eqRangeSlider", { 436.2f, 2170.3f, 658.8f, 97.5f } };
// Unlike the other named rectangles, its name is a parameter ID.
inline constexpr NamedRect magnitude { ID::magnitude, { 1194.8f, 430.0f, 496.0f, 129.0f } };

// ---- Sample-rate and bit-depth buttons -------------------------------------------

struct RateButton
{
    const char* name;
    const char* parameterId;
    float value; // plain parameter value: Hz or bits
    DesignRect rect;
    // Every source rectangle lies inside the glowAtlasWidth x glowAtlasHeight image. The furthest
    // reach is 424 + 112 = 536 of 552 across and 230 + 106 = 336 of 351 down.
    int glowX, glowY, glowW, glowH; // source in buttons_glow_png pixels
    const char* legend;             // what the key shows
};

// Five sample-rate buttons share resSampleRate and four bit-depth buttons share resBitDepth;
// within a group, the buttons differ only in value, rectangle, glow source and legend.
inline constexpr RateButton rateButtons[] {
    { "srBtn_8k", ID::resSampleRate, 8000.0f, { 319.9f, 1720.1f, 98.2f, 92.9f }, 6, 55, 100, 100, "8K" },
    { "srBtn_11k", ID::resSampleRate, 11000.0f, { 419.7f, 1719.9f, 97.9f, 96.8f }, 109, 56, 100, 100, "11K" },
    { "srBtn_16k", ID::resSampleRate, 16000.0f, { 524.5f, 1719.6f, 98.7f, 100.9f }, 212, 55, 100, 103, "16K" },
    { "srBtn_22k", ID::resSampleRate, 22000.0f, { 629.4f, 1723.3f, 101.7f, 97.0f }, 316, 55, 104, 103, "22K" },
    { "srBtn_44k", ID::resSampleRate, 44100.0f, { 734.3f, 1719.6f, 112.5f, 100.9f }, 424, 55, 112, 105, "44K" },
    { "bdBtn_4", ID::resBitDepth, 4.0f, { 327.7f, 1894.6f, 125.7f, 100.6f }, 17, 231, 125, 103, "4" },
    { "bdBtn_8", ID::resBitDepth, 8.0f, { 454.1f, 1894.3f, 128.3f, 100.9f }, 147, 231, 124, 103, "8" },
    { "bdBtn_12", ID::resBitDepth, 12.0f, { 587.0f, 1894.3f, 122.4f, 100.9f }, 275, 231, 123, 103, "12" },
    { "bdBtn_16", ID::resBitDepth, 16.0f, { 713.8f, 1894.2f, 125.7f, 107.7f }, 402, 230, 125, 106, "16" },
};

inline constexpr int glowAtlasWidth = 552, glowAtlasHeight = 351;

// ---- Module title hits; the index is the module's bit ----------------------------

struct Module
{
    const char* name;  // the hit's name adds "_title"
    const char* title; // what the title badge shows
    // The module's on/off parameter, which ModuleAutoEnable switches on when one of parameterIds
    // changes.
    const char* enableId;
    DesignRect rect;
    // Up to five IDs; slots past numParameters are nullptr, and only the first numParameters are
    // read.
    const char* parameterIds[5];
    int numParameters;
    const char* onArt;
    const char* offArt;
};

// Array position is the module's bit: drive 0, tape 1, boom 2, resampler 3, compressor 4, so a
// change of tapeWow sets bit 1 (value 2). Boom lists compBoomSolo and the resampler lists both
// rate parameters, so the solo switch and the rate buttons count as touching their modules.
inline constexpr Module modules[] {
    { "drive",
      "DRIVE",
      ID::distEnabled,
      { 67.1f, 605.2f, 236.1f, 64.5f },
      { ID::distDrive, ID::distMode, ID::distCrunch, ID::distDamp, nullptr },
      4,
      "driveon_png",
      "driveoff_png" },
    { "tape",
      "TAPE",
      ID::tapeEnabled,
      { 627.1f, 1053.0f, 207.1f, 60.0f },
      { ID::tapeSat, ID::tapeWow, ID::tapeFlutter, ID::tapeWear, ID::tapeFlux },
      5,
      "tapeon_png",
      "tapeoff_png" },
    { "boom",
      "BOOM",
      ID::boomEnabled,
      { 1205.6f, 1044.0f, 234.1f, 69.0f },
      { ID::compBoomAmount, ID::compBoomFreq, ID::compBoomDecay, ID::compBoomSolo, nullptr },
      4,
      "boomon_png",
      "boomoff_png" },
    { "resampler",
      "RESAMPLER",
      ID::resEnabled,
      { 54.5f, 1586.8f, 360.2f, 64.5f },
      { ID::resSampleRate, ID::resBitDepth, ID::resMix, nullptr, nullptr },
      3,
      "resampleron_png",
      "resampleroff_png" },
    { "compressor",
      "COMPRESSOR",
      ID::compEnabled,
      { 987.3f, 1595.9f, 419.8f, 69.0f },
      { ID::compAmount, ID::compTransients, ID::compAttack, ID::compRelease, nullptr },
      4,
      "compressoron_png",
      "compressoroff_png" },
};

// Five; callers also stop at 32, the width of the touched-module mask.
inline constexpr std::size_t numModules = sizeof (modules) / sizeof (modules[0]);

// ---- Preset bar ---------------------------------------------------------------

struct PresetBarButton
{
    const char* name;
    DesignRect rect;
    const char* tooltip; // null: none
};

inline constexpr PresetBarButton settingsButton { "settingsButton",
                                                  { 52.5f, 454.6f, 75.0f, 80.0f },
                                                  "Settings - version, credits and your preset folder" };
inline constexpr PresetBarButton prevPresetButton { "prevPresetButton", { 148.1f, 451.1f, 80.0f, 90.0f }, nullptr };
inline constexpr PresetBarButton presetNameButton { "presetNameButton", { 234.1f, 451.1f, 522.3f, 90.0f }, nullptr };
inline constexpr PresetBarButton nextPresetButton { "nextPresetButton", { 756.0f, 452.6f, 90.0f, 90.0f }, nullptr };
inline constexpr PresetBarButton savePresetButton { "savePresetButton",
                                                    { 849.4f, 457.6f, 125.0f, 75.0f },
                                                    "Save preset" };

// Left to right: the x values rise from 52.5 to 849.4 in array order.
inline constexpr const PresetBarButton* presetBar[] { &settingsButton, &prevPresetButton, &presetNameButton,
                                                      &nextPresetButton, &savePresetButton };

// Where the hover glows of the name, next, save and power buttons were drawn;
// painting maps each from here onto its button's current rectangle.
inline constexpr DesignRect presetNameGlowRef { 234.1f, 451.1f, 394.5f, 90.0f };
// These refs differ from the buttons' defaults: the name ref is 394.5 wide against the button's
// 522.3, and the next ref sits at x 624.6 against 756.0.
inline constexpr DesignRect nextGlowRef { 624.6f, 452.6f, 90.0f, 90.0f };
inline constexpr DesignRect saveGlowRef { 727.6f, 457.6f, 125.0f, 75.0f };
// Same 80 x 90 size as the power toggle, but 123 units further left (875.0 against 998.0).
inline constexpr DesignRect powerGlowRef { 875.0f, 450.0f, 80.0f, 90.0f };

// Linear search comparing text with strcmp, so any pointer holding the same ID text matches. A
// null id returns nullptr without reaching strcmp.
inline const Knob* findKnob (const char* id) noexcept
{
    for (const auto& knob : knobs)
        if (id != nullptr && std::strcmp (knob.id, id) == 0)
            return &knob;
    return nullptr;
}
} // namespace Lanternmoth::MainLayout

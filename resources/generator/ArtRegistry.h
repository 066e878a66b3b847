#pragma once

// Which function draws which resource. Each drawing function returns the
// finished image at the resource's exact pixel size.

#include "resources/generator/ArtKit.h"

#include "editor/MainLayout.h"

#include <cstring>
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

// Where everything sits on the main window comes from the editor's own table
// (the hit areas are placed from it too); what the art prints beside a
// control is the art's own business and stays here.
namespace MainArt
{
namespace Layout = Lanternmoth::MainLayout;

inline juce::Rectangle<float> rectOf (const Layout::DesignRect& r) { return { r.x, r.y, r.w, r.h }; }

struct KnobPrint
{
    const char* id;
    const char* label;
    bool bipolar = false;
    bool labelAbove = false;
};

inline const KnobPrint knobPrints[] {
    { Layout::ID::distDrive, "AMOUNT" },
    { Layout::ID::distCrunch, "CRUNCH" },
    { Layout::ID::distDamp, "DAMP" },
    { Layout::ID::tapeSat, "SATURATION" },
    { Layout::ID::tapeWow, "WOW" },
    { Layout::ID::tapeFlutter, "FLUTTER" },
    { Layout::ID::tapeWear, "WEAR" },
    { Layout::ID::tapeFlux, "FLUX" },
    { Layout::ID::compBoomAmount, "AMOUNT" },
    { Layout::ID::compBoomFreq, "FREQ" },
    { Layout::ID::compBoomDecay, "DECAY" },
    { Layout::ID::compAmount, "AMOUNT" },
    { Layout::ID::compTransients, "TRANSIENTS", true },
    { Layout::ID::compAttack, "ATTACK" },
    { Layout::ID::compRelease, "RELEASE" },
    { Layout::ID::resMix, "MIX" },
    { Layout::ID::inputGain, "INPUT", false, true },
    { Layout::ID::masterDryWet, "DRY/WET", false, true },
    { Layout::ID::outputGain, "OUTPUT", false, true },
};

// What is printed beside a knob; every knob of the layout has an entry.
inline const KnobPrint& printOf (const char* id)
{
    for (const auto& print : knobPrints)
        if (std::strcmp (print.id, id) == 0)
            return print;
    jassertfalse;
    static const KnobPrint none { "", "" };
    return none;
}

// The drive-mode legends, by mode.
inline const char* const driveModeLegends[] { "SOFT", "MEDIUM", "HARD", "THICK" };

// The EQ's parameter range: 20 Hz to 20 kHz with its middle at the
// geometric mean.
inline float eqProportion (float hz)
{
    const float start = 20.0f, end = 20000.0f;
    const float centre = std::sqrt (start * end);
    const float skew = std::log (0.5f) / std::log ((centre - start) / (end - start));
    return std::pow ((hz - start) / (end - start), skew);
}
} // namespace MainArt
} // namespace Lanternmoth::ArtGen

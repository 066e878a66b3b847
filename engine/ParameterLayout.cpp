/*
 * Builds the processor's parameter list in host index order. Small helpers wrap the framework's
 * float, bool and choice parameter types, each with a version-1 ID. Shared linear ranges serve the
 * percent, bipolar and decibel controls. makeLogCentreRange skews frequency-like controls so that
 * mid-travel lands on the geometric mean of the ends. createParameterLayout then adds the 41
 * parameters one by one with their names, ranges and defaults.
 */
#include "engine/ParameterLayout.h"

#include "engine/ParameterIDs.h"

#include <cmath>

namespace Lanternmoth
{
// A choice parameter is stored by index (getParameterHeldValue saves getIndex), so reordering
// these strings changes what every saved state means; distMode's default index 3 is "Thick Tube".
const juce::StringArray driveModeChoices { "Soft", "Medium", "Hard", "Thick Tube" };
const juce::StringArray oversamplingChoices { "1x", "2x", "4x" };
const juce::StringArray eqModeChoices { "Cut", "Shelf" };

// Every parameter gets version hint 1.
juce::ParameterID makeParameterID (const juce::String& id) { return juce::ParameterID { id, 1 }; }

juce::NormalisableRange<float> makeLogCentreRange (float start, float end)
{
    const float centre = std::sqrt (start * end);
    // Solves 0.5^(1/skew) = (centre - start) / (end - start), the framework's normalised-to-real
    // mapping at 0.5; for 20..20000 the centre is about 632.5 and the skew about 0.199. start must
    // be above zero and below end, or the root and logs are not finite.
    const float skew = std::log (0.5f) / std::log ((centre - start) / (end - start));
    return { start, end, 0.01f, skew };
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Linear (skew 1) ranges with a 0.01 step, shared by the percent, bipolar and plus-or-minus 24 dB
// controls.
const juce::NormalisableRange<float> percentRange { 0.0f, 100.0f, 0.01f, 1.0f };
const juce::NormalisableRange<float> bipolarPercentRange { -100.0f, 100.0f, 0.01f, 1.0f };
const juce::NormalisableRange<float> gainDbRange { -24.0f, 24.0f, 0.01f, 1.0f };

void addFloat (Layout& layout, const char* id, const char* name, juce::NormalisableRange<float> range, float def)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (makeParameterID (id), name, range, def));
}

void addBool (Layout& layout, const char* id, const char* name, bool def)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (makeParameterID (id), name, def));
}

void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& items, int def)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeParameterID (id), name, items, def));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace ID = ParameterIDs;
    Layout layout;

    addBool (layout, ID::bypass, "Bypass", false);
    addFloat (layout, ID::magnitude, "Magnitude", percentRange, 100.0f);
    // Default index 1 is "2x".
    addChoice (layout, ID::oversampling, "Oversampling", oversamplingChoices, 1);
    addFloat (layout, ID::eqMagnitude, "EQ Amount", percentRange, 100.0f);
    addFloat (layout, ID::drumBussMagnitude, "Drum Buss Amount", percentRange, 100.0f);
    addFloat (layout, ID::tapeMagnitude, "Tape Amount", percentRange, 100.0f);
    addFloat (layout, ID::resMagnitude, "Resampler Amount", percentRange, 100.0f);
    addFloat (layout, ID::outMagnitude, "Output Amount", percentRange, 100.0f);
    addFloat (layout, ID::inputGain, "Input Gain", gainDbRange, 0.0f);
    // Both EQ cutoffs default to the ends of their range: the low one at 20, the high one at
    // 20000.
    addFloat (layout, ID::eqHpfFreq, "EQ Low Cutoff", makeLogCentreRange (20.0f, 20000.0f), 20.0f);
    addFloat (layout, ID::eqLpfFreq, "EQ High Cutoff", makeLogCentreRange (20.0f, 20000.0f), 20000.0f);
    addChoice (layout, ID::eqLowMode, "EQ Low Mode", eqModeChoices, 0);
    addChoice (layout, ID::eqHighMode, "EQ High Mode", eqModeChoices, 0);
    addBool (layout, ID::compEnabled, "Comp On", false);
    addFloat (layout, ID::compAmount, "Comp Amount", percentRange, 0.0f);
    addFloat (layout, ID::compTransients, "Transients", bipolarPercentRange, 0.0f);
    // Skews below 1 give the low end more travel: Attack's 0.3 and Release's 0.4 spread the short
    // times across most of the knob.
    addFloat (layout, ID::compAttack, "Attack", { 0.1f, 50.0f, 0.01f, 0.3f }, 1.0f);
    addFloat (layout, ID::compRelease, "Release", { 20.0f, 500.0f, 0.1f, 0.4f }, 80.0f);
    addBool (layout, ID::boomEnabled, "Boom On", false);
    addFloat (layout, ID::compBoomAmount, "Boom Amount", percentRange, 0.0f);
    // The 30..150 range centres on about 67, so the default of 60 sits just below mid-travel.
    addFloat (layout, ID::compBoomFreq, "Boom Freq", makeLogCentreRange (30.0f, 150.0f), 60.0f);
    addFloat (layout, ID::compBoomDecay, "Boom Decay", percentRange, 50.0f);
    addBool (layout, ID::compBoomSolo, "Boom Solo", false);
    addBool (layout, ID::distEnabled, "Dist On", false);
    addFloat (layout, ID::distDrive, "Drive", percentRange, 0.0f);
    addChoice (layout, ID::distMode, "Drive Mode", driveModeChoices, 3);
    addFloat (layout, ID::distCrunch, "Crunch", percentRange, 0.0f);
    addFloat (layout, ID::distDamp, "Damp", makeLogCentreRange (2000.0f, 20000.0f), 20000.0f);
    addBool (layout, ID::tapeEnabled, "Tape On", false);
    addFloat (layout, ID::tapeSat, "Tape Sat", percentRange, 0.0f);
    addFloat (layout, ID::tapeWow, "Wow", percentRange, 0.0f);
    addFloat (layout, ID::tapeFlutter, "Flutter", percentRange, 0.0f);
    addFloat (layout, ID::tapeWear, "Wear", percentRange, 0.0f);
    addFloat (layout, ID::tapeFlux, "Flux", percentRange, 0.0f);
    addBool (layout, ID::resEnabled, "Resampler On", false);
    // Mid-travel is about 13856; the default of 48000 is the top of the range.
    addFloat (layout, ID::resSampleRate, "Sample Rate", makeLogCentreRange (4000.0f, 48000.0f), 48000.0f);
    addFloat (layout, ID::resBitDepth, "Bit Depth", { 4.0f, 16.0f, 0.01f, 1.0f }, 16.0f);
    addFloat (layout, ID::resMix, "Resampler Mix", percentRange, 0.0f);
    addFloat (layout, ID::outputGain, "Output Gain", gainDbRange, 0.0f);
    addFloat (layout, ID::masterDryWet, "Dry/Wet", percentRange, 100.0f);
    // Width runs to 200 percent, with its default of 100 at mid-travel.
    addFloat (layout, ID::stereoWidth, "Stereo Width", { 0.0f, 200.0f, 0.01f, 1.0f }, 100.0f);

    return layout;
}
} // namespace Lanternmoth

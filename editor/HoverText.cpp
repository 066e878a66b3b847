/*
 * Builds the editor's help texts: a fixed table from each hover key to its one-line description,
 * and a table from parameter ID to a formatter that turns a plain parameter value into a read-out
 * with its unit. The formatters share two number helpers, oneDecimal and nearestInteger, which do
 * their own rounding from the double. Both make functions return new maps by value. The editor
 * builds each map once and looks entries up by key.
 */
#include "editor/HoverText.h"

#include "engine/ParameterIDs.h"

#include <cmath>

namespace Lanternmoth
{
namespace
{
namespace ID = ParameterIDs;

// Values under 1000 print as whole hertz and the rest as kilohertz with one decimal. For example,
// 440.4 gives "440 Hz", 44100 gives "44.1 kHz", and 999.6 gives "1000 Hz", because the rounding
// comes after the branch.
juce::String frequency (float v)
{
    if (v < 1000.0f)
        return HoverText::nearestInteger (v) + " Hz";
    return HoverText::oneDecimal ((double) v / 1000.0) + " kHz";
}

// The plus sign is added here for zero and positive values, and the minus sign comes from
// oneDecimal. For example, 3 reads "+3.0 dB" and -6.04 reads "-6.0 dB".
juce::String signedDecibels (float v) { return (v >= 0.0f ? "+" : "") + HoverText::oneDecimal (v) + " dB"; }
juce::String milliseconds (float v) { return HoverText::oneDecimal (v) + " ms"; }
juce::String bits (float v) { return HoverText::nearestInteger (v) + "-bit"; }
// Ties go to even through nearestInteger, so 25.5 reads "+26%" and -12.5 reads "-12%".
juce::String signedPercent (float v) { return (v >= 0.0f ? "+" : "") + HoverText::nearestInteger (v) + "%"; }
juce::String percent (float v) { return HoverText::nearestInteger (v) + "%"; }
} // namespace

// Rounds the magnitude to a whole number of tenths, then splits that into a whole part and one
// digit, so a carry lands in the whole part. For example, 9.96 gives 100 tenths, whole 10, digit
// 0, "10.0".
juce::String HoverText::oneDecimal (double value)
{
    // Infinities and NaN skip the arithmetic below and print through juce::String's own conversion
    // of the double.
    if (! std::isfinite (value))
        return juce::String (value);

    // The sign is read from the sign bit before the magnitude is taken. So -0.0, and values that
    // round to zero such as -0.04, print as "-0.0".
    const bool negative = std::signbit (value);
    // Adding 0.5 and taking the floor of the absolute value rounds half away from zero for the
    // signed value. For example, 0.25 gives 2.5 + 0.5 = 3 tenths, "0.3".
    const auto tenths = std::floor (std::abs (value) * 10.0 + 0.5);
    const auto whole = std::floor (tenths / 10.0);
    // Both tenths and whole are integral doubles here, so the difference is exact and lies in 0 to
    // 9.
    const auto digit = (int) (tenths - whole * 10.0);
    return (negative ? "-" : "") + juce::String ((juce::int64) whole) + "." + juce::String (digit);
}

juce::String HoverText::nearestInteger (double value)
{
    // Non-finite values print through juce::String, as in oneDecimal.
    if (! std::isfinite (value))
        return juce::String (value);

    // nearbyint under the default rounding mode: halves go to the even
    // neighbour. A result of -0 prints as "0".
    const auto rounded = std::nearbyint (value);
    return juce::String ((juce::int64) rounded);
}

// Keys are control names as the hover bar receives them, not only parameter IDs. Module titles
// carry a "_title" suffix, and each rate, depth and drive-mode button has its own key naming the
// value it selects.
HoverText::Descriptions HoverText::makeDescriptions()
{
    return {
        { "inputGain", "Input Gain - pre-effects trim applied before any module touches the signal" },
        { "outputGain", "Output Gain - final post-Dry/Wet trim into the host" },
        { "masterDryWet", "Master Dry/Wet - blends the fully processed chain back against the input" },
        { "magnitude", "Magnitude - global intensity macro scaling every module's amount knob" },
        { "eqRangeSlider", "Master EQ - drag each handle to set the low- and high-band cutoff frequencies" },
        { "eqLowMode", "Low Mode - Cut applies a 12 dB/oct HPF; Shelf applies a gentle low shelf" },
        { "eqHighMode", "High Mode - Cut applies a 12 dB/oct LPF; Shelf applies a gentle high shelf" },
        { "drive_title", "Drive - harmonic saturation, character, and damping for the drum bus" },
        { "distDrive", "Drive - overall amount of harmonic saturation pushed into the signal" },
        { "distCrunch", "Crunch - mid-band sine waveshaper for added grit and bite" },
        { "distDamp", "Damp - post-saturation low-pass to tame fizz from heavy drive" },
        { "driveMode_soft", "Drive Mode - Soft: tube-style, gentle compression of peaks" },
        { "driveMode_medium", "Drive Mode - Medium: balanced clip with audible harmonic colour" },
        { "driveMode_hard", "Drive Mode - Hard: aggressive clipping for punchy, crushed transients" },
        { "driveMode_thick", "Drive Mode - Thick Tube: rich even-order harmonics and body" },
        { "tape_title", "Tape - reel-to-reel saturation, wow, flutter, wear, and flux modulation" },
        { "tapeSat", "Tape Sat - magnetic saturation, adds warmth and gentle compression" },
        { "tapeWow", "Wow - slow pitch modulation that emulates an unstable tape transport" },
        { "tapeFlutter", "Flutter - faster pitch modulation, adds movement and analog wobble" },
        { "tapeWear", "Wear - high-frequency rolloff and dropout simulating worn tape" },
        { "tapeFlux", "Flux - flux-density colouration; subtle low-mid push and dynamic feel" },
        { "compressor_title", "Compressor - 1176-style transient shaping for the drum bus" },
        { "compAmount", "Comp Amount - drives the input into the compressor; more = harder ratio" },
        { "compTransients", "Transients - bipolar shaper: negative softens hits, positive sharpens them" },
        { "compAttack", "Attack - how quickly the compressor clamps down on incoming peaks" },
        { "compRelease", "Release - how quickly the compressor lets go after a peak passes" },
        { "boom_title", "Boom - low-end resonator that adds body and weight to kicks" },
        { "compBoomAmount", "Boom Amount - strength of the low-end resonator triggered by transients" },
        { "compBoomFreq", "Boom Frequency - centre frequency of the low-end resonance" },
        { "compBoomDecay", "Boom Decay - how long the boom tail rings out after each transient" },
        { "compBoomSolo", "Boom Solo - mute everything except the Boom band for tuning" },
        { "resampler_title", "Resampler - vintage downsampler and bit-crusher for lo-fi grit" },
        { "resMix", "Resampler Mix - blend between the dry signal and the crushed/downsampled signal" },
        { "srBtn_8k", "Sample Rate - 8 kHz: 80s sampler vibe, dark and gritty" },
        { "srBtn_11k", "Sample Rate - 11 kHz: classic boom-bap MPC territory" },
        { "srBtn_16k", "Sample Rate - 16 kHz: noticeable aliasing but more high-end intact" },
        { "srBtn_22k", "Sample Rate - 22 kHz: subtle vintage softening of the highs" },
        { "srBtn_44k", "Sample Rate - 44.1 kHz: bypass-equivalent, full bandwidth retained" },
        { "bdBtn_4", "Bit Depth - 4-bit: heavy quantisation, aggressive crunch and noise" },
        { "bdBtn_8", "Bit Depth - 8-bit: classic crushed sampler texture" },
        { "bdBtn_12", "Bit Depth - 12-bit: warm vintage hardware feel" },
        { "bdBtn_16", "Bit Depth - 16-bit: CD quality, very subtle crush" },
        { "globalPowerButton", "Global Power - toggles the entire plugin between active and bypass" },
        { "settingsButton", "Settings - version, credits, updates and a shortcut to your preset folder" },
        { "prevPresetButton", "Previous Preset - step backward through the preset list" },
        { "presetNameButton", "Current Preset - click to browse the full preset list" },
        { "nextPresetButton", "Next Preset - step forward through the preset list" },
        { "savePresetButton", "Save Preset - overwrite the current user preset, or save as new" },
    };
}

// Each ID gets one formatter, and a later assignment to the same ID would replace an earlier one.
// IDs not listed have no entry, so a lookup misses and the caller falls back to its own text.
HoverText::Formatters HoverText::makeValueFormatters()
{
    Formatters formatters;
    // The damping and sample-rate values share the hertz/kilohertz read-out with the EQ cutoffs
    // and the boom frequency.
    for (const auto* id : { ID::eqHpfFreq, ID::eqLpfFreq, ID::compBoomFreq, ID::distDamp, ID::resSampleRate })
        formatters[id] = frequency;
    for (const auto* id : { ID::inputGain, ID::outputGain })
        formatters[id] = signedDecibels;
    for (const auto* id : { ID::compAttack, ID::compRelease })
        formatters[id] = milliseconds;
    // Prints the depth as a whole number, so 12 reads "12-bit".
    formatters[ID::resBitDepth] = bits;
    formatters[ID::compTransients] = signedPercent;
    // The plain value is printed with a percent sign and no scaling by 100, so 37.6 reads "38%".
    for (const auto* id :
         { ID::magnitude, ID::masterDryWet, ID::compAmount, ID::compBoomAmount, ID::compBoomDecay, ID::distDrive,
           ID::distCrunch, ID::tapeSat, ID::tapeWow, ID::tapeFlutter, ID::tapeWear, ID::tapeFlux, ID::resMix })
        formatters[id] = percent;
    return formatters;
}
} // namespace Lanternmoth

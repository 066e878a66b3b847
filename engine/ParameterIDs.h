/*
 * The parameter IDs as string constants, one per parameter, which the layout and the processor's
 * bindings both name by these constants; count records how many there are.
 */
#pragma once

// The 41 parameter IDs. They are the "id" attributes of every saved state and
// preset: renaming one breaks every stored project that uses it.
namespace Lanternmoth::ParameterIDs
{
// Each string equals its constant's name, and the constants are listed in exactly the order
// createParameterLayout adds them.
inline constexpr const char* bypass = "bypass";
inline constexpr const char* magnitude = "magnitude";
inline constexpr const char* oversampling = "oversampling";
inline constexpr const char* eqMagnitude = "eqMagnitude";
inline constexpr const char* drumBussMagnitude = "drumBussMagnitude";
inline constexpr const char* tapeMagnitude = "tapeMagnitude";
inline constexpr const char* resMagnitude = "resMagnitude";
inline constexpr const char* outMagnitude = "outMagnitude";
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* eqHpfFreq = "eqHpfFreq";
inline constexpr const char* eqLpfFreq = "eqLpfFreq";
inline constexpr const char* eqLowMode = "eqLowMode";
inline constexpr const char* eqHighMode = "eqHighMode";
// Each section's switch (compEnabled, boomEnabled, distEnabled, tapeEnabled, resEnabled) comes
// just before that section's settings, both here and in the layout.
inline constexpr const char* compEnabled = "compEnabled";
inline constexpr const char* compAmount = "compAmount";
inline constexpr const char* compTransients = "compTransients";
inline constexpr const char* compAttack = "compAttack";
inline constexpr const char* compRelease = "compRelease";
inline constexpr const char* boomEnabled = "boomEnabled";
inline constexpr const char* compBoomAmount = "compBoomAmount";
inline constexpr const char* compBoomFreq = "compBoomFreq";
inline constexpr const char* compBoomDecay = "compBoomDecay";
inline constexpr const char* compBoomSolo = "compBoomSolo";
inline constexpr const char* distEnabled = "distEnabled";
inline constexpr const char* distDrive = "distDrive";
inline constexpr const char* distMode = "distMode";
inline constexpr const char* distCrunch = "distCrunch";
inline constexpr const char* distDamp = "distDamp";
inline constexpr const char* tapeEnabled = "tapeEnabled";
inline constexpr const char* tapeSat = "tapeSat";
inline constexpr const char* tapeWow = "tapeWow";
inline constexpr const char* tapeFlutter = "tapeFlutter";
inline constexpr const char* tapeWear = "tapeWear";
inline constexpr const char* tapeFlux = "tapeFlux";
// Its layout range, 4000 to 48000, matches the clamp in ResamplerModule::setTargetRate, which also
// falls back to 48000 when handed NaN.
inline constexpr const char* resEnabled = "resEnabled";
inline constexpr const char* resSampleRate = "resSampleRate";
inline constexpr const char* resBitDepth = "resBitDepth";
inline constexpr const char* resMix = "resMix";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* masterDryWet = "masterDryWet";
inline constexpr const char* stereoWidth = "stereoWidth";

// Must equal the number of constants above (41) and of the parameters createParameterLayout adds;
// nothing derives it, so adding or removing an ID means updating it by hand.
inline constexpr int count = 41;
} // namespace Lanternmoth::ParameterIDs

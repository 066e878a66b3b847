#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>

// The hardened loader for every state text that comes from outside: saved
// host state, preset files and imported presets. It either yields a complete
// state tree or nothing; it never throws on bad input and never applies
// anything itself.
namespace Lanternmoth
{
inline constexpr int maxStateTextBytes = 262144;
inline constexpr int maxStateMarkupConstructs = 1024;
inline constexpr int maxStateNestingDepth = 8;

// The framework's state block: "VC2!", the text length (little-endian), the
// text and a final zero byte.
inline constexpr int maxStateBlockBytes = 8 + maxStateTextBytes + 1;

// Root properties a saved state carries; the only root attributes the loader keeps.
inline constexpr const char* presetNameProperty = "lanternmothPresetName";
inline constexpr const char* presetDirtyProperty = "lanternmothPresetDirty";

// The state tree's type and the element of one parameter.
inline constexpr const char* stateType = "Lanternmoth";
inline constexpr const char* parameterElement = "PARAM";

// True (and the text in out) when the bytes are 1 to 262144 bytes of strict
// UTF-8 with no zero byte before the last one.
bool decodeStateText (juce::String& out, const void* bytes, size_t count);

// The bounded pre-scan: size, markup constructs, nesting depth, no DOCTYPE,
// CDATA or other "<!" construct, no "<" inside a tag, no processing
// instruction inside an element, no broken "&" reference outside comments.
bool isWellFormedStateXml (const juce::String& text);

// Root "Lanternmoth" with only childless "PARAM" children, or nothing.
std::unique_ptr<juce::XmlElement> parseStateXml (const juce::String& text);

// A legal value of the parameter, in its own units: the strict decimal text
// snapped and clamped, else the parameter's default.
float parseParameterValue (const juce::var& value, const juce::RangedAudioParameter& parameter);

// The parameter's default in its own units, snapped like any loaded value.
float getParameterDefault (const juce::RangedAudioParameter& parameter);

// A complete state: every parameter once, in host order, with a legal value.
juce::ValueTree buildStateTree (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& parameters);

// The plain value the parameter holds itself (switches 0 or 1, choices their
// index), which can differ from its normalised value's conversion by a step.
float getParameterHeldValue (const juce::RangedAudioParameter& parameter);

// The current state to store: the tree's properties, and every parameter once,
// in host order, with the value it holds itself (a fresh tree lists them by
// ID, and its cached values can sit a step off), so a restore gives it back
// exactly.
juce::ValueTree captureStateTree (juce::AudioProcessorValueTreeState& parameters);

// Checks a state block as the host hands it back and gives its text.
bool decodeStateBlock (juce::String& out, const void* data, int size);

// A saved flag as the framework reads a boolean from text (a non-zero
// number, "true" or "yes"), without its integer overflow.
bool readStateFlag (const juce::String& text);
} // namespace Lanternmoth

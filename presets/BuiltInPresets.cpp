/*
 * Turns a fixed table of named, categorised parameter settings into factory presets whose state is
 * XML text. The table is built once, on first use, and lives for the rest of the program's run.
 * getFactoryPresets walks it row by row and turns each row's settings into id/value pairs.
 * makeFactoryPresetXml then writes those pairs as children of one state element. Presets come out
 * one per row and in table order, so reordering or inserting rows changes the order callers
 * receive. Only the parameters a row lists go into its XML.
 */
#include "presets/BuiltInPresets.h"

#include "engine/ParameterIDs.h"
#include "engine/StateLoader.h"

namespace Lanternmoth
{
namespace
{
namespace ID = ParameterIDs;

// One parameter's value in a preset. Values of very different sizes, such as resSampleRate 18000
// and distMode 2, sit side by side, and nothing here normalises them or checks their range.
struct Setting
{
    // The table keeps only this pointer, so the string must stay valid for the program's run. It
    // becomes a juce::String only when getFactoryPresets builds the pairs.
    const char* id;
    // Stored as float, and negative values are allowed, as in compTransients -63 for Tight Snap.
    float value;
};

// One preset as listed: its name, its category and the settings it changes. The settings appear in
// the XML in the order they are listed here.
struct Row
{
    const char* name;
    const char* category;
    // A row may list any subset of parameters in any order, and the list may be empty. Init, with
    // no settings, yields a state element with no parameter children.
    std::vector<Setting> settings;
};

// Values in each parameter's own units; choice parameters by index, switches 1.
const std::vector<Row>& table()
{
    // clang-format off
    static const std::vector<Row> rows {
        // Drum Bus
        { "Boom-Bap Bus", "Drum Bus",
          { { ID::compEnabled, 1 }, { ID::compAmount, 19.6f }, { ID::compTransients, 4.4f },
            { ID::compBoomAmount, 11.2f }, { ID::distEnabled, 1 }, { ID::distDrive, 25 }, { ID::distMode, 2 },
            { ID::distCrunch, 27.8f }, { ID::tapeEnabled, 1 }, { ID::tapeSat, 48.8f }, { ID::tapeWow, 5 },
            { ID::tapeWear, 15.2f } } },
        { "Hard Hitter", "Drum Bus",
          { { ID::compEnabled, 1 }, { ID::compAmount, 60 }, { ID::compTransients, 55 }, { ID::distEnabled, 1 },
            { ID::distDrive, 60 }, { ID::distMode, 2 }, { ID::distCrunch, 40 }, { ID::boomEnabled, 1 },
            { ID::compBoomAmount, 45 }, { ID::compBoomFreq, 55 }, { ID::compBoomDecay, 65 } } },
        { "Tight Snap", "Drum Bus",
          { { ID::compEnabled, 1 }, { ID::compAmount, 45 }, { ID::compTransients, -63 }, { ID::compAttack, 12.34f },
            { ID::compRelease, 69.6f }, { ID::compBoomAmount, 24.8f }, { ID::distEnabled, 1 },
            { ID::distDrive, 15.2f }, { ID::distMode, 1 }, { ID::distCrunch, 60.8f }, { ID::tapeEnabled, 1 } } },
        { "Glue Bus", "Drum Bus",
          { { ID::compEnabled, 1 }, { ID::compAmount, 22 }, { ID::compAttack, 10 }, { ID::compRelease, 180 },
            { ID::distEnabled, 1 }, { ID::distDrive, 15 }, { ID::distMode, 0 } } },
        { "Parallel Smash", "Drum Bus",
          { { ID::compEnabled, 1 }, { ID::compAmount, 70 }, { ID::compAttack, 0.5f }, { ID::compRelease, 60 },
            { ID::compTransients, 15 }, { ID::distEnabled, 1 }, { ID::distDrive, 30 }, { ID::distMode, 2 },
            { ID::masterDryWet, 55 } } },
        { "Vinyl Drums", "Drum Bus",
          { { ID::distEnabled, 1 }, { ID::distDrive, 30 }, { ID::distMode, 1 }, { ID::tapeEnabled, 1 },
            { ID::tapeSat, 30 }, { ID::tapeWow, 20 }, { ID::tapeWear, 30 }, { ID::resEnabled, 1 },
            { ID::resSampleRate, 18000 }, { ID::resBitDepth, 12 }, { ID::resMix, 35 } } },
        { "Punch & Air", "Drum Bus",
          { { ID::compEnabled, 1 }, { ID::compAmount, 35 }, { ID::compTransients, 20 }, { ID::boomEnabled, 1 },
            { ID::compBoomAmount, 25 }, { ID::compBoomFreq, 90 }, { ID::compBoomDecay, 45 } } },

        // Mix Bus & Master
        { "Subtle Master", "Mix Bus & Master",
          { { ID::compEnabled, 1 }, { ID::compAmount, 20 }, { ID::compTransients, 10 }, { ID::distEnabled, 1 },
            { ID::distDrive, 12 }, { ID::distMode, 0 }, { ID::tapeEnabled, 1 }, { ID::tapeSat, 27.2f } } },
        { "Master Glue", "Mix Bus & Master",
          { { ID::compEnabled, 1 }, { ID::compAmount, 18 }, { ID::compRelease, 250 }, { ID::distEnabled, 1 },
            { ID::distDrive, 10 }, { ID::distMode, 0 }, { ID::stereoWidth, 105 } } },
        { "Analog Polish", "Mix Bus & Master",
          { { ID::compEnabled, 1 }, { ID::compAmount, 15 }, { ID::distEnabled, 1 }, { ID::distDrive, 15 },
            { ID::distMode, 1 }, { ID::tapeEnabled, 1 }, { ID::tapeSat, 12 } } },
        { "Tape Master", "Mix Bus & Master",
          { { ID::compEnabled, 1 }, { ID::compAmount, 15 }, { ID::tapeEnabled, 1 }, { ID::tapeSat, 20 },
            { ID::tapeWow, 8 } } },
        { "Loud & Proud", "Mix Bus & Master",
          { { ID::compEnabled, 1 }, { ID::compAmount, 40 }, { ID::distEnabled, 1 }, { ID::distDrive, 25 },
            { ID::distMode, 3 }, { ID::outputGain, 2 } } },
        { "Wide & Warm", "Mix Bus & Master",
          { { ID::distEnabled, 1 }, { ID::distDrive, 12 }, { ID::distMode, 0 }, { ID::tapeEnabled, 1 },
            { ID::tapeSat, 15 }, { ID::stereoWidth, 135 } } },

        // Lo-Fi & Vintage
        { "Lo-Fi Cassette", "Lo-Fi & Vintage",
          { { ID::compEnabled, 1 }, { ID::compAmount, 25 }, { ID::distEnabled, 1 }, { ID::distDrive, 15 },
            { ID::distMode, 0 }, { ID::tapeEnabled, 1 }, { ID::tapeSat, 50 }, { ID::tapeWow, 25 },
            { ID::tapeFlutter, 15 }, { ID::tapeWear, 20 }, { ID::tapeFlux, 30 }, { ID::resEnabled, 1 },
            { ID::resSampleRate, 22000 }, { ID::resBitDepth, 12 }, { ID::resMix, 45 }, { ID::eqLpfFreq, 8000 },
            { ID::eqHighMode, 1 } } },
        { "Cassette Demo", "Lo-Fi & Vintage",
          { { ID::tapeEnabled, 1 }, { ID::tapeSat, 45 }, { ID::tapeWow, 40 }, { ID::tapeFlutter, 40 },
            { ID::tapeWear, 50 } } },
        { "VHS Tape", "Lo-Fi & Vintage",
          { { ID::tapeEnabled, 1 }, { ID::tapeWear, 60 }, { ID::tapeFlux, 40 }, { ID::resEnabled, 1 },
            { ID::resSampleRate, 16000 }, { ID::resBitDepth, 10 }, { ID::resMix, 45 }, { ID::eqLpfFreq, 8000 },
            { ID::eqHighMode, 0 } } },
        { "Old Vinyl", "Lo-Fi & Vintage",
          { { ID::distEnabled, 1 }, { ID::distDrive, 15 }, { ID::distMode, 1 }, { ID::tapeEnabled, 1 },
            { ID::tapeWow, 30 }, { ID::tapeWear, 40 }, { ID::resEnabled, 1 }, { ID::resSampleRate, 20000 },
            { ID::resBitDepth, 12 }, { ID::resMix, 30 }, { ID::eqHpfFreq, 50 }, { ID::eqLowMode, 0 } } },
        { "8-Bit Crush", "Lo-Fi & Vintage",
          { { ID::distEnabled, 1 }, { ID::distDrive, 30 }, { ID::distMode, 2 }, { ID::resEnabled, 1 },
            { ID::resSampleRate, 12000 }, { ID::resBitDepth, 8 }, { ID::resMix, 80 } } },
        { "Dusty Sampler", "Lo-Fi & Vintage",
          { { ID::tapeEnabled, 1 }, { ID::tapeSat, 25 }, { ID::resEnabled, 1 }, { ID::resSampleRate, 22000 },
            { ID::resBitDepth, 12 }, { ID::resMix, 50 }, { ID::eqLpfFreq, 9000 }, { ID::eqHighMode, 0 } } },
        { "Broken Tape", "Lo-Fi & Vintage",
          { { ID::tapeEnabled, 1 }, { ID::tapeWow, 50 }, { ID::tapeFlutter, 50 }, { ID::tapeWear, 60 },
            { ID::tapeFlux, 70 } } },

        // Saturation & Drive
        { "Soft Warmth", "Saturation & Drive",
          { { ID::distEnabled, 1 }, { ID::distDrive, 25 }, { ID::distMode, 0 } } },
        { "Tube Drive", "Saturation & Drive",
          { { ID::compEnabled, 1 }, { ID::compAmount, 20 }, { ID::distEnabled, 1 }, { ID::distDrive, 45 },
            { ID::distMode, 1 } } },
        { "Thick & Fat", "Saturation & Drive",
          { { ID::compEnabled, 1 }, { ID::compAmount, 25 }, { ID::distEnabled, 1 }, { ID::distDrive, 55 },
            { ID::distMode, 3 }, { ID::distCrunch, 20 } } },
        { "Hard Clip", "Saturation & Drive",
          { { ID::distEnabled, 1 }, { ID::distDrive, 75 }, { ID::distMode, 2 }, { ID::distCrunch, 50 },
            { ID::distDamp, 12000 } } },
        { "Crunch Box", "Saturation & Drive",
          { { ID::distEnabled, 1 }, { ID::distDrive, 30 }, { ID::distMode, 1 }, { ID::distCrunch, 60 },
            { ID::distDamp, 9000 } } },
        { "Tape Saturation", "Saturation & Drive",
          { { ID::tapeEnabled, 1 }, { ID::tapeSat, 55 }, { ID::tapeWow, 8 } } },

        // 808 & Bass
        { "808 Punch", "808 & Bass",
          { { ID::compEnabled, 1 }, { ID::compAmount, 35 }, { ID::compTransients, 20 }, { ID::distEnabled, 1 },
            { ID::distDrive, 20 }, { ID::distMode, 0 }, { ID::boomEnabled, 1 }, { ID::compBoomAmount, 75 },
            { ID::compBoomFreq, 45 }, { ID::compBoomDecay, 70 } } },
        { "808 Saturation", "808 & Bass",
          { { ID::compEnabled, 1 }, { ID::compAmount, 25 }, { ID::distEnabled, 1 }, { ID::distDrive, 45 },
            { ID::distMode, 3 }, { ID::distDamp, 16000 } } },
        { "Sub Warmth", "808 & Bass",
          { { ID::compEnabled, 1 }, { ID::compAmount, 18 }, { ID::distEnabled, 1 }, { ID::distDrive, 20 },
            { ID::distMode, 0 }, { ID::boomEnabled, 1 }, { ID::compBoomAmount, 30 }, { ID::compBoomFreq, 55 },
            { ID::compBoomDecay, 40 } } },
        { "Bass Growl", "808 & Bass",
          { { ID::compEnabled, 1 }, { ID::compAmount, 30 }, { ID::distEnabled, 1 }, { ID::distDrive, 55 },
            { ID::distMode, 2 }, { ID::distCrunch, 40 }, { ID::distDamp, 12000 } } },
        { "Tight Low End", "808 & Bass",
          { { ID::compEnabled, 1 }, { ID::compAmount, 40 }, { ID::compAttack, 2 }, { ID::compRelease, 60 },
            { ID::compTransients, -25 }, { ID::eqHpfFreq, 35 }, { ID::eqLowMode, 0 } } },
        { "DI Bass Warmth", "808 & Bass",
          { { ID::distEnabled, 1 }, { ID::distDrive, 30 }, { ID::distMode, 1 }, { ID::tapeEnabled, 1 },
            { ID::tapeSat, 25 } } },

        // Keys & Synths
        { "Lo-Fi Keys", "Keys & Synths",
          { { ID::tapeEnabled, 1 }, { ID::tapeSat, 30 }, { ID::tapeWow, 30 }, { ID::tapeFlutter, 20 },
            { ID::resEnabled, 1 }, { ID::resSampleRate, 16000 }, { ID::resBitDepth, 11 }, { ID::resMix, 45 },
            { ID::eqLpfFreq, 9000 }, { ID::eqHighMode, 1 } } },
        { "Warm Rhodes", "Keys & Synths",
          { { ID::compEnabled, 1 }, { ID::compAmount, 20 }, { ID::compRelease, 200 }, { ID::distEnabled, 1 },
            { ID::distDrive, 25 }, { ID::distMode, 1 }, { ID::tapeEnabled, 1 }, { ID::tapeSat, 25 } } },
        { "Dusty Pad", "Keys & Synths",
          { { ID::tapeEnabled, 1 }, { ID::tapeWow, 25 }, { ID::tapeWear, 45 }, { ID::tapeFlux, 20 },
            { ID::eqLpfFreq, 8000 }, { ID::eqHighMode, 0 } } },
        { "Vintage Synth", "Keys & Synths",
          { { ID::distEnabled, 1 }, { ID::distDrive, 40 }, { ID::distMode, 3 }, { ID::distCrunch, 25 },
            { ID::resEnabled, 1 }, { ID::resSampleRate, 20000 }, { ID::resBitDepth, 12 }, { ID::resMix, 30 } } },
        { "Pluck Glue", "Keys & Synths",
          { { ID::compEnabled, 1 }, { ID::compAmount, 30 }, { ID::compTransients, 15 }, { ID::distEnabled, 1 },
            { ID::distDrive, 15 }, { ID::distMode, 0 } } },
        { "Bright Synth Polish", "Keys & Synths",
          { { ID::distEnabled, 1 }, { ID::distDrive, 12 }, { ID::distMode, 0 }, { ID::tapeEnabled, 1 },
            { ID::tapeSat, 12 }, { ID::stereoWidth, 120 } } },

        // Guitar & Vocals
        { "Guitar Warmth", "Guitar & Vocals",
          { { ID::compEnabled, 1 }, { ID::compAmount, 20 }, { ID::distEnabled, 1 }, { ID::distDrive, 30 },
            { ID::distMode, 1 }, { ID::tapeEnabled, 1 }, { ID::tapeSat, 20 } } },
        { "Guitar Crunch", "Guitar & Vocals",
          { { ID::compEnabled, 1 }, { ID::compAmount, 30 }, { ID::distEnabled, 1 }, { ID::distDrive, 60 },
            { ID::distMode, 2 }, { ID::distCrunch, 45 }, { ID::distDamp, 10000 } } },
        { "Acoustic Sparkle", "Guitar & Vocals",
          { { ID::compEnabled, 1 }, { ID::compAmount, 25 }, { ID::compRelease, 200 }, { ID::distEnabled, 1 },
            { ID::distDrive, 12 }, { ID::distMode, 0 }, { ID::stereoWidth, 115 } } },
        { "Vocal Glue", "Guitar & Vocals",
          { { ID::compEnabled, 1 }, { ID::compAmount, 28 }, { ID::compAttack, 3 }, { ID::compRelease, 100 },
            { ID::distEnabled, 1 }, { ID::distDrive, 12 }, { ID::distMode, 0 }, { ID::eqHpfFreq, 120 },
            { ID::eqLowMode, 1 } } },
        { "Vocal Saturation", "Guitar & Vocals",
          { { ID::compEnabled, 1 }, { ID::compAmount, 25 }, { ID::distEnabled, 1 }, { ID::distDrive, 30 },
            { ID::distMode, 3 }, { ID::tapeEnabled, 1 }, { ID::tapeSat, 22 } } },
        { "Lo-Fi Vocal", "Guitar & Vocals",
          { { ID::tapeEnabled, 1 }, { ID::tapeSat, 35 }, { ID::tapeWow, 25 }, { ID::tapeWear, 30 },
            { ID::resEnabled, 1 }, { ID::resSampleRate, 14000 }, { ID::resBitDepth, 10 }, { ID::resMix, 50 },
            { ID::eqLpfFreq, 7000 }, { ID::eqHighMode, 0 } } },
        { "Radio Voice", "Guitar & Vocals",
          { { ID::compEnabled, 1 }, { ID::compAmount, 45 }, { ID::distEnabled, 1 }, { ID::distDrive, 35 },
            { ID::distMode, 2 }, { ID::eqHpfFreq, 400 }, { ID::eqLowMode, 0 }, { ID::eqLpfFreq, 4000 },
            { ID::eqHighMode, 0 } } },

        // Creative FX
        { "Telephone", "Creative FX",
          { { ID::compEnabled, 1 }, { ID::compAmount, 50 }, { ID::distEnabled, 1 }, { ID::distDrive, 40 },
            { ID::distMode, 2 }, { ID::eqHpfFreq, 500 }, { ID::eqLowMode, 0 }, { ID::eqLpfFreq, 3000 },
            { ID::eqHighMode, 0 } } },
        { "Underwater", "Creative FX",
          { { ID::tapeEnabled, 1 }, { ID::tapeWow, 50 }, { ID::tapeFlutter, 40 }, { ID::eqLpfFreq, 1500 },
            { ID::eqHighMode, 0 } } },
        { "Crushed & Filtered", "Creative FX",
          { { ID::resEnabled, 1 }, { ID::resSampleRate, 8000 }, { ID::resBitDepth, 6 }, { ID::resMix, 90 },
            { ID::eqLpfFreq, 5000 }, { ID::eqHighMode, 0 } } },
        { "Warble Machine", "Creative FX",
          { { ID::tapeEnabled, 1 }, { ID::tapeWow, 70 }, { ID::tapeFlutter, 60 }, { ID::tapeFlux, 50 } } },
        { "Destroyed", "Creative FX",
          { { ID::distEnabled, 1 }, { ID::distDrive, 90 }, { ID::distMode, 2 }, { ID::distCrunch, 80 },
            { ID::resEnabled, 1 }, { ID::resSampleRate, 6000 }, { ID::resBitDepth, 5 }, { ID::resMix, 80 } } },

        // Every parameter at its default.
        { "Init", "", {} },
    };
    // clang-format on
    return rows;
}
} // namespace

// Builds one preset's state as XML text: a root element named stateType that holds one
// parameterElement child per pair, in the pairs' order. Each child carries the pair's name in an
// id attribute and its number in a value attribute. Pairs are written exactly as given, so a
// repeated id gives two children and an empty list gives a root element alone. For example, Soft
// Warmth's pairs give three children: distEnabled 1, distDrive 25 and distMode 0.
juce::String makeFactoryPresetXml (const std::vector<std::pair<juce::String, float>>& values)
{
    // The root is a local object that owns every child created below, so the whole tree is freed
    // on return, once it has been serialised.
    juce::XmlElement root (stateType);
    for (const auto& [id, value] : values)
    {
        // Each new child is appended after the earlier ones, which is what keeps the children in
        // the pairs' order.
        auto* param = root.createNewChildElement (parameterElement);
        param->setAttribute ("id", id);
        // The float is widened to double before it is formatted, so a value such as 12.34f is
        // written from the double equal to that float, which is not exactly 12.34.
        param->setAttribute ("value", (double) value);
    }
    // Serialises the whole tree with the framework's default text format options.
    return root.toString();
}

// Builds every factory preset afresh on each call: one per table row, in table order, ending with
// Init. Every call re-serialises all rows, so a caller that needs the list repeatedly pays that
// cost each time.
std::vector<FactoryPreset> getFactoryPresets()
{
    // Both calls to table() below return the same static vector, so the size used for reserving
    // matches the number of rows the loop visits.
    std::vector<FactoryPreset> presets;
    // Reserved to the row count up front, so push_back never reallocates inside the loop.
    presets.reserve (table().size());
    for (const auto& row : table())
    {
        // The pairs own juce::String copies of the ids, which is the form makeFactoryPresetXml
        // takes. The float values are copied unchanged.
        std::vector<std::pair<juce::String, float>> values;
        values.reserve (row.settings.size());
        for (const auto& setting : row.settings)
            values.emplace_back (setting.id, setting.value);
        // The braces build a FactoryPreset from the row's name, the XML text and the row's
        // category, in that order. Swapping the order here would put the text in the wrong field.
        presets.push_back ({ row.name, makeFactoryPresetXml (values), row.category });
    }
    // Returned by value. The shared table is only read here, so later calls see it unchanged.
    return presets;
}
} // namespace Lanternmoth

#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace Lanternmoth
{
// One built-in preset: its name, its preset text and its category (empty for
// "Init").
struct FactoryPreset
{
    juce::String name;
    juce::String xml;
    juce::String category;
};

// The 51 built-in presets in table order, "Init" last.
std::vector<FactoryPreset> getFactoryPresets();

// A row's preset text: one "PARAM" per (parameter ID, value) pair, in order,
// each value written as the framework serialises a double.
juce::String makeFactoryPresetXml (const std::vector<std::pair<juce::String, float>>& values);
} // namespace Lanternmoth

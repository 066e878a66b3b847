#pragma once

// The editor's help texts: the one-line description of each control shown in
// the hover bar, and the value read-out formatters of the knobs and the EQ
// thumbs.

#include <juce_core/juce_core.h>

#include <functional>
#include <unordered_map>

namespace Lanternmoth
{
class HoverText
{
public:
    static constexpr const char* initialText = "Hover any control to see what it does";

    using Descriptions = std::unordered_map<juce::String, juce::String>;
    using Formatter = std::function<juce::String (float)>;
    using Formatters = std::unordered_map<juce::String, Formatter>;

    // Hover key (a control's name) -> description.
    static Descriptions makeDescriptions();

    // Parameter ID -> read-out text of a plain value.
    static Formatters makeValueFormatters();

    // Fixed point with one digit after the point, the magnitude rounded half
    // away from zero (-3.25 gives "-3.3"); a negative value keeps its sign.
    static juce::String oneDecimal (double value);

    // To the nearest integer, ties to even.
    static juce::String nearestInteger (double value);
};
} // namespace Lanternmoth

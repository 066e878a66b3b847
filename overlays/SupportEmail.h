#pragma once

// The support e-mail: a "mailto:" link to the support address with a subject
// naming the version and a body that asks for a description and carries the
// facts support needs first. The plug-in sends nothing itself: the user's
// mail program gets the link.

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
class SupportEmail
{
public:
    struct Facts
    {
        juce::String version; // "1.1.4"
        int wrapperType = 0;  // juce::AudioProcessor::WrapperType
        juce::String host;    // the host's description
        juce::String system;  // the operating system's name
    };

    // The facts of the running plug-in for a wrapper type.
    static Facts describeRunningPlugin (int wrapperType);

    // "Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity",
    // "LV2" for 0 to 8; empty for anything else.
    static juce::String describeWrapperType (int wrapperType);

    // The body lines joined with "\n", no break after the last.
    static juce::String makeBody (const Facts& facts);
    static juce::String makeSubject (const juce::String& version);

    // "mailto:" + address + "?subject=" + escaped subject + "&body=" + escaped
    // body; every byte other than letters, digits and "_-.~()" is escaped.
    static juce::String makeLink (const juce::String& supportAddress, const Facts& facts);
};
} // namespace Lanternmoth

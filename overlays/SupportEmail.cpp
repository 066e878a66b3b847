/*
 * Builds a support mailto link. describeRunningPlugin gathers the version, wrapper type, host
 * description and operating system name into Facts. makeBody sets them under a prompt for the
 * user's own description, and makeLink joins the address with the URL-escaped subject and body.
 * The functions are static and share no state, so they can be called in any order.
 */
#include "overlays/SupportEmail.h"

#include "services/Versions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Lanternmoth
{
SupportEmail::Facts SupportEmail::describeRunningPlugin (int wrapperType)
{
    Facts facts;
    facts.version = getPluginVersion();
    facts.wrapperType = wrapperType;
    facts.host = juce::PluginHostType().getHostDescription();
    facts.system = juce::SystemStats::getOperatingSystemName();
    return facts;
}

juce::String SupportEmail::describeWrapperType (int wrapperType)
{
    // The index is the wrapper type's integer value, so the order follows
    // juce::AudioProcessor::WrapperType from 0 to 8. Any other value gives an empty string, and
    // the body's Format line then ends after its label.
    const char* const names[] { "Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2" };
    if (wrapperType < 0 || wrapperType >= (int) std::size (names))
        return {};
    return names[wrapperType];
}

juce::String SupportEmail::makeBody (const Facts& facts)
{
    juce::StringArray lines;
    lines.add ("Describe the problem here:");
    lines.add ({});
    lines.add ({});
    lines.add ("--- please keep the lines below, they save a round trip ---");
    lines.add ("Version:   " + facts.version);
    lines.add ("Format:    " + describeWrapperType (facts.wrapperType));
    lines.add ("Host:      " + facts.host);
    lines.add ("System:    " + facts.system);
    return lines.joinIntoString ("\n");
}

juce::String SupportEmail::makeSubject (const juce::String& version) { return "Lanternmoth support (" + version + ")"; }

juce::String SupportEmail::makeLink (const juce::String& supportAddress, const Facts& facts)
{
    return "mailto:" + supportAddress + "?subject=" + juce::URL::addEscapeChars (makeSubject (facts.version), true)
           + "&body=" + juce::URL::addEscapeChars (makeBody (facts), true);
}
} // namespace Lanternmoth

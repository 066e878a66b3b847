/*
 * Wraps the framework's VST3 format. scan() asks the format for the bundle's plug-in types and
 * keeps the first description, and createInstance() builds from that description, so scan must
 * succeed before an instance can be made.
 */
#include "tools/host/BundleHost.h"

namespace Lanternmoth::Host
{
BundleHost::BundleHost() = default;

bool BundleHost::scan (const juce::File& bundle, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no bundle at " + bundle.getFullPathName();
        return false;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    // When the bundle offers several types, only the first is kept.
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = "the bundle's factory offers no audio plug-in: " + bundle.getFullPathName();
        return false;
    }
    description = *found.getFirst();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> BundleHost::createInstance (double sampleRate, int blockSize,
                                                                       juce::String& error)
{
    return format.createInstanceFromDescription (description, sampleRate, blockSize, error);
}

void BundleHost::pumpMessages (int milliseconds)
{
    // Runs the message loop on the calling thread for the given milliseconds.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::File BundleHost::defaultBundle()
{
    // The path sits under the user's home, whether or not a bundle exists there; scan reports when
    // it does not.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Lanternmoth.vst3");
}
} // namespace Lanternmoth::Host

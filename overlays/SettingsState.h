#pragma once

// What the settings window shows (built by the editor at each refresh) and
// the links it offers (stored with its art). An empty link is a feature that
// is switched off.

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
struct SettingsState
{
    juce::String installedVersion;
    int guiScalePercent = 100; // 75, 100, 125, 150 or 200
    juce::String updateStatus;
    juce::String updateUrl;  // the trusted download link of an available update
    bool knownIssue = false; // the installed version is older than the oldest supported one
    juce::String creditName { "Oakhollow" };
    bool crashReportsOn = true; // the consent is not "never"
};

struct SettingsLinks
{
    juce::String supportAddress; // an e-mail address without a scheme
    juce::String manualUrl;
    juce::String websiteUrl;
    juce::String betaTestersUrl;

    // The build's settings (support address, manual, web site); no
    // beta-testers link.
    static SettingsLinks fromBuildSettings()
    {
        return { LANTERNMOTH_SUPPORT_ADDRESS, LANTERNMOTH_MANUAL_URL, LANTERNMOTH_WEBSITE_URL, {} };
    }
};
} // namespace Lanternmoth

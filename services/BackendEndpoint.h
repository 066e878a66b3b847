#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
// What the backend is told about the plug-in, fixed by the backend contract.
constexpr const char* backendProductId = "lanternmoth";
constexpr const char* backendPlatformName = "linux"; // the system the plug-in was built for

// Where the maker's backend lives and the key it wants. The product takes
// both from the build settings; tests name a local server.
//
// Guarantees: the address keeps no trailing "/". A request is only ever made
// with a usable endpoint: an "https://" address (plain "http://" only for a
// loopback host: 127.0.0.1, [::1] or localhost) and a non-empty key without
// CR or LF. The key is only ever put into the request's "apikey" header.
class BackendEndpoint
{
public:
    BackendEndpoint() = default;
    BackendEndpoint (juce::String address, juce::String key);

    // LANTERNMOTH_BACKEND_URL and LANTERNMOTH_BACKEND_KEY (both empty unless
    // the build sets them).
    static BackendEndpoint fromBuildSettings();

    const juce::String& getBaseUrl() const noexcept { return baseUrl; }
    const juce::String& getApiKey() const noexcept { return apiKey; }

    bool isUsable() const { return isAcceptableAddress (baseUrl) && isAcceptableKey (apiKey); }

    static bool isAcceptableAddress (const juce::String& address);
    static bool isAcceptableKey (const juce::String& key);

private:
    juce::String baseUrl, apiKey;
};
} // namespace Lanternmoth

/*
 * Holds and checks the backend address and key. The constructor strips trailing slashes. isUsable
 * accepts an address with no blank, control or backslash characters, an http or https scheme, and
 * a non-empty host with no user part and an optional numeric port; plain http is accepted only for
 * a loopback host.
 */
#include "services/BackendEndpoint.h"

#ifndef LANTERNMOTH_BACKEND_URL
#define LANTERNMOTH_BACKEND_URL ""
#endif
#ifndef LANTERNMOTH_BACKEND_KEY
#define LANTERNMOTH_BACKEND_KEY ""
#endif

namespace Lanternmoth
{
namespace
{
bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host == "[::1]" || host.equalsIgnoreCase ("localhost");
}

// "host" or "host:port" with a port of digits only.
juce::String hostWithoutPort (const juce::String& authority)
{
    // Bracketed IPv6 keeps its brackets: "[::1]:8080" gives "[::1]", while "[::1]x" or "[::1]:"
    // gives empty.
    if (authority.startsWithChar ('['))
    {
        const int close = authority.indexOfChar (']');
        if (close < 0)
            return {};
        const auto rest = authority.substring (close + 1);
        const bool plainPort = rest.startsWithChar (':') && rest.length() > 1
                               && rest.substring (1).containsOnly ("0123456789");
        if (rest.isNotEmpty() && ! plainPort)
            return {};
        return authority.substring (0, close + 1);
    }

    const int colon = authority.indexOfChar (':');
    if (colon < 0)
        return authority;
    // Everything after the first colon must be digits: "example.com:443" gives "example.com", but
    // "a:b:c" or "host:" gives empty, which the caller rejects.
    const auto port = authority.substring (colon + 1);
    if (port.isEmpty() || ! port.containsOnly ("0123456789"))
        return {};
    return authority.substring (0, colon);
}
} // namespace

BackendEndpoint::BackendEndpoint (juce::String address, juce::String key)
    : baseUrl (std::move (address))
    , apiKey (std::move (key))
{
    while (baseUrl.endsWithChar ('/'))
        baseUrl = baseUrl.dropLastCharacters (1);
}

BackendEndpoint BackendEndpoint::fromBuildSettings() { return { LANTERNMOTH_BACKEND_URL, LANTERNMOTH_BACKEND_KEY }; }

bool BackendEndpoint::isAcceptableAddress (const juce::String& address)
{
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || *p == 0x7f || *p == '\\')
            return false;

    const bool secure = address.startsWithIgnoreCase ("https://");
    if (! secure && ! address.startsWithIgnoreCase ("http://"))
        return false;

    const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
    const int end = rest.indexOfAnyOf ("/?#");
    const auto authority = end < 0 ? rest : rest.substring (0, end);
    if (authority.isEmpty() || authority.containsChar ('@'))
        return false;

    const auto host = hostWithoutPort (authority);
    if (host.isEmpty())
        return false;

    // Plain HTTP never leaves the machine.
    return secure || isLoopbackHost (host);
}

bool BackendEndpoint::isAcceptableKey (const juce::String& key)
{
    // The key is appended to header text joined with CR LF, so a CR or LF in it would start
    // another header line.
    return key.isNotEmpty() && ! key.containsAnyOf ("\r\n");
}
} // namespace Lanternmoth

#include "services/UpdateLinks.h"

#ifndef LANTERNMOTH_TRUSTED_DOWNLOAD_DOMAIN
#define LANTERNMOTH_TRUSTED_DOWNLOAD_DOMAIN ""
#endif

namespace Lanternmoth
{
namespace
{
bool isHostCharacter (juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Letters, digits, "-" and "." only, and no label left empty.
bool isPlainHostName (const juce::String& host)
{
    if (host.isEmpty() || host.startsWithChar ('.') || host.endsWithChar ('.') || host.contains (".."))
        return false;
    for (auto p = host.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isHostCharacter (*p))
            return false;
    return true;
}
} // namespace

juce::String getTrustedDownloadDomain() { return juce::String (LANTERNMOTH_TRUSTED_DOWNLOAD_DOMAIN).toLowerCase(); }

bool isTrustedUpdateLink (const juce::String& link) { return isTrustedUpdateLink (link, getTrustedDownloadDomain()); }

bool isTrustedUpdateLink (const juce::String& link, const juce::String& trustedDomain)
{
    const auto domain = trustedDomain.toLowerCase();
    if (! isPlainHostName (domain))
        return false;

    if (link.length() > maxUpdateLinkLength || ! link.startsWithIgnoreCase ("https://"))
        return false;

    for (auto p = link.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 33 || *p > 126 || *p == '\\')
            return false;

    const auto rest = link.substring (8);
    const int end = rest.indexOfAnyOf ("/?#");
    const auto host = (end < 0 ? rest : rest.substring (0, end)).toLowerCase();

    // Excludes user information, an explicit port and address literals; the
    // character rule below then refuses anything else that is not a name.
    if (host.containsAnyOf ("@:[]") || ! isPlainHostName (host))
        return false;

    return host == domain || host.endsWith ("." + domain);
}
} // namespace Lanternmoth

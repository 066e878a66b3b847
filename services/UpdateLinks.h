#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
// The maker's web domain (LANTERNMOTH_TRUSTED_DOWNLOAD_DOMAIN), lower case.
juce::String getTrustedDownloadDomain();

// The longest download link the plug-in keeps.
constexpr int maxUpdateLinkLength = 2048;

// Whether a download link from the backend may be kept and opened: at most
// 2048 characters of printable ASCII without blanks or "\", beginning with
// "https://" in any case, whose host (up to the first "/", "?" or "#") has no
// user information, port or address literal, is made of letters, digits, "-"
// and "." with no empty label, and is the trusted domain or one of its
// sub-domains. Any text is safe to pass.
bool isTrustedUpdateLink (const juce::String& link);
bool isTrustedUpdateLink (const juce::String& link, const juce::String& trustedDomain);
} // namespace Lanternmoth

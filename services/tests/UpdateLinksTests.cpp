/*
 * Checks isTrustedUpdateLink, which decides whether an update download link may be followed. The
 * cases expect a link to pass only when it uses https and its host is the trusted domain or a
 * subdomain of it, in any letter case. The link must also have no user part, port or address
 * literal, be at most 2048 characters long, and contain no blanks, control characters or non-ASCII
 * text. The one-argument form checks against getTrustedDownloadDomain, while the two-argument form
 * takes the domain explicitly. Further cases expect an empty or malformed domain to trust nothing
 * and very long input to be refused.
 */
#include "services/UpdateLinks.h"

#include <gtest/gtest.h>

using namespace Lanternmoth;

namespace
{
// One table row: a link and whether it should be accepted against the fixed domain.
struct LinkCase
{
    juce::String link;
    bool trusted;
};

// Passed explicitly to the two-argument form, so the table's results do not depend on the
// configured domain.
const juce::String domain = "greyfernhall.com";
} // namespace

TEST (UpdateLinks, TheProductTrustsItsConfiguredDomain)
{
    EXPECT_EQ (getTrustedDownloadDomain(), "greyfernhall.com");
    EXPECT_TRUE (isTrustedUpdateLink ("https://greyfernhall.com/lanternmoth/download"));
    EXPECT_FALSE (isTrustedUpdateLink ("https://example.com/lanternmoth/download"));
}

TEST (UpdateLinks, OnlyHttpsLinksOnTheTrustedDomainOrItsSubDomainsPass)
{
    // The prefix is 25 characters (8 for the scheme, 16 for the host, 1 for the slash), so 2048 -
    // 25 = 2023 letters make exactly 2048; the row with one more letter is refused, which puts the
    // limit at 2048 inclusive.
    const auto longPath = "https://greyfernhall.com/" + juce::String::repeatedString ("a", 2048 - 25);
    ASSERT_EQ (longPath.length(), 2048);

    // The true rows cover a bare host, query-only and fragment-only links, subdomains and mixed
    // case; each false row breaks one rule, so a failing row points at the rule that was not kept.
    const LinkCase cases[] = {
        { "https://greyfernhall.com", true },
        { "https://greyfernhall.com/", true },
        { "https://greyfernhall.com/download?v=1.2#notes", true },
        { "https://downloads.greyfernhall.com/lanternmoth.zip", true },
        { "https://a.b-c.greyfernhall.com/x", true },
        { "HTTPS://GreyFernHall.COM/Download", true },
        { "https://greyfernhall.com?x", true },
        { "https://greyfernhall.com#x", true },
        { longPath, true },
        { longPath + "a", false }, // 2049 characters
        // Scheme.
        { "http://greyfernhall.com/", false },
        { "ftp://greyfernhall.com/", false },
        { "//greyfernhall.com/", false },
        { "javascript:alert(1)//https://greyfernhall.com", false },
        { " https://greyfernhall.com/", false },
        // Look-alike hosts.
        { "https://greyfernhall.com.evil.example/", false },
        { "https://evilgreyfernhall.com/", false },
        { "https://greyfernhall.co/", false },
        { "https://greyfernhall.comm/", false },
        { "https://xn--greyfernhal-7ib.com/", false },
        { "https://greyfernhall.com./", false },
        { "https://.greyfernhall.com/", false },
        { "https://a..greyfernhall.com/", false },
        { "https:///greyfernhall.com/", false },
        { "https://greyfernhall.com%2eevil.example/", false },
        { "https://grey_fernhall.com/", false },
        // User information, ports, address literals.
        { "https://user@greyfernhall.com/", false },
        { "https://greyfernhall.com@evil.example/", false },
        { "https://greyfernhall.com:443/", false },
        { "https://greyfernhall.com:8443/", false },
        { "https://[::1]/", false },
        { "https://127.0.0.1/greyfernhall.com", false },
        { "https://93.184.216.34/", false },
        // "#" and "?" tricks: the host ends at the first of them.
        { "https://evil.example#.greyfernhall.com", false },
        { "https://evil.example?.greyfernhall.com", false },
        { "https://evil.example/.greyfernhall.com", false },
        { "https://evil.example\\.greyfernhall.com", false },
        { "https://greyfernhall.com\\@evil.example/", false },
        // Characters.
        { "https://greyfernhall.com/a b", false },
        { "https://greyfernhall.com/\n", false },
        { "https://greyfernhall.com/\t", false },
        { "https://greyfernhall.com/\x7f", false },
        { juce::String::fromUTF8 ("https://greyfernhall.com/\xc3\xa9"), false },
        { juce::String::fromUTF8 ("https://gr\xd0\xb5yfernhall.com/"), false }, // Cyrillic "e"
        { "", false },
    };

    // The link is streamed into the failure message so a failing row can be told apart from the
    // others.
    for (const auto& c : cases)
        EXPECT_EQ (isTrustedUpdateLink (c.link, domain), c.trusted) << c.link;
}

TEST (UpdateLinks, AnEmptyOrMalformedTrustedDomainTrustsNothing)
{
    // An empty domain trusts nothing, even for a link that passes against the configured domain; a
    // domain with a leading or trailing dot is refused the same way, while letter case in the
    // domain is ignored.
    EXPECT_FALSE (isTrustedUpdateLink ("https://greyfernhall.com/", ""));
    EXPECT_FALSE (isTrustedUpdateLink ("https://com/", ".com"));
    EXPECT_FALSE (isTrustedUpdateLink ("https://x.com/", "com."));
    EXPECT_TRUE (isTrustedUpdateLink ("https://greyfernhall.com/", "GreyFernHall.com"));
}

TEST (UpdateLinks, HugeHostileLinksAreRefusedQuickly)
{
    // Both inputs are far over the 2048-character limit: 100000 control bytes after a valid
    // prefix, and below, 50000 two-character labels in front of the domain.
    const auto huge = "https://greyfernhall.com/" + juce::String::repeatedString ("\x01", 100000);
    EXPECT_FALSE (isTrustedUpdateLink (huge, domain));
    EXPECT_FALSE (
        isTrustedUpdateLink ("https://" + juce::String::repeatedString ("a.", 50000) + "greyfernhall.com", domain));
}

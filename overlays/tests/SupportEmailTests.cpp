/*
 * Checks how support mail is built from a set of facts: the plain-text body, the subject, and a
 * mailto link that joins them with every byte outside a small kept set percent-escaped.
 * escapeModel is a separate escaping routine that the link is compared against, and wrapper-type
 * numbers are checked against their names.
 */
#include "overlays/SupportEmail.h"
#include "overlays/tests/SettingsTestHost.h"

#include <gtest/gtest.h>

namespace
{
using Lanternmoth::SupportEmail;

// Percent-escaping of every UTF-8 byte but letters, digits and "_-.~()".
juce::String escapeModel (const juce::String& text)
{
    juce::String out;
    const char* hex = "0123456789ABCDEF";
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        // Works on the UTF-8 bytes, not on characters, so a two-byte letter such as ü yields two
        // escapes, %C3 then %BC, as the Host check below expects.
        const auto byte = (unsigned char) *p;
        const bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
                          || juce::String ("_-.~()").containsChar ((juce::juce_wchar) byte);
        if (keep)
            out << (char) byte;
        else
            out << '%' << hex[byte >> 4] << hex[byte & 15];
    }
    return out;
}
} // namespace

TEST (SupportEmail, TheLinkCarriesTheSubjectAndTheFactsEscapedByteByByte)
{
    SupportEmail::Facts facts;
    facts.version = "1.1.4";
    facts.wrapperType = 2;
    facts.host = juce::String::fromUTF8 ("Stüdio & Co: \"Live\"");
    facts.system = "Linux";

    // Each label is padded to eleven columns, and the body ends on the System line with no
    // newline, which is why the link must not end in "%0A".
    const juce::String body ("Describe the problem here:\n\n\n"
                             "--- please keep the lines below, they save a round trip ---\n"
                             "Version:   1.1.4\n"
                             "Format:    VST3\n"
                             + juce::String::fromUTF8 ("Host:      Stüdio & Co: \"Live\"\n") + "System:    Linux");
    EXPECT_EQ (SupportEmail::makeBody (facts), body);
    EXPECT_EQ (SupportEmail::makeSubject ("1.1.4"), "Lanternmoth support (1.1.4)");

    const auto link = SupportEmail::makeLink ("support@greyfernhall.com", facts);
    EXPECT_EQ (link, "mailto:support@greyfernhall.com?subject=" + escapeModel ("Lanternmoth support (1.1.4)")
                         + "&body=" + escapeModel (body));
    EXPECT_TRUE (link.startsWith ("mailto:support@greyfernhall.com?subject=Lanternmoth%20support%20(1.1.4)&body="
                                  "Describe%20the%20problem%20here%3A%0A%0A%0A---%20please%20keep"));
    EXPECT_TRUE (link.contains ("Host%3A%20%20%20%20%20%20St%C3%BCdio%20%26%20Co%3A%20%22Live%22%0A"));
    EXPECT_FALSE (link.endsWith ("%0A"));
}

TEST (SupportEmail, EachWrapperTypeHasItsName)
{
    const char* names[] { "Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2" };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (SupportEmail::describeWrapperType (i), names[i]);
    // Numbers past the table's end, and negative ones, give an empty name.
    EXPECT_EQ (SupportEmail::describeWrapperType (9), "");
    EXPECT_EQ (SupportEmail::describeWrapperType (-1), "");

    // Only the wrapper number is given; the version and system come from the running build and the
    // platform.
    const auto facts = SupportEmail::describeRunningPlugin (2);
    EXPECT_EQ (facts.version, "1.1.4");
    EXPECT_EQ (facts.system, juce::SystemStats::getOperatingSystemName());
    EXPECT_TRUE (SupportEmail::makeBody (facts).contains ("\nFormat:    VST3\n"));
}

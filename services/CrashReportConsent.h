#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Diagnostics
{
// The user's stored choice about crash-report offers, kept in
// "diagnostics-consent.txt" as one word without a line break.
enum CrashReportConsent
{
    consentNotChosen = 0, // no file or any other text: the offer may appear
    consentDeclined = 1,  // "declined": the offer was dismissed; read like 0
    consentNever = 2      // "never": never offer
};

// The file (resolveUserFile); an empty path when there is nowhere to keep it.
juce::File getConsentFile();

// 0 removes every stored copy, 1 writes "declined", 2 writes "never"; other
// values do nothing. Writes replace the file in one step: on failure the old
// file stays as it was and false is returned.
bool setCrashReportConsent (int value);

// 2 for "never", 1 for "declined" (trimmed, any letter case), else 0. A
// missing file, one that is not a regular file, or one over 1 KiB reads as 0.
int getCrashReportConsent();

// The offer rule: after a crash, unless the user said never.
bool shouldOfferCrashReport (bool afterCrash);
} // namespace Lanternmoth::Diagnostics

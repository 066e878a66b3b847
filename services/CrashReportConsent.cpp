#include "services/CrashReportConsent.h"

#include "platform/FileKind.h"
#include "platform/RegularFileInputStream.h"
#include "services/AtomicFileWriter.h"
#include "services/UserFolders.h"

namespace Lanternmoth::Diagnostics
{
namespace
{
const char* const consentFileName = "diagnostics-consent.txt";
constexpr int maxConsentFileBytes = 1024;
} // namespace

juce::File getConsentFile() { return resolveUserFile (consentFileName); }

bool setCrashReportConsent (int value)
{
    const auto file = getConsentFile();
    if (file.getFullPathName().isEmpty())
        return false;

    switch (value)
    {
        case consentNotChosen:
        {
            // An older copy in another folder would otherwise become the
            // newest one and bring its choice back.
            for (const auto& folder : getUserFolderCandidates())
            {
                const auto copy = folder.getChildFile (consentFileName);
                if (Platform::isRegularFile (copy) && ! copy.deleteFile())
                    return false;
            }
            return ! Platform::isRegularFile (file) || file.deleteFile();
        }
        case consentDeclined: return AtomicFileWriter::writeText (file, "declined", nullptr);
        case consentNever: return AtomicFileWriter::writeText (file, "never", nullptr);
        default: return false;
    }
}

int getCrashReportConsent()
{
    const auto file = getConsentFile();
    if (file.getFullPathName().isEmpty())
        return consentNotChosen;

    // Opened once and then checked: a FIFO put in the file's place after a
    // look at its name can neither block the read nor be read.
    const auto in = Platform::RegularFileInputStream::open (file);
    if (in == nullptr)
        return consentNotChosen;
    char bytes[maxConsentFileBytes + 1] = {};
    const int got = in->read (bytes, maxConsentFileBytes + 1);
    if (got <= 0 || got > maxConsentFileBytes || ! juce::CharPointer_UTF8::isValidString (bytes, got))
        return consentNotChosen;

    const auto text = juce::String::fromUTF8 (bytes, got).trim().toLowerCase();
    if (text == "never")
        return consentNever;
    if (text == "declined")
        return consentDeclined;
    return consentNotChosen;
}

bool shouldOfferCrashReport (bool afterCrash) { return afterCrash && getCrashReportConsent() != consentNever; }
} // namespace Lanternmoth::Diagnostics

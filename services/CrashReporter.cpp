#include "services/CrashReporter.h"

#include "services/ActivityLog.h"
#include "services/BackendClient.h"
#include "services/DetachedWorkKeeper.h"

#include <string>

namespace Lanternmoth::Diagnostics
{
namespace
{
void addPropertyIfNotEmpty (juce::DynamicObject& object, const char* key, const juce::String& text)
{
    if (text.isNotEmpty())
        object.setProperty (key, text);
}

// The first non-empty "reference", "report_id" or "id", trimmed, printable
// ASCII only and at most 64 characters: it is shown to the user.
juce::String findReference (const juce::var& json)
{
    if (! json.isObject())
        return {};

    for (const auto* key : { "reference", "report_id", "id" })
    {
        const auto value = json.getProperty (key, {}).toString();
        // Gathered in a std::string: a juce::String finds its end at every
        // append, and a hostile reply can hold a quarter of a megabyte here.
        std::string printable;
        for (auto p = value.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); c >= 0x20 && c <= 0x7e)
                printable += (char) c;
        if (const auto trimmed = juce::String (printable).trim(); trimmed.isNotEmpty())
            return trimmed.substring (0, CrashReporter::maxReferenceLength);
    }
    return {};
}
} // namespace

class SendJob : public juce::Thread
{
public:
    SendJob (const CrashReportContent& contentToSend, std::shared_ptr<CrashReporter::SendContext> sharedContext,
             BackendEndpoint endpoint)
        : juce::Thread (CrashReporter::threadName)
        , content (contentToSend)
        , context (std::move (sharedContext))
        , client (std::move (endpoint))
    {
    }

    // Only ever destroyed once run() has returned.
    ~SendJob() override
    {
        client.cancel();
        signalThreadShouldExit();
    }

    void run() override
    {
        auto payload = juce::var (new juce::DynamicObject());
        auto& object = *payload.getDynamicObject();
        addPropertyIfNotEmpty (object, "app_version", content.appVersion);
        addPropertyIfNotEmpty (object, "host", content.host);
        addPropertyIfNotEmpty (object, "os", content.os);
        addPropertyIfNotEmpty (object, "cpu", content.cpu);
        addPropertyIfNotEmpty (object, "breadcrumbs", content.breadcrumbs);
        addPropertyIfNotEmpty (object, "user_note", content.userNote);
        object.setProperty ("after_crash", content.afterCrash);

        if (threadShouldExit())
            return;

        const auto response = client.postCrashReport (backendProductId, backendProductId, payload);

        context->reference = findReference (response.json);
        const bool ok = response.connected && response.statusCode >= 200 && response.statusCode <= 299;
        context->status.store (ok ? CrashReporter::sent : CrashReporter::failed, std::memory_order_release);
    }

    BackendClient& getClient() noexcept { return client; }

private:
    const CrashReportContent content;
    const std::shared_ptr<CrashReporter::SendContext> context; // keeps the context alive if the owner goes first
    BackendClient client;
};

CrashReporter::CrashReporter() : CrashReporter (BackendEndpoint::fromBuildSettings(), ActivityLog::getInstance()) {}

CrashReporter::CrashReporter (BackendEndpoint endpointToUse, ActivityLog& activityLog)
    : endpoint (std::move (endpointToUse))
    , log (activityLog)
    , context (std::make_shared<SendContext>())
{
}

CrashReporter::~CrashReporter() { cancel(); }

// The job sets its outcome last: from then on it is only returning.
bool CrashReporter::isSending() const { return job != nullptr && getStatus() == sending; }

bool CrashReporter::send (const CrashReportContent& content)
{
    if (isSending())
        return false;

    if (job != nullptr)
        job->waitForThreadToExit (-1); // its outcome is in
    job.reset();                       // it has ended
    context = std::make_shared<SendContext>();
    ++sends;

    if (! endpoint.isUsable())
    {
        context->status.store (failed, std::memory_order_release);
        return true;
    }

    context->status.store (sending, std::memory_order_relaxed);
    job = std::make_unique<SendJob> (content, context, endpoint);
    job->startThread();
    return true;
}

void CrashReporter::cancel()
{
    if (job != nullptr)
    {
        job->getClient().cancel();
        if (job->isThreadRunning())
            stopOrDetachThread (std::move (job), isTeardownForceTimeoutSet());
        job.reset();
    }
    context.reset();
}

int CrashReporter::getStatus() const
{
    return context != nullptr ? context->status.load (std::memory_order_acquire) : idle;
}

juce::String CrashReporter::getReference() const { return getStatus() == sent ? context->reference : juce::String(); }

std::optional<CrashReportStatusChange> CrashReporter::takeStatusChange()
{
    // A send that fails as the one before it did, before any poll saw it
    // sending, has the same status: the send count tells them apart.
    const int status = getStatus();
    if (status == lastTakenStatus && sends == lastTakenSend)
        return std::nullopt;
    lastTakenStatus = status;
    lastTakenSend = sends;

    if (status == sent)
        log.writeLine ("crash report sent");
    else if (status == failed)
        log.writeLine ("crash report failed to send");

    return CrashReportStatusChange { status, status == sent ? context->reference : juce::String() };
}
} // namespace Lanternmoth::Diagnostics

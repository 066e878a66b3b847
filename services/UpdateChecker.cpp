/*
 * Runs one version check per start() on a worker thread that asks the backend and publishes an
 * interpreted result into a fresh shared UpdateCheckContext. poll(), on the owner's side, takes
 * that result, drops any untrusted link and stores it as the shown state. cancel() cancels the
 * request in the context's slot, stops or detaches the worker and forgets the context, and the
 * destructor calls it. A detached worker still holds its own shared_ptr to the context, so the
 * context outlives the owner while the worker runs.
 */
#include "services/UpdateChecker.h"

#include "services/ActivityLog.h"
#include "services/BackendJson.h"
#include "services/BackendRequest.h"
#include "services/DetachedWorkKeeper.h"
#include "services/UpdateLinks.h"
#include "services/Versions.h"

namespace Lanternmoth
{
namespace
{
const char* const versionPath = "/functions/v1/version";
const char* const couldNotCheck = "Couldn't check";

class UpdateCheckThread : public juce::Thread
{
public:
    UpdateCheckThread (BackendEndpoint endpointToAsk, std::shared_ptr<UpdateCheckContext> sharedContext)
        : juce::Thread (UpdateChecker::threadName)
        , endpoint (std::move (endpointToAsk))
        , context (std::move (sharedContext))
    {
    }

    // Only ever destroyed once run() has returned: nothing to stop.
    ~UpdateCheckThread() override = default;

    // Nothing is published when the request never started or the thread was asked to exit, so a
    // cancelled check leaves its context without a result.
    void run() override
    {
        BackendRequest request;
        request.url = juce::URL (endpoint.getBaseUrl() + versionPath)
                          .withParameter ("product_id", backendProductId)
                          .withParameter ("version", getPluginVersion())
                          .withParameter ("platform", backendPlatformName);
        request.extraHeaders = "apikey: " + endpoint.getApiKey();
        request.connectionTimeoutMs = UpdateChecker::connectionTimeoutMs;
        request.maxBodyBytes = UpdateChecker::maxReplyBytes;

        const auto reply = performBackendRequest (request, context->request, this);
        if (! reply.started || threadShouldExit())
            return;

        // The link is passed through unchecked here; poll() applies the trust rule.
        context->publishResult (interpretVersionReply (reply.body));
    }

private:
    const BackendEndpoint endpoint;
    const std::shared_ptr<UpdateCheckContext> context; // keeps the context alive if the owner goes first
};

UpdateCheckResult couldNotCheckResult()
{
    UpdateCheckResult result;
    result.status = couldNotCheck;
    return result;
}
} // namespace

// Order matters: the result is written before the release store, so an owner that sees ready
// through its acquire load reads a complete result.
void UpdateCheckContext::publishResult (const UpdateCheckResult& result)
{
    published = result;
    ready.store (true, std::memory_order_release);
}

bool UpdateCheckContext::takeResult (UpdateCheckResult& result)
{
    if (! ready.load (std::memory_order_acquire))
        return false;
    result = published;
    ready.store (false, std::memory_order_relaxed);
    return true;
}

// Example with installed 1.1.4, version 1.2.0 and min_supported_version 1.1.5: knownIssue is true
// and the status is "1.2.0 available" with link and notes. With version 1.1.4 instead, the status
// becomes "Known issue - update needed".
UpdateCheckResult interpretVersionReply (const juce::String& body)
{
    auto result = couldNotCheckResult();

    const auto json = parseReplyObject (body);
    if (! json.isObject())
        return result;

    const auto installed = getPluginVersion();
    const auto latest = json.getProperty ("version", {}).toString().trim();
    const auto minimum = json.getProperty ("min_supported_version", {}).toString().trim();

    // A version outside the grammar makes the whole reply unusable.
    if ((latest.isNotEmpty() && ! isWellFormedVersion (latest))
        || (minimum.isNotEmpty() && ! isWellFormedVersion (minimum)))
        return result;

    result.knownIssue = minimum.isNotEmpty() && compareVersions (installed, minimum) < 0;

    // No latest version keeps the status "Couldn't check", though knownIssue may already be set.
    if (latest.isEmpty())
        return result;

    if (compareVersions (latest, installed) > 0)
    {
        result.status = latest + " available";
        result.url = json.getProperty ("url", {}).toString();
        result.notes = json.getProperty ("notes", {}).toString();
        result.latestVersion = latest;
        result.updateAvailable = true;
    }
    else
    {
        result.status = result.knownIssue ? "Known issue - update needed" : "Up to date";
    }
    return result;
}

UpdateChecker::UpdateChecker()
    : UpdateChecker (BackendEndpoint::fromBuildSettings(), Diagnostics::ActivityLog::getInstance())
{
}

UpdateChecker::UpdateChecker (BackendEndpoint endpointToAsk, Diagnostics::ActivityLog& activityLog)
    : endpoint (std::move (endpointToAsk))
    , log (activityLog)
{
}

UpdateChecker::~UpdateChecker() { cancel(); }

bool UpdateChecker::isRunning() const { return thread != nullptr && thread->isThreadRunning(); }

bool UpdateChecker::start()
{
    if (isRunning())
        return false;

    state.status = "Checking...";
    state.url = {};
    state.latestVersion = {};
    state.notes = {};
    state.updateAvailable = false;

    // A late result of an older check can never arrive through a new context.
    context = std::make_shared<UpdateCheckContext>();
    // Reached only when isRunning() is false, so the old thread object is dropped without a stop.
    thread.reset(); // the previous check has ended

    // Without a usable endpoint the result is published here, no thread is made, and the next
    // poll() takes it.
    if (! endpoint.isUsable())
    {
        context->publishResult (couldNotCheckResult());
        return true;
    }

    thread = std::make_unique<UpdateCheckThread> (endpoint, context);
    thread->startThread();
    return true;
}

bool UpdateChecker::poll()
{
    UpdateCheckResult result;
    if (context == nullptr || ! context->takeResult (result))
        return false;

    // An empty link also fails the trust test and is cleared without a log line; updateAvailable
    // stays as reported.
    const bool trusted = isTrustedUpdateLink (result.url);
    if (result.url.isNotEmpty() && ! trusted)
        log.writeLine ("update link refused (untrusted host or scheme)");
    if (! trusted)
        result.url = {};

    // The update stays available without a link the plug-in would open.
    state = result;
    return true;
}

void UpdateChecker::cancel()
{
    if (context != nullptr)
        context->request.cancel();

    if (thread != nullptr)
    {
        if (thread->isThreadRunning())
            stopOrDetachThread (std::move (thread), isTeardownForceTimeoutSet());
        thread.reset();
    }
    context.reset();
}
} // namespace Lanternmoth

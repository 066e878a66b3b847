#pragma once

#include "services/ActiveStreamSlot.h"
#include "services/BackendEndpoint.h"

#include <atomic>
#include <memory>

namespace Lanternmoth
{
namespace Diagnostics
{
class ActivityLog;
}

struct UpdateCheckResult
{
    juce::String status, url, latestVersion, notes;
    bool updateAvailable = false, knownIssue = false;
};

// Shared by one check's worker and its owner, created anew for each check.
// The worker writes the result once and then sets the ready flag (release);
// the owner sees the flag (acquire) before it copies the result, so the
// result needs no lock.
class UpdateCheckContext
{
public:
    ActiveStreamSlot request; // the request in flight and the cancel flag

    // Worker: stores the result, then marks it ready.
    void publishResult (const UpdateCheckResult& result);

    // Owner: copies a waiting result out and clears the flag; false when none.
    bool takeResult (UpdateCheckResult& result);

private:
    std::atomic<bool> ready { false }; // worker sets (release), owner reads (acquire) and clears
    UpdateCheckResult published;       // written before ready, read after it
};

// The result of a version reply's body for the installed version: a status
// text ("Couldn't check", "<version> available", "Known issue - update
// needed", "Up to date") and, for a newer version, its link and notes. The
// link is not checked here.
UpdateCheckResult interpretVersionReply (const juce::String& body);

// The editor's update check: starts a check on the thread "Lanternmoth update
// check", takes its result from the editor's timer and stops it when the
// editor goes. All calls come from the message thread.
//
// Guarantees: at most one check runs; a result is taken once and only from
// the newest check; a refused download link never reaches getState() (an
// activity-log line says so); with no usable endpoint the check ends at once
// as "Couldn't check" without a request; cancel() returns after at most one
// bounded wait, never kills the thread, and a check cancelled publishes
// nothing.
class UpdateChecker
{
public:
    static constexpr const char* threadName = "Lanternmoth update check";
    static constexpr int connectionTimeoutMs = 8000;
    static constexpr int maxReplyBytes = 65536;

    // The product's check: the backend of the build settings and the
    // process's activity log.
    UpdateChecker();
    UpdateChecker (BackendEndpoint endpoint, Diagnostics::ActivityLog& log);

    // Cancels a running check.
    ~UpdateChecker();

    // Starts a check; false (and nothing changes) while one runs. The state
    // becomes "Checking..." with no link, version, notes or update; the known
    // issue flag stays until the new result arrives.
    bool start();

    // Timer: takes a waiting result into the state; true when it did (the
    // editor then refreshes what shows it).
    bool poll();

    // Teardown: the stop-or-detach protocol, then the context is dropped.
    void cancel();

    bool isRunning() const;

    // What the editor shows: status, trusted link, version, notes and flags.
    const UpdateCheckResult& getState() const noexcept { return state; }

private:
    const BackendEndpoint endpoint;
    Diagnostics::ActivityLog& log;
    UpdateCheckResult state;
    std::shared_ptr<UpdateCheckContext> context;
    std::unique_ptr<juce::Thread> thread;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
} // namespace Lanternmoth

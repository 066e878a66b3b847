#pragma once

#include "services/BackendEndpoint.h"
#include "services/CrashReportContent.h"

#include <atomic>
#include <memory>
#include <optional>

namespace Lanternmoth::Diagnostics
{
class ActivityLog;
class SendJob;

// What the editor's poll hands to the crash-report prompt when the status
// changed: the status (0 idle, 1 sending, 2 sent, 3 failed) and, for 2 only,
// the backend's reference.
struct CrashReportStatusChange
{
    int status = 0;
    juce::String reference;
};

// Uploads crash reports on the thread "Lanternmoth crash report", one at a
// time. All calls come from the message thread.
//
// Guarantees: a second send while one runs is refused; a job's status and
// reference reach the owner without locks (reference first, then the status
// with a release store); cancel() returns after at most one bounded wait and
// never kills the thread; a cancelled or detached job's outcome is never
// seen; with no usable endpoint a send fails at once without a request; the
// reference shown keeps printable ASCII only, at most 64 characters.
class CrashReporter
{
public:
    static constexpr const char* threadName = "Lanternmoth crash report";
    static constexpr int maxReferenceLength = 64;

    enum Status
    {
        idle = 0,
        sending = 1,
        sent = 2,
        failed = 3
    };

    struct SendContext
    {
        std::atomic<int> status { idle }; // the job writes (release), the owner reads (acquire)
        juce::String reference;           // written by the job before status 2 or 3; read only after seeing 2
    };

    // The product's reporter: the backend of the build settings and the
    // process's activity log.
    CrashReporter();
    CrashReporter (BackendEndpoint endpoint, ActivityLog& log);

    ~CrashReporter();

    // Starts an upload of a copy of the content; false while one runs.
    bool send (const CrashReportContent& content);

    // The stop-or-detach protocol for a job, then the context is dropped: the
    // status reads 0 again.
    void cancel();

    int getStatus() const;

    // The reference when the status is 2, else an empty text.
    juce::String getReference() const;

    bool isSending() const;

    // The editor's poll, for a showing prompt: the new status when it
    // differs from the last one taken or belongs to a later send (writing
    // "crash report sent" or "crash report failed to send" to the activity
    // log), else nothing. Every send's outcome is taken once, even when it
    // repeats the previous send's.
    std::optional<CrashReportStatusChange> takeStatusChange();

private:
    const BackendEndpoint endpoint;
    ActivityLog& log;
    std::shared_ptr<SendContext> context;
    std::unique_ptr<SendJob> job;
    int lastTakenStatus = idle;
    juce::uint64 sends = 0, lastTakenSend = 0; // sends started, and the one whose status was taken last

    JUCE_DECLARE_NON_COPYABLE (CrashReporter)
};
} // namespace Lanternmoth::Diagnostics

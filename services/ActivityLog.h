#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Diagnostics
{
// The process-wide activity log "diagnostics.log". Breadcrumbs may be pushed
// from any thread, the audio thread included; everything else runs on the
// message thread.
class ActivityLog
{
public:
    static ActivityLog& getInstance();

    // Wait-free: no lock, no allocation, no file access. The message must be a
    // literal with static storage.
    void pushBreadcrumb (const char* message, double a, double b, double c, double d) noexcept;

    void writeLine (const juce::String& text);
    void writeSessionOpen();
    void writeSessionTeardown();
    void writeSessionClose();
    void flushIfDue();
};
} // namespace Lanternmoth::Diagnostics

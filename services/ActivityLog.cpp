#include "services/ActivityLog.h"

namespace Lanternmoth::Diagnostics
{
ActivityLog& ActivityLog::getInstance()
{
    static ActivityLog instance;
    return instance;
}

void ActivityLog::pushBreadcrumb (const char*, double, double, double, double) noexcept {}
void ActivityLog::writeLine (const juce::String&) {}
void ActivityLog::writeSessionOpen() {}
void ActivityLog::writeSessionTeardown() {}
void ActivityLog::writeSessionClose() {}
void ActivityLog::flushIfDue() {}
} // namespace Lanternmoth::Diagnostics

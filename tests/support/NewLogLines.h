#pragma once

#include "services/ActivityLog.h"

#include <juce_core/juce_core.h>

namespace Lanternmoth::Testing
{
// The lines the process's activity log gains after this object is made,
// pending breadcrumbs included, each without its time prefix. Make it after a
// TempHome so that the log lives in the temporary folder.
// (Header only: the end-to-end tests, which also compile this folder, do not
// link the services.)
class NewLogLines
{
public:
    NewLogLines() : file (Diagnostics::ActivityLog::getInstance().getLogFile())
    {
        Diagnostics::ActivityLog::getInstance().drainBreadcrumbs();
        // The log is placed once per process: when an earlier test's home is
        // gone, its folder is made again so that lines can still be read.
        file.getParentDirectory().createDirectory();
        start = file.getSize();
    }

    // Drains the breadcrumbs, then reads what was added since construction
    // (or since the last call).
    juce::StringArray take()
    {
        Diagnostics::ActivityLog::getInstance().drainBreadcrumbs();

        juce::StringArray bodies;
        juce::FileInputStream in (file);
        if (! in.openedOk() || ! in.setPosition (start))
            return bodies;

        juce::StringArray lines;
        lines.addLines (in.readEntireStreamAsString());
        lines.removeEmptyStrings();
        for (const auto& line : lines)
            bodies.add (line.fromFirstOccurrenceOf ("  ", false, false));

        start = file.getSize();
        return bodies;
    }

private:
    juce::File file;
    juce::int64 start = 0;
};
} // namespace Lanternmoth::Testing

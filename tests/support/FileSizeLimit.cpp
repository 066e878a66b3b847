/*
 * Lowers only the soft file size limit, leaving the hard one, and ignores SIGXFSZ meanwhile; the
 * destructor restores the limit, then the handler.
 */
#include "tests/support/FileSizeLimit.h"

#include <csignal>

namespace Lanternmoth::Testing
{
ScopedFileSizeLimit::ScopedFileSizeLimit (unsigned long bytes)
{
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = bytes;
    setrlimit (RLIMIT_FSIZE, &limited);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
}
} // namespace Lanternmoth::Testing

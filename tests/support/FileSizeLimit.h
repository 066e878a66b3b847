#pragma once

#include <sys/resource.h>

namespace Lanternmoth::Testing
{
// Makes every write in this process that would take a file past the given
// size fail, as a full disk does (the write fails with EFBIG instead of
// raising SIGXFSZ). Works for root too, unlike permission tricks. Restores the
// previous limit and signal handling on destruction.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (unsigned long bytes);
    ~ScopedFileSizeLimit();

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace Lanternmoth::Testing

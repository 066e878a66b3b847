#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth::Testing
{
// Runs the process as "nobody" for the life of the object when it runs as
// root (as CI does): root ignores permission bits, so a test of a read-only
// folder or an unreadable file would prove nothing. The temporary home is
// handed to nobody first, so the test meets its files as their owner, the
// way an ordinary user would. Real and effective ids both change (the
// framework asks access(), which looks at the real one); the saved id stays
// root so the destructor can return. Does nothing for other users.
class ScopedUnprivilegedUser
{
public:
    explicit ScopedUnprivilegedUser (const juce::File& homeFolder);
    ~ScopedUnprivilegedUser();

    ScopedUnprivilegedUser (const ScopedUnprivilegedUser&) = delete;
    ScopedUnprivilegedUser& operator= (const ScopedUnprivilegedUser&) = delete;

private:
    bool dropped = false;
};
} // namespace Lanternmoth::Testing

/*
 * Switches a root process to nobody for the object's lifetime, after handing the home folder tree
 * to nobody. The saved ids are left as root so the destructor can switch back.
 */
#include "tests/support/UnprivilegedUser.h"

#include <stdexcept>

#include <unistd.h>

namespace Lanternmoth::Testing
{
namespace
{
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

// lchown changes symbolic links themselves, not their targets; failures are ignored.
void giveToNobody (const juce::File& file) { (void) ::lchown (file.getFullPathName().toRawUTF8(), nobody, nogroup); }
} // namespace

ScopedUnprivilegedUser::ScopedUnprivilegedUser (const juce::File& homeFolder)
{
    if (::geteuid() != 0)
        return;

    giveToNobody (homeFolder);
    for (const auto& f :
         homeFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        giveToNobody (f);

    // The group goes first, because once the uid is nobody the gid can no longer be changed. On
    // failure the gid is reset before throwing, since a throwing constructor gets no destructor.
    if (::setresgid (nogroup, nogroup, 0) != 0 || ::setresuid (nobody, nobody, 0) != 0)
    {
        (void) ::setresgid (0, 0, 0);
        throw std::runtime_error ("cannot act as nobody");
    }
    dropped = true;
}

ScopedUnprivilegedUser::~ScopedUnprivilegedUser()
{
    // The uid is restored first, because only root may set the gid back.
    if (! dropped)
        return;
    (void) ::setresuid (0, 0, 0);
    (void) ::setresgid (0, 0, 0);
}
} // namespace Lanternmoth::Testing

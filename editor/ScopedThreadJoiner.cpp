/*
 * Joins each helper that is still joinable, so an early joinAll makes the destructor's call
 * harmless.
 */
#include "editor/ScopedThreadJoiner.h"

namespace Lanternmoth::Art
{
ScopedThreadJoiner::~ScopedThreadJoiner() { joinAll(); }

void ScopedThreadJoiner::joinAll() noexcept
{
    for (auto& helper : helpers)
        if (helper.joinable())
            helper.join();
}
} // namespace Lanternmoth::Art

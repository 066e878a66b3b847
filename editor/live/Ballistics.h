#pragma once

#include <cmath>

namespace Lanternmoth::Ballistics
{
// One tick of a meter's movement: the value goes the given share of the way
// to its target, unless that move lies within the dead band (a NaN target
// moves nothing), so that a steady input stops repainting. True when it moved.
inline bool stepToward (float& value, float target, float share, float deadBand) noexcept
{
    const float next = value + (target - value) * share;
    if (! (std::abs (next - value) > deadBand))
        return false;
    value = next;
    return true;
}
} // namespace Lanternmoth::Ballistics

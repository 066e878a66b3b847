#pragma once

#include "engine/VectorMath.h"

#include <cmath>

namespace Lanternmoth::VectorMath
{
// The framework's fourth-order Linkwitz-Riley filter is two identical
// state-variable sections in cascade (the second fed with the first's low-pass
// or high-pass output; the all-pass is the first section alone). This is one
// such section in four lanes, each lane with its own cutoff, computed in the
// framework's order of operations so that it gives the same samples.
struct CrossoverSection4
{
    Float4 g {}, gPlusR2 {}, h {}, r2 {};
    Float4 s1 {}, s2 {};

    void setCutoff (int lane, float cutoffHz, double sampleRate) noexcept
    {
        const auto gain = (float) std::tan (3.141592653589793 * (double) cutoffHz / sampleRate);
        const auto root2 = (float) std::sqrt (2.0);
        g[lane] = gain;
        r2[lane] = root2;
        gPlusR2[lane] = root2 + gain;
        h[lane] = (float) (1.0 / (1.0 + root2 * gain + gain * gain));
    }

    void reset() noexcept { s1 = s2 = Float4 {}; }

    // One sample: the section's high-pass, band-pass and low-pass outputs.
    inline void step (Float4 x, Float4& high, Float4& band, Float4& low) noexcept
    {
        high = (x - gPlusR2 * s1 - s2) * h;
        const Float4 gh = g * high;
        band = gh + s1;
        s1 = gh + band;
        const Float4 gb = g * band;
        low = gb + s2;
        s2 = gb + low;
    }

    inline Float4 allPass (Float4 high, Float4 band, Float4 low) const noexcept { return low - r2 * band + high; }
};
} // namespace Lanternmoth::VectorMath

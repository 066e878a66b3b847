#pragma once

#include "engine/VectorMath.h"

namespace Lanternmoth::VectorMath
{
// The framework's second-order IIR filter (transposed direct form II, in its
// order of operations) in four lanes with one set of coefficients.
struct Biquad4
{
    Float4 b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
    Float4 lv1 {}, lv2 {};

    // The framework's raw coefficients: b0, b1, b2, a1, a2 (a0 divided out).
    void setCoefficients (const float* c) noexcept
    {
        b0 = Float4 { c[0], c[0], c[0], c[0] };
        b1 = Float4 { c[1], c[1], c[1], c[1] };
        b2 = Float4 { c[2], c[2], c[2], c[2] };
        a1 = Float4 { c[3], c[3], c[3], c[3] };
        a2 = Float4 { c[4], c[4], c[4], c[4] };
    }

    void reset() noexcept { lv1 = lv2 = Float4 {}; }

    inline Float4 step (Float4 input) noexcept
    {
        const Float4 output = (input * b0) + lv1;
        lv1 = (input * b1) - (output * a1) + lv2;
        lv2 = (input * b2) - (output * a2);
        return output;
    }

    // One lane alone, the others untouched.
    inline float stepLane (int lane, float input) noexcept
    {
        const float output = (input * b0[lane]) + lv1[lane];
        lv1[lane] = (input * b1[lane]) - (output * a1[lane]) + lv2[lane];
        lv2[lane] = (input * b2[lane]) - (output * a2[lane]);
        return output;
    }
};
} // namespace Lanternmoth::VectorMath

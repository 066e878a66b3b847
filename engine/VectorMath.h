#pragma once

// The engine's vector maths: four- and eight-lane vectors (GCC/Clang vector
// extensions, plain scalar code where the target has no vector unit), the
// few processor instructions the modules need, and the elementary functions
// of the saturators and oscillators. Raw intrinsics stay in this file.
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Lanternmoth::VectorMath
{
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = int __attribute__ ((vector_size (16)));
using UInt4 = unsigned __attribute__ ((vector_size (16)));
// Eight lanes: one register where the processor has AVX2, otherwise two.
using Float8 = float __attribute__ ((vector_size (32)));

// Whether the processor has AVX2 (functions built for it may then run).
inline bool hasWideVectors() noexcept { return __builtin_cpu_supports ("avx2") != 0; }

inline Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store4 (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

inline Float4 splat4 (float x) noexcept { return Float4 { x, x, x, x }; }

// a < b ? a : b and a > b ? a : b, as the processor's single instructions
// (which return b when either is NaN).
inline Float4 min4 (Float4 a, Float4 b) noexcept
{
#if defined(__SSE__)
    return (Float4) _mm_min_ps ((__m128) a, (__m128) b);
#else
    return a < b ? a : b;
#endif
}

inline Float4 max4 (Float4 a, Float4 b) noexcept
{
#if defined(__SSE__)
    return (Float4) _mm_max_ps ((__m128) a, (__m128) b);
#else
    return a > b ? a : b;
#endif
}

// Four rows of four consecutive floats, each from its own array at the same
// offset, turned into four columns: column k holds element k of every row.
inline void loadColumns4 (const float* const* rows, int offset, Float4& c0, Float4& c1, Float4& c2, Float4& c3) noexcept
{
#if defined(__SSE__)
    __m128 r0 = _mm_loadu_ps (rows[0] + offset), r1 = _mm_loadu_ps (rows[1] + offset);
    __m128 r2 = _mm_loadu_ps (rows[2] + offset), r3 = _mm_loadu_ps (rows[3] + offset);
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    c0 = (Float4) r0;
    c1 = (Float4) r1;
    c2 = (Float4) r2;
    c3 = (Float4) r3;
#else
    Float4* columns[4] = { &c0, &c1, &c2, &c3 };
    for (int k = 0; k < 4; ++k)
        *columns[k] = Float4 { rows[0][offset + k], rows[1][offset + k], rows[2][offset + k], rows[3][offset + k] };
#endif
}

inline Float4 sqrt4 (Float4 x) noexcept
{
#if defined(__SSE__)
    return (Float4) _mm_sqrt_ps ((__m128) x);
#else
    return Float4 { std::sqrt (x[0]), std::sqrt (x[1]), std::sqrt (x[2]), std::sqrt (x[3]) };
#endif
}

// Below this the tangent is its Taylor series (first omitted term < 1e-12);
// from the upper limit on it is +-1 to float precision.
inline constexpr float tanhSeriesLimit = 0.0625f;
inline constexpr float tanhFlatFrom = 9.0f;

// e^x for 0 <= x <= 2 x tanhFlatFrom: 2^n e^r with |r| <= ln2 / 2 and a
// degree-7 polynomial for e^r.
inline Float4 expOfSmallPositive4 (Float4 x) noexcept
{
    const Float4 t = x * 1.44269504088896341f + 0.5f;
    const Int4 n = __builtin_convertvector(t, Int4); // t >= 0: truncation is floor
    const Float4 nf = __builtin_convertvector(n, Float4);
    const Float4 r = (x - nf * 0.693359375f) - nf * -2.12194440e-4f;
    const Float4 r2 = r * r;
    const Float4 p = ((((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r
                        + 1.6666665459e-1f)
                           * r
                       + 5.0000001201e-1f)
                          * r2
                      + r)
                     + 1.0f;
    Float4 scale;
    const Int4 bits = (n + 127) << 23;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

// Sine for |x| up to a few hundred (the tape's oscillator phases, 0..2 pi):
// x = n pi + r with |r| <= pi/2 (pi in three parts, so r is exact), then the
// odd Taylor series of sin r to the 13th power (truncation below 1e-9).
inline Float4 sin4 (Float4 x) noexcept
{
    constexpr float invPi = 0.318309886183790672f;
    constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer
    const Float4 shifted = x * invPi + roundingShift;
    const Float4 n = shifted - roundingShift;
    const Float4 r = ((x - n * 3.140625f) - n * 9.67502593994140625e-4f) - n * 1.509957990978376432e-7f;
    const Float4 r2 = r * r;
    const Float4 series =
        r
        + r * r2
              * (-1.0f / 6.0f
                 + r2
                       * (1.0f / 120.0f
                          + r2
                                * (-1.0f / 5040.0f
                                   + r2
                                         * (1.0f / 362880.0f
                                            + r2 * (-1.0f / 39916800.0f + r2 * (1.0f / 6227020800.0f))))));
    // Odd n: the sine changes sign. n's parity is the low bit of the shifted sum.
    UInt4 bits;
    std::memcpy (&bits, &shifted, sizeof (bits));
    const UInt4 sign = bits << 31;
    UInt4 result;
    std::memcpy (&result, &series, sizeof (result));
    result ^= sign;
    Float4 y;
    std::memcpy (&y, &result, sizeof (y));
    return y;
}

// Lanes where the mask is set take a, the others b.
inline Float4 select4 (Int4 mask, Float4 a, Float4 b) noexcept { return mask ? a : b; }

// The framework's block filters clear states below 1e-8 at the end of a block.
inline Float4 snapToZero4 (Float4 x) noexcept { return (x < -1.0e-8f || x > 1.0e-8f) ? x : Float4 {}; }

inline float snapToZero (float x) noexcept { return (x < -1.0e-8f || x > 1.0e-8f) ? x : 0.0f; }

// saturatingTanh4 for a feedback loop, where what counts is how long the
// result takes rather than how many operations it costs: e^x from a rounded
// (not floored) exponent and the same polynomial evaluated in independent
// pieces (Estrin). Within 2e-7 of std::tanh like the others; it may differ
// from saturatingTanh4 in the last bit.
inline Float4 saturatingTanhShortChain4 (Float4 x) noexcept
{
    const Float4 signMask = splat4 (-0.0f);
    const Float4 sign = (Float4) ((Int4) x & (Int4) signMask);
    const Float4 magnitude = (Float4) ((Int4) x & ~(Int4) signMask);
    const Float4 doubled = 2.0f * min4 (splat4 (tanhFlatFrom), magnitude);

    constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer
    const Float4 shifted = doubled * 1.44269504088896341f + roundingShift;
    const Float4 nf = shifted - roundingShift;
    const Float4 r = (doubled - nf * 0.693359375f) - nf * -2.12194440e-4f;
    const Float4 r2 = r * r;
    const Float4 r4 = r2 * r2;
    const Float4 low = 5.0000001201e-1f + 1.6666665459e-1f * r;
    const Float4 middle = 4.1665795894e-2f + 8.3334519073e-3f * r;
    const Float4 high = 1.3981999507e-3f + 1.9875691500e-4f * r;
    const Float4 p = ((low + (r2 * middle + r4 * high)) * r2 + r) + 1.0f;
    // The integer sits in the low bits of the shifted sum; the shift's own
    // bits leave the exponent field when moved up by 23.
    UInt4 bits;
    std::memcpy (&bits, &shifted, sizeof (bits));
    const UInt4 exponentBits = (bits + 127u) << 23;
    Float4 scale;
    std::memcpy (&scale, &exponentBits, sizeof (scale));

    const Float4 fromExp = 1.0f - 2.0f / (p * scale + 1.0f);
    const Float4 x2 = x * x;
    const Float4 series = x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f))));
    const Float4 large = magnitude >= tanhFlatFrom ? splat4 (1.0f) : fromExp;
    const Float4 signedLarge = (Float4) ((Int4) large | (Int4) sign);
    return magnitude < tanhSeriesLimit ? series : signedLarge;
}

// Hyperbolic tangent within 2e-7 of std::tanh everywhere, several times
// faster than the C library's, in four lanes. NaN passes through.
inline Float4 saturatingTanh4 (Float4 x) noexcept
{
    // The sign bit apart: the magnitude keeps it clear, and the large result
    // (0 .. 1) takes x's; a negative zero never reaches that path. A NaN
    // passes the bound and so comes out as NaN.
    const Float4 signMask = splat4 (-0.0f);
    const Float4 sign = (Float4) ((Int4) x & (Int4) signMask);
    const Float4 magnitude = (Float4) ((Int4) x & ~(Int4) signMask);
    const Float4 bounded = min4 (splat4 (tanhFlatFrom), magnitude);
    const Float4 fromExp = 1.0f - 2.0f / (expOfSmallPositive4 (2.0f * bounded) + 1.0f);
    const Float4 x2 = x * x;
    const Float4 series = x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f))));
    const Float4 large = magnitude >= tanhFlatFrom ? splat4 (1.0f) : fromExp;
    const Float4 signedLarge = (Float4) ((Int4) large | (Int4) sign);
    return magnitude < tanhSeriesLimit ? series : signedLarge;
}
} // namespace Lanternmoth::VectorMath

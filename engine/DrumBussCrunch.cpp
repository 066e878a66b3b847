/*
 * Builds and runs the crunch path's oversampler. design computes a Kaiser-windowed low-pass in
 * double precision and stores it twice: scaled by four as a polyphase up-sampler, and reversed as
 * the decimation kernel. Each sample goes into a doubled input ring, and the four phases come from
 * its 25 newest entries. They are shaped by a clamped sine polynomial, pushed as one group into
 * the four-times-rate ring, reduced to one output by the kernel and de-emphasised. Stereo samples
 * advance both channels' ring indices together but mono samples advance only channel 0's, so
 * beginStereo must rotate channel 1's half of each ring before stereo samples follow mono ones.
 */
#include "engine/DrumBussCrunch.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lanternmoth
{
namespace
{
using Float4 = VectorMath::Float4;
using Float8 = VectorMath::Float8;
using State = DrumBussCrunch::State;

constexpr int phaseTaps = DrumBussCrunch::phaseTaps;
constexpr int groups = DrumBussCrunch::groups;
// The Kaiser window's shape parameter; larger values give lower side lobes at the cost of a wider
// transition band.
constexpr double kaiserBeta = 7.857;

// Zeroth-order modified Bessel function of the first kind, by its power series.
double besselI0 (double x)
{
    // Each term is ((x/2)^k / k!)^2, derived from the previous one; the loop stops once a term
    // falls below 1e-17 of the sum, or after 199 terms. For x = 0 every term is zero and the
    // result is 1.
    double sum = 1.0, term = 1.0;
    const double halfX = 0.5 * x;
    for (int k = 1; k < 200; ++k)
    {
        const double factor = halfX / (double) k;
        term *= factor * factor;
        sum += term;
        if (term < sum * 1.0e-17)
            break;
    }
    return sum;
}

// One-pole low-pass step: with coef 0 the output is the input, and with coef near 1 the state
// moves slowly.
inline float onePole (float coef, float input, float state) noexcept { return (1.0f - coef) * input + coef * state; }

// Both channels, one sample. Written once for eight lanes and built twice
// (below), for processors with AVX2 and without; both do the same arithmetic.
__attribute__ ((always_inline)) inline Float4 stereoSample (State& s, Float4 input) noexcept
{
    constexpr float halfPi = 1.57079632679489662f;
    const Float8 drive = { s.drive, s.drive, s.drive, s.drive, s.drive, s.drive, s.drive, s.drive };
    const Float8 invNorm = { s.invNorm, s.invNorm, s.invNorm, s.invNorm, s.invNorm, s.invNorm, s.invNorm, s.invNorm };
    const Float8 upper = { halfPi, halfPi, halfPi, halfPi, halfPi, halfPi, halfPi, halfPi };
    const Float8 lower = -upper;

    {
        // Input history: each channel's sample over its four lanes.
        int index = s.inputIndex[0] + 1 == phaseTaps ? 0 : s.inputIndex[0] + 1;
        // Channel 1's index is overwritten with channel 0's, which is why beginStereo must first
        // realign channel 1's rows after mono samples.
        s.inputIndex[0] = s.inputIndex[1] = index;
        const float e0 = input[2], e1 = input[3];
        const Float8 spread = { e0, e0, e0, e0, e1, e1, e1, e1 };
        // Each row is stored at index and at index + 25, so the window from index + 1 to index +
        // 25 never wraps: at index 24 it spans rows 25 to 49, and row 49 is the newest.
        std::memcpy (s.input[index], &spread, sizeof (spread));
        std::memcpy (s.input[index + phaseTaps], &spread, sizeof (spread));
        const float (*window)[8] = s.input + index + 1; // oldest first

        // The four phases at once, in five independent partial sums.
        Float8 partial[5] {};
        // Five accumulators shorten the dependency chain, and 25 taps split evenly into five
        // rounds. The fixed pairing of the partial sums keeps the order of additions the same in
        // both builds.
        for (int k = 0; k < phaseTaps; k += 5)
            for (int j = 0; j < 5; ++j)
            {
                Float8 c, w;
                std::memcpy (&c, s.polyphase[k + j], sizeof (c));
                std::memcpy (&w, window[k + j], sizeof (w));
                partial[j] += c * w;
            }
        const Float8 phases = (partial[0] + partial[1]) + (partial[2] + partial[3]) + partial[4];

        // Odd ninth-order sine of the driven phases, |z| <= pi/2.
        Float8 z = phases * drive;
        // Clamping to plus or minus pi/2 makes the shaper saturate, since the polynomial gives
        // about 1.0 at pi/2. With drive 2, a phase value of 1.0 gives z = 2, which clamps, so the
        // output is invNorm. Near zero the slope is drive times invNorm.
        z = z > upper ? upper : (z < lower ? lower : z);
        const Float8 z2 = z * z;
        const Float8 series = -0.16666648f + z2 * (0.008332899f + z2 * (-0.00019800862f + z2 * 2.5904228e-6f));
        const Float8 shaped = (z * (1.0f + z2 * series)) * invNorm;

        // The four-times-rate history advances a group of four at a time.
        const int group = s.groupIndex[0] + 1 == groups ? 0 : s.groupIndex[0] + 1;
        s.groupIndex[0] = s.groupIndex[1] = group;
        std::memcpy (s.upsampled[group], &shaped, sizeof (shaped));
        std::memcpy (s.upsampled[group + groups], &shaped, sizeof (shaped));
        const float (*history)[8] = s.upsampled + group + 1;

        // Ages 99 down to 3 at the four-times rate; the padded taps are zero.
        Float8 sums[5] {};
        for (int m = 0; m < groups; m += 5)
            for (int j = 0; j < 5; ++j)
            {
                Float8 c, u;
                std::memcpy (&c, s.kernel[m + j], sizeof (c));
                std::memcpy (&u, history[m + j], sizeof (u));
                sums[j] += c * u;
            }
        const Float8 sum = (sums[0] + sums[1]) + (sums[2] + sums[3]) + sums[4];
        // Lanes 0-3 hold channel 0's four partial products and lanes 4-7 channel 1's; adding each
        // half gives one decimated sample per channel.
        const float d0 = (sum[0] + sum[1]) + (sum[2] + sum[3]);
        const float d1 = (sum[4] + sum[5]) + (sum[6] + sum[7]);

        // The part above the one-pole low-pass is divided by emphasisGain and the low part is
        // kept, so a gain of 1 passes d unchanged for any coefficient.
        s.deemphasis[0] = onePole (s.emphasisCoef, d0, s.deemphasis[0]);
        s.deemphasis[1] = onePole (s.emphasisCoef, d1, s.deemphasis[1]);
        return Float4 { (d0 - s.deemphasis[0]) / s.emphasisGain + s.deemphasis[0],
                        (d1 - s.deemphasis[1]) / s.emphasisGain + s.deemphasis[1], 0.0f, 0.0f };
    }
}

// The same body compiled with AVX2 enabled, so the eight-lane type can sit in one register;
// processStereo calls it only when the constructor found AVX2.
__attribute__ ((target ("avx2"))) Float4 runStereoWide (State& s, Float4 input) noexcept
{
    return stereoSample (s, input);
}

Float4 runStereo (State& s, Float4 input) noexcept { return stereoSample (s, input); }

// Channel 0 alone, in the first four lanes of every row.
Float4 runMono (State& s, Float4 input) noexcept
{
    using VectorMath::load4;
    using VectorMath::splat4;
    using VectorMath::store4;
    constexpr float halfPi = 1.57079632679489662f;

    {
        // Only channel 0's index advances and only lanes 0-3 are written, so channel 1's
        // histories, index and de-emphasis stay as they were.
        int& index = s.inputIndex[0];
        index = index + 1 == phaseTaps ? 0 : index + 1;
        const Float4 spread = splat4 (input[2]);
        store4 (s.input[index], spread);
        store4 (s.input[index + phaseTaps], spread);
        const float (*window)[8] = s.input + index + 1;

        Float4 partial[5] {};
        for (int k = 0; k < phaseTaps; k += 5)
            for (int j = 0; j < 5; ++j)
                partial[j] += load4 (s.polyphase[k + j]) * load4 (window[k + j]);
        const Float4 phases = (partial[0] + partial[1]) + (partial[2] + partial[3]) + partial[4];

        Float4 z = phases * s.drive;
        z = z > halfPi ? splat4 (halfPi) : (z < -halfPi ? splat4 (-halfPi) : z);
        const Float4 z2 = z * z;
        const Float4 series = -0.16666648f + z2 * (0.008332899f + z2 * (-0.00019800862f + z2 * 2.5904228e-6f));
        const Float4 shaped = (z * (1.0f + z2 * series)) * s.invNorm;

        int& group = s.groupIndex[0];
        group = group + 1 == groups ? 0 : group + 1;
        store4 (s.upsampled[group], shaped);
        store4 (s.upsampled[group + groups], shaped);
        const float (*history)[8] = s.upsampled + group + 1;

        Float4 sums[5] {};
        for (int m = 0; m < groups; m += 5)
            for (int j = 0; j < 5; ++j)
                sums[j] += load4 (s.kernel[m + j]) * load4 (history[m + j]);
        const Float4 sum = (sums[0] + sums[1]) + (sums[2] + sums[3]) + sums[4];
        const float d = (sum[0] + sum[1]) + (sum[2] + sum[3]);

        s.deemphasis[0] = onePole (s.emphasisCoef, d, s.deemphasis[0]);
        return Float4 { (d - s.deemphasis[0]) / s.emphasisGain + s.deemphasis[0], 0.0f, 0.0f, 0.0f };
    }
}

// Moves channel 1's half of a doubled ring so that its entry of each age sits
// where channel 0's does.
template <size_t length>
void realign (float (&ring)[2 * length][8], int from, int to) noexcept
{
    // All ages are copied out first because source and destination rows overlap; age 0 is the row
    // at from. With length 25, from 3 and to 7, the entry in row 3 moves to rows 7 and 32.
    float copy[length][4];
    for (size_t age = 0; age < length; ++age)
        std::memcpy (copy[age], ring[((size_t) from + length - age) % length] + 4, sizeof (copy[age]));
    for (size_t age = 0; age < length; ++age)
    {
        const size_t row = ((size_t) to + length - age) % length;
        std::memcpy (ring[row] + 4, copy[age], sizeof (copy[age]));
        std::memcpy (ring[row + length] + 4, copy[age], sizeof (copy[age]));
    }
}
} // namespace

DrumBussCrunch::DrumBussCrunch()
{
    // Chosen once here rather than by the loader: a sanitizer's runtime is not
    // up yet when the loader resolves such choices.
    wideRegisters = VectorMath::hasWideVectors();
    // Drive and invNorm of 1 give the unscaled sine until setShape runs. An emphasisGain of 1
    // makes the de-emphasis pass its input and keeps it from dividing by the zero the state starts
    // with.
    state.drive = state.invNorm = 1.0f;
    state.emphasisCoef = 0.0f;
    state.emphasisGain = 1.0f;
    clear();
}

void DrumBussCrunch::design()
{
    constexpr int half = taps / 2;
    double h[taps];
    double sum = 0.0;
    const double i0Beta = besselI0 (kaiserBeta);
    for (int i = 0; i < taps; ++i)
    {
        const double t = (double) (i - half);
        // Ideal low-pass with its cutoff at pi/4 of the four-times rate, the input's Nyquist
        // frequency, with 1/4 as its centre tap, times the Kaiser window. The sum is kept so the
        // taps can be normalised to a DC gain of one.
        const double sinc = i == half ? 0.25
                                      : std::sin (t * juce::MathConstants<double>::pi / 4.0)
                                            / (t * juce::MathConstants<double>::pi);
        const double r = t / (double) half;
        const double window = besselI0 (kaiserBeta * std::sqrt (1.0 - r * r)) / i0Beta;
        h[i] = sinc * window;
        sum += h[i];
    }

    for (int k = 0; k < groups * phases; ++k)
    {
        // The kernel is reversed so that, with the history oldest first, the dot product is the
        // convolution. Entries 97 to 99 pad the kernel to 25 rows of four and are zero.
        const float value = k < taps ? (float) (h[taps - 1 - k] / sum) : 0.0f;
        state.kernel[k / phases][k % phases] = value;
        state.kernel[k / phases][k % phases + phases] = value;
    }

    for (int k = 0; k < phaseTaps; ++k)
        for (int p = 0; p < phases; ++p)
        {
            // Phase p at row k takes h[96 + p - 4k], which passes the end only for k = 0 and p = 1
            // to 3, and those taps are zero. The factor four restores the gain lost to the three
            // zeros that up-sampling puts between input samples.
            const int i = taps - 1 + p - phases * k;
            const float value = i > taps - 1 ? 0.0f : (float) (4.0 * h[i] / sum);
            state.polyphase[k][p] = value;
            state.polyphase[k][p + phases] = value;
        }

    clear();
}

void DrumBussCrunch::clear() noexcept
{
    std::memset (state.input, 0, sizeof (state.input));
    std::memset (state.upsampled, 0, sizeof (state.upsampled));
    state.inputIndex[0] = state.inputIndex[1] = 0;
    // The first group lands at the start of the ring.
    state.groupIndex[0] = state.groupIndex[1] = groups - 1;
    state.deemphasis[0] = state.deemphasis[1] = 0.0f;
}

void DrumBussCrunch::setShape (float drive, float norm) noexcept
{
    state.drive = drive;
    // The reciprocal is stored so each sample multiplies rather than divides.
    state.invNorm = 1.0f / norm;
}

void DrumBussCrunch::setEmphasis (float coefficient, float gain) noexcept
{
    state.emphasisCoef = coefficient;
    state.emphasisGain = gain;
}

void DrumBussCrunch::alignSecondChannel() noexcept
{
    // Skipped when no mono sample has run since the last alignment, because the indices then still
    // match.
    if (state.inputIndex[1] != state.inputIndex[0])
    {
        realign<phaseTaps> (state.input, state.inputIndex[1], state.inputIndex[0]);
        state.inputIndex[1] = state.inputIndex[0];
    }
    if (state.groupIndex[1] != state.groupIndex[0])
    {
        realign<groups> (state.upsampled, state.groupIndex[1], state.groupIndex[0]);
        state.groupIndex[1] = state.groupIndex[0];
    }
}

void DrumBussCrunch::beginStereo() noexcept { alignSecondChannel(); }

DrumBussCrunch::Float4 DrumBussCrunch::processStereo (Float4 input) noexcept
{
    return wideRegisters ? runStereoWide (state, input) : runStereo (state, input);
}

DrumBussCrunch::Float4 DrumBussCrunch::processMono (Float4 input) noexcept { return runMono (state, input); }
} // namespace Lanternmoth

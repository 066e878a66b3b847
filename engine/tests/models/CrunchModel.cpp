/*
 * Designs a 97-tap low-pass once, in double. The design is a sinc with its cutoff at a quarter of
 * the rate, under a Kaiser window and scaled to unit sum. kernel() serves it as reversed float
 * taps for decimation, and polyphase() serves it as four up-sampling phases scaled by four.
 * process() keeps a 25-sample input ring and a 100-sample ring at four times the rate, each stored
 * twice so that any window is contiguous. For each input it adds four clipped, polynomial-shaped
 * samples and evaluates the decimating FIR once.
 */
#include "engine/tests/models/CrunchModel.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace Lanternmoth::Models
{
namespace
{
// Power series of the modified Bessel function of order zero: each term is the previous one times
// (x/2k)^2, and 99 terms are always summed with no early stop.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 100; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// h[i] / S, the windowed sinc normalised to unit sum, in double.
std::array<double, CrunchModel::taps> design()
{
    std::array<double, CrunchModel::taps> h {};
    double S = 0.0;
    for (int i = 0; i < CrunchModel::taps; ++i)
    {
        const double t = i - 48;
        // At t = 0 the sinc's limit of 1/4 replaces the 0/0 the general formula would give.
        const double s = t == 0 ? 0.25
                                : std::sin (t * juce::MathConstants<double>::pi / 4.0)
                                      / (t * juce::MathConstants<double>::pi);
        // Kaiser window: 1 at the centre tap and 1/I0(7.857) at the end taps t = ±48.
        const double w = besselI0 (7.857 * std::sqrt (1.0 - (t / 48.0) * (t / 48.0))) / besselI0 (7.857);
        h[(size_t) i] = s * w;
        S += h[(size_t) i];
    }
    for (auto& v : h)
        v /= S;
    return h;
}

const std::array<double, CrunchModel::taps>& normalised()
{
    static const auto h = design();
    return h;
}
} // namespace

const std::array<float, CrunchModel::taps>& CrunchModel::kernel()
{
    static const auto k = []
    {
        std::array<float, taps> result {};
        for (int i = 0; i < taps; ++i)
            result[(size_t) i] = (float) normalised()[(size_t) (96 - i)];
        return result;
    }();
    return k;
}

float CrunchModel::polyphase (int p, int k)
{
    // Phase p at input age a = 24 - k uses h[p + 4a]. For example p = 3, k = 0 gives i = 99, past
    // the last tap, so the result is 0. The factor 4 restores the gain lost to the three zeros
    // inserted per input.
    const int i = 96 + p - 4 * k;
    return i > 96 ? 0.0f : (float) (4.0 * normalised()[(size_t) i]);
}

void CrunchModel::clear()
{
    input.fill (0.0);
    upsampled.fill (0.0);
    inputIndex = upsampledIndex = 0;
    deemphasisState = 0.0;
}

double CrunchModel::process (double e, double drive, double norm)
{
    inputIndex = (inputIndex + 1) % 25;
    // Writing both halves keeps the window inputIndex+1 .. inputIndex+25 in range, oldest first.
    input[(size_t) inputIndex] = input[(size_t) inputIndex + 25] = e;

    for (int p = 0; p < 4; ++p)
    {
        double y = 0.0;
        for (int k = 0; k < 25; ++k)
            y += polyphase (p, k) * input[(size_t) (inputIndex + 1 + k)];
        const double z = juce::jlimit (-juce::MathConstants<double>::halfPi, juce::MathConstants<double>::halfPi,
                                       y * drive);
        const double z2 = z * z;
        const double shaped =
            z * (1.0 + z2 * (-0.16666648 + z2 * (0.008332899 + z2 * (-0.00019800862 + z2 * 2.5904228e-6)))) / norm;
        upsampledIndex = (upsampledIndex + 1) % 100;
        upsampled[(size_t) upsampledIndex] = upsampled[(size_t) upsampledIndex + 100] = shaped;
    }

    // Ages 99 down to 3 at the four-times rate.
    double d = 0.0;
    for (int k = 0; k < taps; ++k)
        d += kernel()[(size_t) k] * upsampled[(size_t) (upsampledIndex + 1 + k)];
    return d;
}
} // namespace Lanternmoth::Models

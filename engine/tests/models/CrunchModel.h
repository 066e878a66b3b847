#pragma once

#include <array>

namespace Lanternmoth::Models
{
// Reference model of the band section's crunch for one channel: the
// emphasised mid band four times oversampled through a 97-tap
// Kaiser-windowed FIR (polyphase), shaped by an odd ninth-order sine with
// the drive M and the normalisation, decimated through the same FIR, and
// de-emphasised. The kernel is designed in double precision and stored as
// float; the sums are double precision.
class CrunchModel
{
public:
    static constexpr int taps = 97;

    // The kernel of a 4x half-band-ish low-pass, designed once.
    static const std::array<float, taps>& kernel();
    // Up-sampling coefficients of phase p for input k (0 = oldest of 25).
    static float polyphase (int p, int k);

    void clear();
    // One emphasised input sample in, one crunched (not yet de-emphasised) output.
    double process (double emphasised, double drive, double norm);

    double deemphasisState = 0.0;

private:
    std::array<double, 50> input {};
    std::array<double, 200> upsampled {};
    int inputIndex = 0, upsampledIndex = 0;
};
} // namespace Lanternmoth::Models

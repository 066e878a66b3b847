#pragma once

#include <juce_dsp/juce_dsp.h>

namespace Lanternmoth::Models
{
// Reference model of the master EQ, in double precision: a low side and a
// high side, each a 12 dB/oct Butterworth cut (Q 0.707) or a -6 dB shelf at
// the same corner; a Cut side at the very edge of the band is skipped.
// Coefficients are worked out in single precision, as the module's are.
class EQModel
{
public:
    void prepare (double sampleRate);
    void reset();

    // Clamped to 20 .. 20000 Hz; 0 Cut, 1 Shelf.
    void setLowCutoff (float hz);
    void setHighCutoff (float hz);
    void setLowMode (int mode);
    void setHighMode (int mode);

    float getLowCutoff() const { return lowCutoff; }
    float getHighCutoff() const { return highCutoff; }
    int getLowMode() const { return lowMode; }
    int getHighMode() const { return highMode; }

    void process (const juce::dsp::AudioBlock<double>& block);

private:
    using Filter = juce::dsp::IIR::Filter<double>;
    using Coefficients = juce::dsp::IIR::Coefficients<double>;

    float corner (float cutoff) const;
    void updateLowSide();
    void updateHighSide();

    // [0] channel 0, [1] every other channel.
    Filter lowFilter[2], highFilter[2];
    float lowCutoff = 20.0f, highCutoff = 20000.0f;
    int lowMode = 0, highMode = 0;
    double sampleRate = 44100.0;
};
} // namespace Lanternmoth::Models

#pragma once

#include "engine/DSPModule.h"
#include "engine/Biquad4.h"

namespace Lanternmoth
{
// Master EQ: a low side and a high side, each a 12 dB/oct cut or a -6 dB
// shelf at the same corner. A side set to Cut at the very edge of the audio
// band is skipped, so the defaults leave the signal untouched.
class EQModule : public DSPModule
{
public:
    enum Mode
    {
        cut = 0,
        shelf = 1
    };

    static constexpr float minCutoff = 20.0f;
    static constexpr float maxCutoff = 20000.0f;

    EQModule();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& block) override;
    void reset() override;

    void setLowCutoff (float hz);
    void setHighCutoff (float hz);
    void setLowMode (int mode);
    void setHighMode (int mode);

    float getLowCutoff() const noexcept { return lowCutoff; }
    float getHighCutoff() const noexcept { return highCutoff; }
    int getLowMode() const noexcept { return lowMode; }
    int getHighMode() const noexcept { return highMode; }

private:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    float cornerFor (float cutoff) const noexcept;
    void updateLowSide() noexcept;
    void updateHighSide() noexcept;
    void processBothSides (float* left, float* right, size_t n) noexcept;

    // The framework's biquad, lane 0 for channel 0 and lane 1 for every other
    // channel.
    VectorMath::Biquad4 lowFilter, highFilter;
    Coefficients::Ptr lowCoefficients;
    Coefficients::Ptr highCoefficients;
    float lowCutoff = minCutoff;
    float highCutoff = maxCutoff;
    int lowMode = cut;
    int highMode = cut;
    double sampleRate = 44100.0;
};
} // namespace Lanternmoth

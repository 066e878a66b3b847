#pragma once

#include "engine/DSPModule.h"

namespace Lanternmoth
{
// Master EQ: a low side and a high side, each a 12 dB/oct cut or a shelf.
class EQModule : public DSPModule
{
public:
    enum Mode
    {
        cut = 0,
        shelf = 1
    };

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
    double sampleRate = 44100.0;
    float lowCutoff = 20.0f;
    float highCutoff = 20000.0f;
    int lowMode = cut;
    int highMode = cut;
};
} // namespace Lanternmoth

#include "tools/host/TestSignal.h"

#include <cmath>

namespace Lanternmoth::Host
{
juce::AudioBuffer<float> makeDrumLoop (double sampleRate, double seconds, int channels)
{
    const int n = (int) std::ceil (sampleRate * seconds);
    juce::AudioBuffer<float> out (channels, n);
    out.clear();

    juce::Random noise (0x1a2b3c);
    const double beat = 0.5; // seconds per beat at 120 BPM
    const double sixteenth = beat / 4.0;
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        const double tb = std::fmod (t, beat);
        const int beatIndex = (int) (t / beat);
        const double t16 = std::fmod (t, sixteenth);

        // Kick on every beat: a falling sine with a click.
        const double kickPhase = twoPi * (45.0 * tb + 60.0 * (1.0 - std::exp (-tb * 30.0)) / 30.0);
        double kick = std::sin (kickPhase) * std::exp (-tb * 9.0);

        // Snare on beats 2 and 4: a tone plus noise.
        double snare = 0.0;
        if (beatIndex % 2 == 1)
            snare = (0.5 * std::sin (twoPi * 190.0 * tb) + 0.6 * (noise.nextFloat() * 2.0 - 1.0))
                    * std::exp (-tb * 18.0);
        else
            (void) noise.nextFloat();

        // Hats on sixteenths: short bright noise.
        const double hat = 0.25 * (noise.nextFloat() * 2.0 - 1.0) * std::exp (-t16 * 80.0);

        const double mono = 0.45 * kick + 0.3 * snare;
        for (int c = 0; c < channels; ++c)
        {
            const double pan = channels > 1 ? (c == 0 ? 0.8 : 1.2) : 1.0;
            out.setSample (c, i, (float) (mono + hat * pan * (c == 0 ? 1.0 : -0.7)));
        }
    }
    return out;
}
} // namespace Lanternmoth::Host

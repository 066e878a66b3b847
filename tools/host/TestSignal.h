#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Lanternmoth::Host
{
// A deterministic drum-like loop at 120 BPM: kick, snare and hats, in stereo
// with a little width, peaking near -1.5 dBFS.
juce::AudioBuffer<float> makeDrumLoop (double sampleRate, double seconds, int channels = 2);
} // namespace Lanternmoth::Host

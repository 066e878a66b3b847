// The processor-module files the state loader reaches, compiled on their own
// for the fuzz build: the processor, its parameters and the parameter state
// tree, with the two audio-basics files and the colour class they need.
#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

#include <juce_audio_basics/buffers/juce_AudioChannelSet.cpp>
#include <juce_audio_basics/buffers/juce_FloatVectorOperations.cpp>
#include <juce_graphics/colour/juce_Colour.cpp>

#include <juce_audio_processors/processors/juce_AudioProcessor.cpp>
#include <juce_audio_processors/processors/juce_AudioProcessorParameterGroup.cpp>
#include <juce_audio_processors/utilities/juce_AudioParameterBool.cpp>
#include <juce_audio_processors/utilities/juce_AudioParameterChoice.cpp>
#include <juce_audio_processors/utilities/juce_AudioParameterFloat.cpp>
#include <juce_audio_processors/utilities/juce_AudioProcessorParameterWithID.cpp>
#include <juce_audio_processors/utilities/juce_AudioProcessorValueTreeState.cpp>
#include <juce_audio_processors/utilities/juce_RangedAudioParameter.cpp>

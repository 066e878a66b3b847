#include "engine/LanternmothAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ParameterLayout, Placeholder) { LanternmothAudioProcessor p; EXPECT_EQ (p.getParameters().size(), 41); }

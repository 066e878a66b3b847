#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace Lanternmoth::Testing
{
// For tests of state that lives once per process (a keeper created on first
// use, a switch read from the environment once): the test runs its body in
// a fresh run of the test program, started with the given environment, so
// its outcome does not depend on which tests ran before it in this process.
//
//     if (! isFreshProcessRun())
//         return expectPassInFreshProcess ({ { "NAME", "value" } });
//     ... the body ...
//
// True inside the fresh run made for the current test.
bool isFreshProcessRun();

// Runs the current test alone in a fresh process of the test program, with
// these variables added to the environment, and reports a failure (with the
// child's output) unless it passed.
void expectPassInFreshProcess (const std::vector<std::pair<juce::String, juce::String>>& environment = {});
} // namespace Lanternmoth::Testing

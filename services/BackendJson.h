#pragma once

#include <juce_core/juce_core.h>

namespace Lanternmoth
{
// The deepest nesting of objects and arrays a backend reply may have.
constexpr int maxReplyNesting = 32;

// Strict JSON on one line, for request bodies. Unlike the framework's writer
// every control character is escaped as JSON allows (BEL included), text is
// UTF-8, numbers that are not finite become null, and so do methods and
// binary data. Object keys keep their order. Nesting beyond 64 levels (or a
// cycle) is cut off as null.
juce::String toStrictJson (const juce::var& value);

// The reply body as a JSON object, or void. Parsed only when the body begins
// with "{" (after white space) and its nesting, counted outside strings, is at
// most 32 deep: the framework's parser recurses without a limit. Anything
// that does not parse to an object is void.
juce::var parseReplyObject (const juce::String& body);

// Whether the framework's parser may safely be given this text: nesting at
// most maxDepth deep, counted the way the parser reads the text.
bool isSafeToParse (const juce::String& text, int maxDepth);
} // namespace Lanternmoth

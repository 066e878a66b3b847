/*
 * Feeds in-memory text to readPresetStream and checks four things: its byte limit, its content
 * checks, that a refused read leaves the output string unchanged, and that a set cancel flag makes
 * the read fail.
 */
#include "presets/PresetFiles.h"

#include <gtest/gtest.h>

namespace
{
using Lanternmoth::readPresetStream;

juce::String paddedState (int size)
{
    const juce::String head ("<Lanternmoth><PARAM id=\"inputGain\" value=\"-6\"/><!--");
    const juce::String tail ("--></Lanternmoth>");
    // head and tail are ASCII, so the one-byte x filler gives text of exactly size bytes. size
    // must be at least the two lengths added together.
    return head + juce::String::repeatedString ("x", size - head.length() - tail.length()) + tail;
}

bool read (const juce::String& text, juce::String& out, const std::atomic<bool>* cancel = nullptr)
{
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    return readPresetStream (in, out, cancel);
}

TEST (PresetFiles, StreamsUpToTheLimitPassTheLoaderChecks)
{
    juce::String out;
    ASSERT_TRUE (read (paddedState (262144), out));
    EXPECT_EQ (out.length(), 262144);

    // Each refused read below must leave this value in out.
    out = "unchanged";
    // 262145 is one byte over the limit. Empty text, a wrong root element and a malformed PARAM
    // are refused as well.
    EXPECT_FALSE (read (paddedState (262145), out)) << "one byte over the limit";
    EXPECT_FALSE (read ("", out));
    EXPECT_FALSE (read ("<State/>", out));
    EXPECT_FALSE (read ("<Lanternmoth><PARAM>1</PARAM></Lanternmoth>", out));
    EXPECT_EQ (out, "unchanged");
}

TEST (PresetFiles, ASetCancelFlagStopsTheRead)
{
    juce::String out;
    std::atomic<bool> cancel { true };
    EXPECT_FALSE (read (paddedState (1000), out, &cancel));
    cancel = false;
    // A cleared flag lets the same text through, so the failure above came from the flag alone.
    EXPECT_TRUE (read (paddedState (1000), out, &cancel));
}
} // namespace

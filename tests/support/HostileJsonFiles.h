#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

namespace Lanternmoth::Testing
{
// The object {members} padded with blanks to exactly `size` bytes (at least
// its own length).
std::string jsonObjectOfSize (const std::string& members, size_t size);

// Writes the bytes as the file's whole content (parent folders created).
void writeBytes (const juce::File& file, const std::string& bytes);

// What a user's folder may hold in the place of one of the editor's small
// JSON files. Each case keeps the given members (which would apply on their
// own), so a reader that stops at the members, or parses what it should not,
// shows it.
struct HostileJsonFile
{
    const char* description;
    std::function<void (const juce::File& target, const std::string& members)> place;
};

const std::vector<HostileJsonFile>& hostileJsonFiles();
} // namespace Lanternmoth::Testing

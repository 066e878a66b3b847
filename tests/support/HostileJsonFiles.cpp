/*
 * Writes harmful contents at the path of one of the editor's JSON files. jsonObjectOfSize pads an
 * object to an exact byte count, and writeBytes replaces a file's whole content. hostileJsonFiles
 * lists each case with a function that places it, keeping the caller's members inside wherever the
 * case writes content.
 */
#include "tests/support/HostileJsonFiles.h"

#include <sys/stat.h>

namespace Lanternmoth::Testing
{
std::string jsonObjectOfSize (const std::string& members, size_t size)
{
    auto text = "{" + members;
    // With members "a":1 (5 bytes) and size 10, "{" plus the members is 6 bytes, so 3 blanks are
    // added and the closing brace makes 10; a size under the object's own length adds nothing.
    if (text.size() + 1 < size)
        text.append (size - text.size() - 1, ' ');
    return text + "}";
}

// Both results are discarded, so a failed write is not reported.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    (void) file.getParentDirectory().createDirectory();
    (void) file.replaceWithData (bytes.data(), bytes.size());
}

const std::vector<HostileJsonFile>& hostileJsonFiles()
{
    // Built once, on the first call. The padding counts are exact: 32 brackets inside the outer
    // object make 33 levels, and 1048577 bytes is one over 1 MiB (1048576).
    static const std::vector<HostileJsonFile> cases {
        { "65536 nested [ (the framework's parser would overflow its stack)",
          [] (const juce::File& f, const std::string& m)
          { writeBytes (f, "{" + m + ", \"pad\": " + std::string (65536, '[') + "}"); } },
        { "33 levels of nesting", [] (const juce::File& f, const std::string& m)
          { writeBytes (f, "{" + m + ", \"pad\": " + std::string (32, '[') + std::string (32, ']') + "}"); } },
        { "one byte over 1 MiB",
          [] (const juce::File& f, const std::string& m) { writeBytes (f, jsonObjectOfSize (m, 1048577)); } },
        { "an overlong UTF-8 form",
          [] (const juce::File& f, const std::string& m) { writeBytes (f, "{" + m + ", \"pad\": \"\xc0\xaf\"}"); } },
        { "a UTF-16 surrogate in UTF-8", [] (const juce::File& f, const std::string& m)
          { writeBytes (f, "{" + m + ", \"pad\": \"\xed\xa0\x80\"}"); } },
        { "a NUL byte after the object (text would end there)", [] (const juce::File& f, const std::string& m)
          { writeBytes (f, "{" + m + "}" + std::string (1, '\0') + "[[["); } },
        { "a root that is not an object",
          [] (const juce::File& f, const std::string& m) { writeBytes (f, "[{" + m + "}]"); } },
        { "text that is not JSON", [] (const juce::File& f, const std::string& m) { writeBytes (f, "{" + m + ","); } },
        { "a folder",
          [] (const juce::File& f, const std::string&)
          {
              (void) f.deleteRecursively();
              (void) f.createDirectory();
          } },
        { "a FIFO",
          [] (const juce::File& f, const std::string&)
          {
              (void) f.deleteRecursively();
              (void) f.getParentDirectory().createDirectory();
              (void) ::mkfifo (f.getFullPathName().toRawUTF8(), 0600);
          } },
    };
    return cases;
}
} // namespace Lanternmoth::Testing

#pragma once

// A zip writer that puts every byte down itself, so that an archive can say
// whatever a hostile one says: lying sizes, odd flags, entries that share
// their data. Header-only, for the tests and the benchmarks alike.

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace Lanternmoth::Testing
{
// One entry of a zip archive written byte by byte, so that every field can
// say what a hostile archive says.
struct RawZipEntry
{
    std::string name;
    std::string data;        // the entry's content before compression
    bool deflate = false;    // compress the data (method 8) unless rawData is given
    std::string rawData;     // when not empty: the stored bytes exactly (method from `method`)
    juce::uint16 method = 0; // used with rawData
    juce::uint16 flags = 0x0800;
    juce::uint32 externalAttributes = 0;
    juce::int64 declaredSize = -1;       // uncompressed size written, -1: the true one
    juce::int64 declaredCompressed = -1; // compressed size written, -1: the true one
    int sharesDataOf = -1;               // index of an earlier entry whose local header and data this one points at
};

inline std::string deflateRaw (const std::string& data)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream z (out, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
        z.write (data.data(), data.size());
        z.flush();
    }
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

// Deflate blocks that inflate to nothing, about the given number of bytes of
// them: each is a dynamic-Huffman block whose code tables hold only the end
// code, so the inflater builds its tables afresh every eleven bytes or so
// and writes nothing. An empty stored block at the end leaves the stream on
// a byte boundary and not final, so a deflate stream can follow.
inline std::string emptyDeflateBlocks (size_t bytes)
{
    std::string out;
    juce::uint32 pending = 0;
    int pendingBits = 0;
    const auto put = [&] (juce::uint32 value, int count) // value's low bits first
    {
        for (int i = 0; i < count; ++i)
        {
            pending |= ((value >> i) & 1u) << pendingBits;
            if (++pendingBits == 8)
            {
                out += (char) pending;
                pending = 0;
                pendingBits = 0;
            }
        }
    };

    // The code-length code gives length 1 to symbols 1 and 18 (codes 0 and
    // 1); its lengths are listed in the format's order up to symbol 1.
    const int order[] = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1 };
    while (out.size() + 16 < bytes)
    {
        put (0, 1);  // not final
        put (2, 2);  // dynamic codes
        put (0, 5);  // 257 literal/length codes
        put (0, 5);  // 1 distance code
        put (14, 4); // 18 code-length code lengths
        for (const int symbol : order)
            put (symbol == 1 || symbol == 18 ? 1 : 0, 3);
        put (1, 1); // 138 zeros ...
        put (127, 7);
        put (1, 1); // ... and 118: literals 0 to 255 unused
        put (107, 7);
        put (0, 1); // the end code, length 1
        put (0, 1); // the one distance code, length 1
        put (0, 1); // the block: its end code only
    }

    put (0, 1); // an empty stored block, not final
    put (0, 2);
    if (pendingBits > 0)
        put (0, 8 - pendingBits);
    out += std::string ("\x00\x00\xff\xff", 4);
    return out;
}

inline juce::uint32 crc32Of (const std::string& data)
{
    juce::uint32 crc = 0xffffffffu;
    for (const char ch : data)
    {
        crc ^= (juce::uint32) (unsigned char) ch;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string buildZip (const std::vector<RawZipEntry>& entries)
{
    std::string out, directory;
    const auto put16 = [] (std::string& s, juce::uint32 v)
    {
        s += (char) (v & 0xff);
        s += (char) ((v >> 8) & 0xff);
    };
    const auto put32 = [&put16] (std::string& s, juce::uint32 v)
    {
        put16 (s, v & 0xffff);
        put16 (s, v >> 16);
    };

    struct Written
    {
        juce::uint16 method;
        juce::uint32 crc, compressed, size, offset;
    };
    std::vector<Written> written;

    for (const auto& e : entries)
    {
        Written w {};
        if (e.sharesDataOf >= 0)
        {
            w = written[(size_t) e.sharesDataOf];
        }
        else
        {
            const bool raw = ! e.rawData.empty();
            const auto stored = raw ? e.rawData : (e.deflate ? deflateRaw (e.data) : e.data);
            w.method = raw ? e.method : (e.deflate ? 8 : 0);
            w.size = (juce::uint32) (e.declaredSize >= 0 ? e.declaredSize : (juce::int64) e.data.size());
            w.compressed = (juce::uint32) (e.declaredCompressed >= 0 ? e.declaredCompressed
                                                                     : (juce::int64) stored.size());
            w.crc = crc32Of (e.data);
            w.offset = (juce::uint32) out.size();

            put32 (out, 0x04034b50);
            put16 (out, 20);
            put16 (out, e.flags);
            put16 (out, w.method);
            put16 (out, 0);
            put16 (out, 0x5421);
            put32 (out, w.crc);
            put32 (out, w.compressed);
            put32 (out, w.size);
            put16 (out, (juce::uint32) e.name.size());
            put16 (out, 0);
            out += e.name;
            out += stored;
        }
        written.push_back (w);

        put32 (directory, 0x02014b50);
        put16 (directory, 0x0314);
        put16 (directory, 20);
        put16 (directory, e.flags);
        put16 (directory, w.method);
        put16 (directory, 0);
        put16 (directory, 0x5421);
        put32 (directory, w.crc);
        put32 (directory, w.compressed);
        put32 (directory, w.size);
        put16 (directory, (juce::uint32) e.name.size());
        put16 (directory, 0);
        put16 (directory, 0);
        put16 (directory, 0);
        put16 (directory, 0);
        put32 (directory, e.externalAttributes);
        put32 (directory, w.offset);
        directory += e.name;
    }

    const auto directoryStart = (juce::uint32) out.size();
    out += directory;
    put32 (out, 0x06054b50);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, (juce::uint32) entries.size());
    put16 (out, (juce::uint32) entries.size());
    put32 (out, (juce::uint32) directory.size());
    put32 (out, directoryStart);
    put16 (out, 0);
    return out;
}

inline juce::File writeZip (const juce::File& file, const std::vector<RawZipEntry>& entries)
{
    const auto bytes = buildZip (entries);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

// A preset entry whose deflate data is the given number of bytes of empty
// blocks and then the text: valid, but slow to inflate.
inline RawZipEntry slowPresetEntry (const std::string& name, const std::string& text, size_t paddingBytes)
{
    RawZipEntry e;
    e.name = name;
    e.data = text;
    e.method = 8;
    e.rawData = emptyDeflateBlocks (paddingBytes) + deflateRaw (text);
    return e;
}

// What was reported from outside: a 16 MiB archive whose 1024 entries all
// point at the same slow data, each a valid preset once inflated.
inline std::vector<RawZipEntry> entriesSharingOneSlowData (const std::string& text)
{
    const int entries = 1024;
    const size_t directoryBytes = (size_t) entries * (46 + 16) + 22;
    std::vector<RawZipEntry> all { slowPresetEntry ("p0.preset", text,
                                                    (size_t) 16 * 1024 * 1024 - directoryBytes - 4096) };
    for (int i = 1; i < entries; ++i)
    {
        RawZipEntry e;
        e.name = "p" + std::to_string (i) + ".preset";
        e.sharesDataOf = 0;
        all.push_back (e);
    }
    return all;
}
} // namespace Lanternmoth::Testing

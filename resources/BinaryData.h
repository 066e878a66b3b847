#pragma once

// The embedded resource set. The art generator writes the table at build
// time; each entry is one file it made (or the display font), named by the
// identifier rule: characters other than letters, digits and underscores are
// dropped, the dot before the extension becomes an underscore, and a name that
// starts with a digit gets a leading underscore.
//
// Use Lanternmoth::Art::findEmbeddedResource rather than this table.

namespace Lanternmoth::BinaryData
{
struct Resource
{
    const char* name; // identifier, e.g. "background_jpg"
    int hash;         // h = h * 31 + c over the identifier's signed chars
    const char* data; // the bytes, followed by one zero byte
    int size;         // byte count, without that zero
};

extern const Resource resources[];
extern const int numResources;
} // namespace Lanternmoth::BinaryData

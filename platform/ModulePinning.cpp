/*
 * Maps an address to the shared object that holds it through dladdr, then uses dlopen with
 * RTLD_NOLOAD either to pin that object with RTLD_NODELETE or to test whether a path is already
 * mapped, so nothing new is ever loaded.
 */
#include "platform/ModulePinning.h"

#include <dlfcn.h>

namespace Lanternmoth::Platform
{
juce::File getModuleContaining (const void* address)
{
    Dl_info info {};
    if (address == nullptr || ::dladdr (address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    const auto path = juce::String::fromUTF8 (info.dli_fname);
    // A name that dladdr reports without an absolute path yields an empty file rather than one
    // resolved against some folder.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool pinModuleContaining (const void* address)
{
    const auto module = getModuleContaining (address);
    if (module == juce::File())
        return false;

    // NOLOAD finds the object already mapped; NODELETE keeps it mapped for
    // good. The handle is deliberately never closed.
    return ::dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

bool isModuleLoaded (const juce::File& module)
{
    if (module == juce::File())
        return false;
    auto* handle = ::dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose (handle);
    return true;
}
} // namespace Lanternmoth::Platform

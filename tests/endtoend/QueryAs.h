#pragma once

// For the raw VST3 hosts of the end-to-end tests: one of a plug-in object's
// interfaces, asked for as a host asks for it.

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wsign-conversion", "-Wextra-semi", "-Wfloat-equal", "-Wcast-align",
                                     "-Wunused-parameter", "-Woverloaded-virtual", "-Wpedantic")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/smartpointer.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace Lanternmoth::Testing
{
// The interface, owned (released when the pointer goes), or nullptr when
// the object is null or does not offer it.
template <typename Interface>
Steinberg::IPtr<Interface> queryAs (Steinberg::FUnknown* object, const Steinberg::TUID iid)
{
    void* result = nullptr;
    if (object != nullptr && object->queryInterface (iid, &result) == Steinberg::kResultOk && result != nullptr)
        return Steinberg::owned (static_cast<Interface*> (result));
    return nullptr;
}
} // namespace Lanternmoth::Testing

#pragma once

// For the raw VST3 hosts of the end-to-end tests: one of a plug-in object's
// interfaces, asked for as a host asks for it.

#include "tests/endtoend/Vst3Interfaces.h"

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

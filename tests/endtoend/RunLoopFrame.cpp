/*
 * Answers for IPlugFrame and FUnknown itself and passes IRunLoop queries on to the loop it was
 * built with, its own or a shared one, so the plug-in reaches that loop through the frame.
 */
#include "tests/endtoend/RunLoopFrame.h"

namespace Lanternmoth::Testing
{
using namespace Steinberg;

tresult PLUGIN_API RunLoopFrame::queryInterface (const TUID queried, void** obj)
{
    if (FUnknownPrivate::iidEqual (queried, IPlugFrame_iid) || FUnknownPrivate::iidEqual (queried, FUnknown_iid))
    {
        addRef();
        *obj = static_cast<IPlugFrame*> (this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop_iid))
        return loop.queryInterface (queried, obj);
    *obj = nullptr;
    return kNoInterface;
}
} // namespace Lanternmoth::Testing

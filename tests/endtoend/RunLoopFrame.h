#pragma once

// A Linux host's frame around an editor view: it answers for the host's run
// loop (its own, or one it shares with other frames). What the host does when
// the view asks for a size is the subclass's.

#include "tests/endtoend/HostRunLoop.h"

namespace Lanternmoth::Testing
{
class RunLoopFrame : public Steinberg::IPlugFrame
{
public:
    explicit RunLoopFrame (HostRunLoop* sharedLoop = nullptr) : loop (sharedLoop != nullptr ? *sharedLoop : ownLoop) {}
    virtual ~RunLoopFrame() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    HostRunLoop& getLoop() noexcept { return loop; }

    RunLoopFrame (const RunLoopFrame&) = delete;
    RunLoopFrame& operator= (const RunLoopFrame&) = delete;

private:
    HostRunLoop ownLoop;
    HostRunLoop& loop;
    std::atomic<Steinberg::uint32> references { 1 };
};
} // namespace Lanternmoth::Testing

/*
 * Loads the bundle's shared object with dlopen, enters the module, creates the factory's first
 * audio-effect component and its edit controller, connects the two through IConnectionPoint when
 * both offer it, and attaches the controller's editor view to an X11 window with a Frame as its
 * IPlugFrame. Any failure stops the constructor with a message in error, and Parts keeps whatever
 * was already set up. ~Parts then tears that down in reverse order. runUntil turns the frame's run
 * loop, and before each check of the condition it lets the frame take back a size it followed.
 */
#include "tests/endtoend/HostedView.h"
#include "tests/endtoend/QueryAs.h"
#include "tests/endtoend/RunLoopFrame.h"
#include "tests/endtoend/Vst3Interfaces.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace Lanternmoth::Testing
{
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// The host's frame around the view: what the host does with the size the
// view asks for, and its run loop, which serves the plug-in's events.
class Frame final : public RunLoopFrame
{
public:
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        // A refused ask leaves the view at its size; onSize is not called.
        if (sizeAsks == HostedView::SizeAsks::refused)
            return kResultFalse;
        view->onSize (newSize);
        // Only this mode arms the take-back; runUntil applies it before its next check.
        takeBackPending = sizeAsks == HostedView::SizeAsks::followedThenTakenBack;
        return kResultTrue;
    }

    // A size followed is taken back on the host's next turn of its loop.
    void takeBackSize (IPlugView* view)
    {
        // exchange clears the flag, so each followed ask is taken back once.
        if (view == nullptr || ! std::exchange (takeBackPending, false))
            return;
        // The host's own size, the width and height given to the constructor.
        ViewRect size { 0, 0, hostWidth, hostHeight };
        view->onSize (&size);
    }

    HostedView::SizeAsks sizeAsks = HostedView::SizeAsks::followed;
    int hostWidth = 0, hostHeight = 0;
    bool takeBackPending = false;
};
} // namespace

struct HostedView::Parts
{
    ~Parts()
    {
        // The view leaves its window and drops the frame before the objects behind it are
        // terminated.
        if (view != nullptr)
        {
            view->removed();
            view->setFrame (nullptr);
            view = nullptr;
        }
        if (connected)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        // Connection points are released before terminate, so no reference to them outlives the
        // objects.
        componentPoint = controllerPoint = nullptr;
        if (controller != nullptr)
            controller->terminate();
        if (component != nullptr)
            component->terminate();
        controller = nullptr;
        component = nullptr;
        factory = nullptr;
        // exitModule is only non-null after ModuleEntry succeeded, so ModuleExit never runs for a
        // module that did not enter.
        if (exitModule != nullptr)
            exitModule();
        // Every interface pointer is nulled above, inside the body: members are destroyed only
        // after the body ends, and releasing them after dlclose would call into unloaded code.
        if (module != nullptr)
            dlclose (module);
    }

    void* module = nullptr;
    bool (*exitModule)() = nullptr;
    IPtr<IPluginFactory> factory;
    IPtr<IComponent> component;
    IPtr<IEditController> controller;
    IPtr<IConnectionPoint> componentPoint, controllerPoint;
    bool connected = false;
    Frame frame;
    IPtr<IPlugView> view;
};

HostedView::HostedView (const juce::File& bundle, unsigned long parentWindow, int width, int height, SizeAsks sizeAsks)
    : parts (std::make_unique<Parts>())
{
    auto& p = *parts;
    p.frame.sizeAsks = sizeAsks;
    p.frame.hostWidth = width;
    p.frame.hostHeight = height;
    // Joined as text: the bundle path may hold ".." steps, which the system resolves.
    const auto so = bundle.getFullPathName() + "/Contents/x86_64-linux/Lanternmoth.so";
    // RTLD_NOW resolves every symbol now, so an unresolved one fails here rather than at a later
    // call.
    p.module = dlopen (so.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (p.module == nullptr)
    {
        error = "dlopen failed: " + juce::String (dlerror());
        return;
    }
    const auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (p.module, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (p.module, "GetPluginFactory"));
    p.exitModule = reinterpret_cast<bool (*)()> (dlsym (p.module, "ModuleExit"));
    // The || order means ModuleEntry is called only when all three symbols are found.
    if (entry == nullptr || getFactory == nullptr || p.exitModule == nullptr || ! entry (p.module))
    {
        // Cleared so that ~Parts does not call ModuleExit for a module that never entered.
        p.exitModule = nullptr;
        error = "the module does not enter";
        return;
    }
    // owned adopts the reference that GetPluginFactory returns, without adding another.
    p.factory = owned (getFactory());

    const auto create = [&p] (const TUID cid, const TUID iid) -> FUnknown*
    {
        void* object = nullptr;
        return p.factory->createInstance (cid, iid, &object) == kResultOk ? static_cast<FUnknown*> (object) : nullptr;
    };
    // Stops at the first class whose category is the audio effect.
    for (int32 i = 0; p.factory != nullptr && i < p.factory->countClasses() && p.component == nullptr; ++i)
    {
        PClassInfo info {};
        if (p.factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            p.component = owned (static_cast<IComponent*> (create (info.cid, IComponent_iid)));
    }
    if (p.component == nullptr || p.component->initialize (nullptr) != kResultOk)
    {
        error = "no audio effect component";
        return;
    }
    TUID controllerId {};
    if (p.component->getControllerClassId (controllerId) == kResultOk)
        p.controller = owned (static_cast<IEditController*> (create (controllerId, IEditController_iid)));
    if (p.controller == nullptr || p.controller->initialize (nullptr) != kResultOk)
    {
        error = "no edit controller";
        return;
    }
    p.componentPoint = queryAs<IConnectionPoint> (p.component, IConnectionPoint_iid);
    p.controllerPoint = queryAs<IConnectionPoint> (p.controller, IConnectionPoint_iid);
    // connected is true only when both points exist and both connect calls succeed; ~Parts
    // disconnects only then.
    p.connected = p.componentPoint != nullptr && p.controllerPoint != nullptr
                  && p.componentPoint->connect (p.controllerPoint) == kResultOk
                  && p.controllerPoint->connect (p.componentPoint) == kResultOk;

    p.view = owned (p.controller->createView (ViewType::kEditor));
    // The frame is set first, so the view already has it when attached runs.
    if (p.view == nullptr || p.view->setFrame (&p.frame) != kResultOk
        || p.view->attached (reinterpret_cast<void*> (parentWindow), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        // Nulled so that ~Parts does not call removed on a view that was never attached.
        p.view = nullptr;
        error = "the editor view does not attach";
        return;
    }
    // The host sets its own size once the view is attached.
    ViewRect size { 0, 0, width, height };
    p.view->onSize (&size);
}

HostedView::~HostedView() = default;

bool HostedView::runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto& p = *parts;
    return p.frame.getLoop().runUntil (
        [&p, &condition]
        {
            p.frame.takeBackSize (p.view);
            return condition();
        },
        timeoutMs);
}

// A linear search by title; the UTF-16 title is converted to compare it with the juce::String. A
// missing controller also gives -1.
double HostedView::getParameter (const juce::String& title) const
{
    auto& controller = parts->controller;
    for (int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
    {
        ParameterInfo info {};
        if (controller->getParameterInfo (i, info) == kResultOk
            && juce::String (
                   juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)))
                   == title)
            return controller->getParamNormalized (info.id);
    }
    return -1.0;
}

void HostedView::closeView()
{
    auto& p = *parts;
    if (p.view == nullptr)
        return;
    // Same order as in ~Parts; with view null afterwards, ~Parts skips the view.
    p.view->removed();
    p.view->setFrame (nullptr);
    p.view = nullptr;
}
} // namespace Lanternmoth::Testing

// Conformance of the built bundle with the VST3 contract, spoken to through
// the raw interfaces the way a strict host or a validator does: the exported
// factory, IComponent, IAudioProcessor, IEditController, IUnitInfo and
// IConnectionPoint, with the host-side objects (streams, parameter queues,
// messages) written here.

#include "editor/MainLayout.h"
#include "tests/endtoend/HostRunLoop.h"
#include "tests/endtoend/QueryAs.h"
#include "tests/endtoend/RunLoopFrame.h"
#include "tests/endtoend/Vst3Interfaces.h"
#include "tests/support/BareX11Window.h"
#include "tests/support/HostedPlugin.h"
#include "tests/support/MessageLoopWait.h"
#include "tests/support/RequiredDisplay.h"
#include "tests/support/XTestInput.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <poll.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using Lanternmoth::Testing::HostRunLoop;
using Lanternmoth::Testing::queryAs;

// Each AudioBlock channel buffer holds this many samples, so no block may be longer. It is also
// the block size Instance::start prepares for by default, and the upper end of both the fixed and
// the random block sizes tested below.
constexpr int maxBlock = 8192;

// Reads TChars up to the terminating zero into a UTF-16 string, then lets JUCE convert that to
// UTF-8. A null pointer or an empty text gives an empty string, which several checks below treat
// as "no name".
std::string toUtf8 (const TChar* text)
{
    std::u16string s;
    for (; text != nullptr && *text != 0; ++text)
        s.push_back (static_cast<char16_t> (*text));
    // The cast lets JUCE read the char16_t buffer as its own UTF-16 code-unit type; the buffer
    // lives in s until the conversion returns.
    return juce::String (
               juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (s.c_str())))
        .toStdString();
}

// Fills a String128 the way the SDK hands names back: at most 127 UTF-16 units and then a
// terminating zero, so the 128-unit array always ends in a zero. A longer text is cut off at 127
// units.
void toString128 (const std::string& text, String128 out)
{
    // The UTF-16 copy lives in the string's buffer: the string must outlive it.
    const juce::String kept (text);
    // toUTF16 points into kept's buffer, which is why kept is a named local and not a temporary.
    const auto utf16 = kept.toUTF16();
    int i = 0;
    // Stops at the text's own terminator or at 127 units, whichever comes first; i then indexes
    // the slot for the zero.
    for (; i < 127 && utf16[i] != 0; ++i)
        out[i] = static_cast<TChar> (utf16[i]);
    out[i] = 0;
}

//==============================================================================
// Host-side objects. Each implements one interface with an atomic reference
// count, as the plug-in may hold and release them from its own threads.
template <typename Interface>
class HostObject : public Interface
{
public:
    // Each subclass passes one of the SDK's global interface ID constants, so the stored reference
    // outlives every object that holds it.
    explicit HostObject (const TUID& interfaceIdIn) : interfaceId (interfaceIdIn) {}
    virtual ~HostObject() = default;

    // Answers only for its one interface and for FUnknown. As the COM-style contract requires, a
    // successful query hands out a new reference, so the caller must release it.
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, interfaceId) || FUnknownPrivate::iidEqual (queried, FUnknown_iid))
        {
            // The reference taken here belongs to the caller of queryInterface, not to this
            // object.
            addRef();
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        // The out pointer is cleared on refusal, so callers that test it for null see the refusal
        // too.
        return kNoInterface;
    }

    // The count is atomic because the plug-in may add and release references from its audio or
    // message threads while the test thread does the same.
    uint32 PLUGIN_API addRef() override { return ++references; }

    // When the last reference goes the object deletes itself, so host objects must always be
    // heap-allocated and never live on the stack.
    uint32 PLUGIN_API release() override
    {
        // The decremented value is captured first because after delete this the member may no
        // longer be read.
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    const TUID& interfaceId;
    // The count starts at one: the creator owns that reference. owned() adopts it without adding
    // another, and createInstance hands it straight to the plug-in.
    std::atomic<uint32> references { 1 };
};

// Keeps the attributes of a message in four maps, one per kind. Because of that, the same id set
// as an int and as a string are two separate entries, and a getter of the wrong kind reports
// kResultFalse.
class AttributeList final : public HostObject<IAttributeList>
{
public:
    AttributeList() : HostObject (IAttributeList_iid) {}

    tresult PLUGIN_API setInt (AttrID id, int64 value) override
    {
        // Setting an id again overwrites the earlier value of the same kind.
        ints[id] = value;
        return kResultOk;
    }
    tresult PLUGIN_API getInt (AttrID id, int64& value) override { return get (ints, id, value); }
    tresult PLUGIN_API setFloat (AttrID id, double value) override
    {
        floats[id] = value;
        return kResultOk;
    }
    tresult PLUGIN_API getFloat (AttrID id, double& value) override { return get (floats, id, value); }

    // The text is copied up to its zero, so the caller's buffer may go away straight after the
    // call. A null pointer stores an empty string.
    tresult PLUGIN_API setString (AttrID id, const TChar* text) override
    {
        std::u16string s;
        for (; text != nullptr && *text != 0; ++text)
            s.push_back (static_cast<char16_t> (*text));
        strings[id] = s;
        return kResultOk;
    }

    // sizeInBytes counts bytes, not characters. A buffer too small even for the terminator is
    // refused, and an unknown id is refused as well.
    tresult PLUGIN_API getString (AttrID id, TChar* text, uint32 sizeInBytes) override
    {
        const auto found = strings.find (id);
        if (found == strings.end() || sizeInBytes < sizeof (TChar))
            return kResultFalse;
        // One slot is kept back for the terminator. With 2-byte TChars and sizeInBytes 10 the
        // capacity is 4, so a stored "hello" comes back as "hell" and a zero.
        const auto capacity = sizeInBytes / sizeof (TChar) - 1;
        const auto n = std::min<size_t> (capacity, found->second.size());
        for (size_t i = 0; i < n; ++i)
            text[i] = static_cast<TChar> (found->second[i]);
        text[n] = 0;
        return kResultOk;
    }

    // The bytes are copied, so the plug-in may free its own buffer after the call. A size of zero
    // stores an empty vector.
    tresult PLUGIN_API setBinary (AttrID id, const void* data, uint32 size) override
    {
        const auto* bytes = static_cast<const char*> (data);
        binaries[id].assign (bytes, bytes + size);
        return kResultOk;
    }

    // Hands out a pointer into the map's own vector. It stays valid until that id is set again or
    // the list is destroyed, which for a Message is when the message is released.
    tresult PLUGIN_API getBinary (AttrID id, const void*& data, uint32& size) override
    {
        const auto found = binaries.find (id);
        if (found == binaries.end())
            return kResultFalse;
        data = found->second.data();
        size = static_cast<uint32> (found->second.size());
        return kResultOk;
    }

private:
    // Shared lookup for the int and float getters. A missing id leaves value untouched and returns
    // kResultFalse.
    template <typename Map, typename Value>
    static tresult get (const Map& map, AttrID id, Value& value)
    {
        const auto found = map.find (id);
        if (found == map.end())
            return kResultFalse;
        value = found->second;
        return kResultOk;
    }

    // Keys are std::string, built from the AttrID C strings, so lookups compare the text of the
    // ids and not their addresses.
    std::map<std::string, int64> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::u16string> strings;
    std::map<std::string, std::vector<char>> binaries;
};

// A message owns its id text and its own attribute list. Both are freed with the message when its
// last reference is released.
class Message final : public HostObject<IMessage>
{
public:
    Message() : HostObject (IMessage_iid) {}

    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    // A null id is stored as an empty string, so getMessageID always returns a valid C string.
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId != nullptr ? newId : ""; }
    // Returned without adding a reference: the list belongs to the message and lives as long as it
    // does.
    IAttributeList* PLUGIN_API getAttributes() override { return attributes.get(); }

private:
    std::string id;
    // owned() adopts the list's initial reference, so the IPtr holds the only one and frees the
    // list with the message.
    IPtr<AttributeList> attributes = owned (new AttributeList());
};

// The host context handed to initialize. Its createInstance lets the plug-in make messages and
// attribute lists for talking between its component and controller.
class HostApplication final : public HostObject<IHostApplication>
{
public:
    HostApplication() : HostObject (IHostApplication_iid) {}

    tresult PLUGIN_API getName (String128 name) override
    {
        // The host's name is cut to 127 UTF-16 units by toString128.
        toString128 ("Lanternmoth conformance host", name);
        return kResultOk;
    }

    // Both the class and the interface asked for must be the same ID. Asking for IMessage under
    // any other interface ID is refused.
    tresult PLUGIN_API createInstance (TUID classId, TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (classId, IMessage_iid) && FUnknownPrivate::iidEqual (wanted, IMessage_iid))
        {
            *obj = static_cast<IMessage*> (new Message());
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (classId, IAttributeList_iid)
            && FUnknownPrivate::iidEqual (wanted, IAttributeList_iid))
        {
            *obj = static_cast<IAttributeList*> (new AttributeList());
            return kResultOk;
        }
        *obj = nullptr;
        // Anything else is refused with a null pointer, so the plug-in cannot keep a stale value.
        return kResultFalse;
    }
};

// Counts what the controller tells the host.
class ComponentHandler final : public HostObject<IComponentHandler>
{
public:
    // All calls are accepted. The counters let a test check that gestures are balanced, with as
    // many begins as ends.
    ComponentHandler() : HostObject (IComponentHandler_iid) {}

    tresult PLUGIN_API beginEdit (ParamID) override
    {
        ++begins;
        return kResultOk;
    }
    // The last value per parameter is kept under a mutex because the editor calls this from its
    // own thread while the test thread reads lastEditOf.
    tresult PLUGIN_API performEdit (ParamID id, ParamValue value) override
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            lastEdits[id] = value;
        }
        // The total count is atomic, so it can be read without the lock.
        ++edits;
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (ParamID) override
    {
        ++ends;
        return kResultOk;
    }
    // Flags are ORed together, so a flag reported once stays visible even if later restarts carry
    // other flags. The latency test polls this for kLatencyChanged.
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        restartFlags |= flags;
        return kResultOk;
    }

    // The value last edited for the parameter; -1 when none was.
    double lastEditOf (ParamID id)
    {
        // The same mutex as performEdit, so a read never overlaps a map insert.
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = lastEdits.find (id);
        // -1 is outside the normalised range, so the drag test can wait on ">= 0" to see the first
        // edit of a parameter.
        return found != lastEdits.end() ? found->second : -1.0;
    }

    // Public and atomic, for reading from the test thread while the plug-in's threads write them.
    std::atomic<int> begins { 0 }, edits { 0 }, ends { 0 }, restartFlags { 0 };

private:
    std::mutex mutex;
    std::map<ParamID, double> lastEdits;
};

// A growable byte buffer with one read/write position, playing a host's state stream. The same
// object can be written by getState, then seeked back to 0 and read by setState.
class MemoryStream final : public HostObject<IBStream>
{
public:
    MemoryStream() : HostObject (IBStream_iid) {}
    // Starts at position 0 with the given bytes, ready to be read as saved state.
    explicit MemoryStream (std::vector<char> initial) : HostObject (IBStream_iid), bytes (std::move (initial)) {}

    // Reading at or past the end yields zero bytes but still kResultOk. The reader learns it hit
    // the end from numBytesRead, which is how the corrupt-state cases are fed.
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // position may lie past the end after a seek, so available can be negative. The clamp
        // below turns that, or a negative numBytes, into a read of nothing.
        const auto available = static_cast<int64> (bytes.size()) - position;
        const auto n = static_cast<int32> (std::max<int64> (0, std::min<int64> (numBytes, available)));
        if (n > 0)
            std::memcpy (buffer, bytes.data() + position, static_cast<size_t> (n));
        // position moves only by what was actually read.
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }

    // A negative count is refused before anything moves. Writing past the end grows the buffer to
    // fit.
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // If a seek went beyond the end, resize zero-fills the gap before the write lands after
        // it.
        const auto end = static_cast<size_t> (position + numBytes);
        if (end > bytes.size())
            bytes.resize (end);
        std::memcpy (bytes.data() + position, buffer, static_cast<size_t> (numBytes));
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    // Any mode other than current or end is treated as absolute (kIBSeekSet). A target before 0 is
    // refused and the position stays where it was.
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        int64 target = pos;
        if (mode == kIBSeekCur)
            target = position + pos;
        else if (mode == kIBSeekEnd)
            target = static_cast<int64> (bytes.size()) + pos;
        if (target < 0)
            return kResultFalse;
        // A target past the end is allowed; reads there return nothing and writes grow the buffer.
        position = target;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    // A null out pointer is an invalid argument.
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;
        *pos = position;
        return kResultOk;
    }

    // Everything written so far, whatever the current position.
    const std::vector<char>& data() const { return bytes; }

private:
    std::vector<char> bytes;
    int64 position = 0;
};

// Holds the points in the order they are added, with no sorting and no range checks. Out-of-order
// offsets, offsets past the block, NaN or out-of-range values reach the plug-in exactly as a test
// wrote them.
class ValueQueue final : public HostObject<IParamValueQueue>
{
public:
    explicit ValueQueue (ParamID idIn) : HostObject (IParamValueQueue_iid), id (idIn) {}

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32> (points.size()); }

    // Indices outside the list are refused and leave offset and value untouched.
    tresult PLUGIN_API getPoint (int32 index, int32& offset, ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        offset = points[static_cast<size_t> (index)].first;
        value = points[static_cast<size_t> (index)].second;
        return kResultOk;
    }

    // Always succeeds and reports the new point's index, which is the previous count.
    tresult PLUGIN_API addPoint (int32 offset, ParamValue value, int32& index) override
    {
        index = getPointCount();
        points.emplace_back (offset, value);
        return kResultOk;
    }

private:
    ParamID id;
    std::vector<std::pair<int32, ParamValue>> points;
};

// One queue per parameter id. Asking again for an id already present returns its queue instead of
// a second one, so repeated add() calls for one id build up a single queue of points.
class ParameterChanges final : public HostObject<IParameterChanges>
{
public:
    ParameterChanges() : HostObject (IParameterChanges_iid) {}

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }

    IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        // An index out of range gives null, not an error code, as the interface expects.
        return index >= 0 && index < getParameterCount() ? queues[static_cast<size_t> (index)].get() : nullptr;
    }

    IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, int32& index) override
    {
        // Linear search. Queue counts here are small: one per parameter at most.
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->getParameterId() == id)
            {
                index = static_cast<int32> (i);
                return queues[i].get();
            }
        index = getParameterCount();
        // owned() adopts the new queue's reference. The vector of IPtrs keeps each queue alive as
        // long as the changes object.
        queues.push_back (owned (new ValueQueue (id)));
        return queues.back().get();
    }

    // Adds one point for one parameter. For example, the four add calls for the gain at offsets 0,
    // 17, 255 and 511 become one queue with four points in that order.
    void add (ParamID id, int32 offset, ParamValue value)
    {
        int32 index = 0, point = 0;
        addParameterData (id, index)->addPoint (offset, value, point);
    }

private:
    std::vector<IPtr<ValueQueue>> queues;
};

//==============================================================================
// A Linux host's frame around an editor view: the view asks it for sizes, and
// it answers for the host's run loop (its own, or one it shares with other
// frames). Lives on the test's stack.
class HostFrame final : public Lanternmoth::Testing::RunLoopFrame
{
public:
    // Only keeps a reference to the window, so the window must outlive the frame, as
    // AttachedView's member order ensures.
    explicit HostFrame (Lanternmoth::Testing::BareX11Window& windowIn, HostRunLoop* sharedLoop = nullptr)
        : RunLoopFrame (sharedLoop)
        , window (windowIn)
    {
    }

    // A host that follows a size the view asks for resizes its window and
    // confirms the size with onSize. A scripted one answers from its loop
    // with a size of its own instead, or follows and then sets sizes of its
    // own layout on its next passes.
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        // Either pointer missing is refused before anything is recorded.
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        // Every ask is recorded, whichever way the host then responds, so tests can count how
        // often the view asked.
        asked.push_back (*newSize);
        // A scripted answer takes precedence over following. It is queued rather than applied
        // here, so the view sees it only on a later pass of runUntil, as with a host that replies
        // from its loop.
        if (answer)
        {
            answers.push_back ({ view, answer (*newSize) });
        }
        else if (follows)
        {
            // A following host applies the size at once, from inside the view's own call, so
            // onSize runs nested within resizeView.
            setViewSize (*view, newSize->getWidth(), newSize->getHeight());
            // The extra layout passes are queued behind the followed size and are set one per pass
            // of runUntil.
            if (afterFollowing)
                for (const auto& size : afterFollowing (*newSize))
                    answers.push_back ({ view, size });
        }
        // kResultTrue in every case, even when the frame neither follows nor answers, so the view
        // cannot tell a scripted host from one that follows.
        return kResultTrue;
    }

    // What the host does when its user drags the window to a size.
    void setViewSize (IPlugView& view, int width, int height)
    {
        // Counts every size set, whether the user's, a followed ask or a queued answer. The
        // restore test checks this count.
        ++resizes;
        // The window is resized before onSize, so when the view lays itself out its parent already
        // has the new size.
        window.setSize (width, height);
        ViewRect size { 0, 0, width, height };
        view.onSize (&size);
    }

    // Whether the host has no size left to set and the plug-in no message
    // left to handle: every ask the view makes for what it was given has
    // reached resizeView by then.
    bool settled() { return answers.empty() && getLoop().isIdle(); }

    // The host's loop for a while.
    void run (int milliseconds)
    {
        // A condition that never holds makes runUntil run for the whole time.
        runUntil ([] { return false; }, milliseconds);
    }

    // The same until the condition holds; false when it never did.
    bool runUntil (const std::function<bool()>& done, int timeoutMs)
    {
        // Deadline on JUCE's millisecond counter, measured from the call.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            // The condition is checked before each pass. A condition already true returns at once
            // without turning the loop.
            if (done())
                return true;
            // One size a pass, so the plug-in handles each before the next.
            if (! answers.empty())
            {
                // The front answer is copied out before it is erased, because setViewSize may
                // queue further answers through resizeView.
                const auto next = answers.front();
                answers.erase (answers.begin());
                // At most one queued size per pass, so the plug-in handles each onSize, and any
                // ask it makes in response, before the next size arrives.
                setViewSize (*next.view, next.size.getWidth(), next.size.getHeight());
            }
            // One turn of the host's run loop, which delivers the view's timers and X events.
            getLoop().runOnce();
        }
        // A final check after the deadline, so a condition that became true during the last pass
        // still counts as met.
        return done();
    }

    // By default the host follows every ask. Tests that script answers set answer, which takes
    // precedence.
    bool follows = true;
    // Tests clear this before each step and then read what the view asked during that step.
    std::vector<ViewRect> asked;
    int resizes = 0; // sizes the host has set

    // When set, the size the host sets in answer to each size asked.
    std::function<ViewRect (const ViewRect& asked)> answer;

    // When set, the sizes a host that followed an ask sets on its next
    // passes, one a pass (a docked panel laying itself out again).
    std::function<std::vector<ViewRect> (const ViewRect& followed)> afterFollowing;

private:
    // A queued size together with the view it is for. The view pointer is not reference-counted.
    struct Answer
    {
        IPlugView* view;
        ViewRect size;
    };
    std::vector<Answer> answers;

    // Used by setViewSize to resize the X window before telling the view.
    Lanternmoth::Testing::BareX11Window& window;
};

//==============================================================================
// The bundle's shared object, loaded and entered as a Linux host does.
class PluginModule
{
public:
    // Loads the bundle's shared object and enters it the way a Linux VST3 host does: ModuleEntry
    // before anything else, then the factory. Any failure throws, which fails the test in its
    // fixture's construction.
    PluginModule()
    {
        // Joined as text: the bundle path may hold ".." steps, which the system resolves.
        const auto so = Lanternmoth::Testing::HostedPlugin::builtBundle().getFullPathName()
                        + "/Contents/x86_64-linux/Lanternmoth.so";
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here and not
        // halfway through a test. RTLD_LOCAL keeps the module's symbols out of later loads.
        handle = dlopen (so.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw std::runtime_error (std::string ("dlopen failed: ") + dlerror());

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = IPluginFactory* (*) ();
        // The three exports a Linux VST3 module must have. All are looked up before any is called,
        // so a module lacking one is refused untouched.
        const auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
        exitFunction = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit"));
        if (entry == nullptr || getFactory == nullptr || exitFunction == nullptr)
            throw std::runtime_error ("the module does not export ModuleEntry, ModuleExit and GetPluginFactory");
        // ModuleEntry gets the dlopen handle and must succeed before the factory may be asked for.
        if (! entry (handle))
            throw std::runtime_error ("ModuleEntry failed");
        // The factory comes with a reference the host takes over; owned() adopts it without adding
        // one.
        factory = owned (getFactory());
        if (factory == nullptr)
            throw std::runtime_error ("GetPluginFactory returned nothing");
    }

    // Teardown in reverse of entry: the factory reference is released while the module's code is
    // still loaded, then ModuleExit runs, and only then is the library unmapped.
    ~PluginModule()
    {
        // Releasing the factory here, before exitFunction, means its release call still lands in
        // loaded code.
        factory = nullptr;
        exitFunction();
        dlclose (handle);
    }

    // Copies are forbidden: two copies would each call ModuleExit and dlclose on one handle.
    PluginModule (const PluginModule&) = delete;
    PluginModule& operator= (const PluginModule&) = delete;

    // The class ID of the first class in the given category.
    bool findClass (const char* category, TUID cid) const
    {
        // Classes are scanned in factory order and the first match by category wins. The category
        // must match exactly, as strcmp compares it.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
            {
                // The class ID is copied into the caller's TUID, which must have room for sizeof
                // (TUID) bytes.
                std::memcpy (cid, info.cid, sizeof (TUID));
                return true;
            }
        }
        // No class of that category: cid is left as it was.
        return false;
    }

    // Asks the factory for an instance of the class under the given interface. Both a failed
    // result and a null object give a null IPtr, so callers test only for null.
    template <typename Interface>
    IPtr<Interface> create (const TUID cid, const TUID iid) const
    {
        void* object = nullptr;
        if (factory->createInstance (cid, iid, &object) != kResultOk || object == nullptr)
            return nullptr;
        // The object comes with a reference that owned() adopts, so the IPtr is its sole owner
        // here.
        return owned (static_cast<Interface*> (object));
    }

    IPtr<IPluginFactory> factory;

private:
    using ExitFunction = bool (*)();
    void* handle = nullptr;
    ExitFunction exitFunction = nullptr;
};

// One instance as a host sets it up: component and controller created from
// the factory, initialised with the host context and connected both ways.
struct Instance
{
    // Order matters: the component is created and initialised first, because the controller's
    // class ID comes from the component. Any failure throws, so a constructed Instance always has
    // both halves initialised.
    Instance (const PluginModule& module, FUnknown* context)
    {
        TUID componentId {};
        if (! module.findClass (kVstAudioEffectClass, componentId))
            throw std::runtime_error ("no audio effect class");
        // create returns null on failure, and the combined check covers both a missing object and
        // a failed initialize.
        component = module.create<IComponent> (componentId, IComponent_iid);
        if (component == nullptr || component->initialize (context) != kResultOk)
            throw std::runtime_error ("the component did not initialise");
        // The processor is the component queried under a second interface, so releasing it alone
        // does not destroy the component.
        processor = queryAs<IAudioProcessor> (component, IAudioProcessor_iid);

        TUID controllerId {};
        if (component->getControllerClassId (controllerId) != kResultOk)
            throw std::runtime_error ("the component names no controller");
        controller = module.create<IEditController> (controllerId, IEditController_iid);
        if (controller == nullptr || controller->initialize (context) != kResultOk)
            throw std::runtime_error ("the controller did not initialise");

        // Both halves must be connection points. The two connects are both needed because each
        // side keeps its own peer pointer.
        componentPoint = queryAs<IConnectionPoint> (component, IConnectionPoint_iid);
        controllerPoint = queryAs<IConnectionPoint> (controller, IConnectionPoint_iid);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            throw std::runtime_error ("component and controller must both be connection points");
        // The second connect runs only if the first succeeded. connected is true only when both
        // did, and the factory test reports a false value as a refusal.
        connected = componentPoint->connect (controllerPoint) == kResultOk
                    && controllerPoint->connect (componentPoint) == kResultOk;
    }

    // Teardown in reverse of setup: the peers are disconnected while both still live, then the
    // controller is terminated before the component. Members set to null by the teardown test are
    // skipped here.
    ~Instance()
    {
        if (connected)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        if (controller != nullptr)
            controller->terminate();
        if (component != nullptr)
            component->terminate();
    }

    // Copies would terminate the same component and controller twice.
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    // Real-time, 32-bit processing with the given block size and rate, in ProcessSetup's field
    // order: mode, sample size, maximum block, rate.
    ProcessSetup setup (double sampleRate, int32 blockSize) const
    {
        return { kRealtime, kSample32, blockSize, sampleRate };
    }

    // Main buses on, setupProcessing, setActive (true) and setProcessing (true),
    // as a host starts playback (a bus stays silent until the host activates it).
    void start (double sampleRate = 44100.0, int32 blockSize = maxBlock)
    {
        // Buses are switched on before setupProcessing and setActive, the order hosts use.
        ASSERT_EQ (component->activateBus (kAudio, kInput, 0, true), kResultOk);
        ASSERT_EQ (component->activateBus (kAudio, kOutput, 0, true), kResultOk);
        auto s = setup (sampleRate, blockSize);
        ASSERT_EQ (processor->setupProcessing (s), kResultOk);
        ASSERT_EQ (component->setActive (true), kResultOk);
        // The result of setProcessing is not checked: the interface allows kNotImplemented for it.
        processor->setProcessing (true);
    }

    // The reverse of start: processing stops before the component is deactivated.
    void stop()
    {
        processor->setProcessing (false);
        EXPECT_EQ (component->setActive (false), kResultOk);
    }

    // Finds a parameter by its exact displayed title. flagsWanted adds a requirement that every
    // given flag is set, and the default 0 accepts any. The first match in controller order wins;
    // none throws.
    ParamID idOf (const std::string& title, int32 flagsWanted = 0) const
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            ParameterInfo info {};
            // All flags in flagsWanted must be set, not just one of them.
            if (controller->getParameterInfo (i, info) == kResultOk && toUtf8 (info.title) == title
                && (info.flags & flagsWanted) == flagsWanted)
                return info.id;
        }
        throw std::runtime_error ("no parameter titled " + title);
    }

    // The first parameter flagged as the host's bypass. The info test checks there is exactly one.
    ParamID hostBypassId() const
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk && (info.flags & ParameterInfo::kIsBypass) != 0)
                return info.id;
        }
        throw std::runtime_error ("no bypass parameter");
    }

    // Saves the component into a new stream and returns a copy of the bytes. The stream itself is
    // released when the IPtr goes at the end of the call.
    std::vector<char> componentState() const
    {
        auto stream = owned (new MemoryStream());
        // EXPECT, not ASSERT, so a failed save still returns whatever bytes were written.
        EXPECT_EQ (component->getState (stream), kResultOk);
        return stream->data();
    }

    IPtr<IComponent> component;
    IPtr<IAudioProcessor> processor;
    IPtr<IEditController> controller;
    IPtr<IConnectionPoint> componentPoint, controllerPoint;
    bool connected = false;
};

// Host-owned audio for one input and one output bus.
class AudioBlock
{
public:
    // One input and one output buffer of maxBlock zeros per channel. The pointer arrays feed
    // AudioBusBuffers.
    explicit AudioBlock (int32 channelsIn) : channels (channelsIn)
    {
        for (int c = 0; c < channels; ++c)
        {
            inputs.emplace_back (maxBlock, 0.0f);
            outputs.emplace_back (maxBlock, 0.0f);
            // The pointers stay valid even as inputs grows: moving a std::vector on reallocation
            // keeps its heap buffer.
            inputPointers.push_back (inputs.back().data());
            outputPointers.push_back (outputs.back().data());
        }
        // Both buses get the same channel count, so a mono block serves a mono-to-mono layout.
        inBus.numChannels = outBus.numChannels = channels;
        inBus.channelBuffers32 = inputPointers.data();
        outBus.channelBuffers32 = outputPointers.data();
    }

    // Builds a fresh ProcessData per call with one input and one output bus, no events and no
    // process context. numSamples must not exceed maxBlock, the size of every channel buffer.
    tresult process (IAudioProcessor& processor, int32 numSamples, IParameterChanges* changes = nullptr,
                     IParameterChanges* outChanges = nullptr)
    {
        ProcessData data {};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = numSamples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        // Null when there are no changes, which the interface allows.
        data.inputParameterChanges = changes;
        data.outputParameterChanges = outChanges;
        // The process result is returned unchecked for callers to assert on. The output buffers
        // hold what the plug-in wrote.
        return processor.process (data);
    }

    // Fills the first numSamples of each input channel. The signal gets a running index counted by
    // written, so a sine carries on across blocks: after one 512-sample block the next starts at
    // index 512.
    void fill (float (*signal) (int channel, int64 index), int32 numSamples)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                inputs[static_cast<size_t> (c)][static_cast<size_t> (i)] = signal (c, written + i);
        // Advanced by the samples filled, not by maxBlock.
        written += numSamples;
    }

    // Checks every output channel, but only the first numSamples of each, since the rest is left
    // from earlier blocks.
    bool outputIsFinite (int32 numSamples) const
    {
        for (const auto& channel : outputs)
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (channel[static_cast<size_t> (i)]))
                    return false;
        return true;
    }

    // Largest absolute output sample over the first numSamples of every channel.
    float outputPeak (int32 numSamples) const
    {
        float peak = 0.0f;
        for (const auto& channel : outputs)
            for (int i = 0; i < numSamples; ++i)
                peak = std::max (peak, std::abs (channel[static_cast<size_t> (i)]));
        return peak;
    }

    int32 channels;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;
    AudioBusBuffers inBus {}, outBus {};
    // Running sample index given to the signal. The bypass test advances it by hand when it writes
    // inputs itself.
    int64 written = 0;
};

// Half full scale at 0.05 radians per sample, the same on every channel: about 351 Hz at 44.1 kHz.
float sine (int, int64 index) { return 0.5f * std::sin (0.05f * static_cast<float> (index)); }
float silence (int, int64) { return 0.0f; }

// Every test gets a fresh HOME (the plug-in writes its log there), the
// loaded module, a host context and one connected instance.
class Vst3Conformance : public ::testing::Test
{
protected:
    // Member order is construction order: the fresh HOME exists before the module loads, and the
    // module before the instance. Destruction runs in reverse, so the instance is terminated
    // before the module is unloaded.
    Lanternmoth::Testing::TempHome home;
    PluginModule module;
    // owned() adopts the initial reference. The fixture keeps the host alive for every instance
    // the test makes from it.
    IPtr<HostApplication> host = owned (new HostApplication());
    std::unique_ptr<Instance> plugin = std::make_unique<Instance> (module, host.get());
};

//==============================================================================
TEST_F (Vst3Conformance, FactoryDescribesOneEffectAndItsController)
{
    // Factory-wide info, the vendor in particular, as the factory reports it.
    PFactoryInfo factoryInfo {};
    ASSERT_EQ (module.factory->getFactoryInfo (&factoryInfo), kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Greyfernhall");

    // The newer factory interfaces must be offered as well, since their class info is compared
    // below with the basic one's.
    auto factory2 = queryAs<IPluginFactory2> (module.factory, IPluginFactory2_iid);
    auto factory3 = queryAs<IPluginFactory3> (module.factory, IPluginFactory3_iid);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    // Exactly two classes, the effect and its controller, which the category set below confirms.
    ASSERT_EQ (module.factory->countClasses(), 2);
    std::set<std::string> categories, ids;
    for (int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        PClassInfo info {};
        PClassInfo2 info2 {};
        PClassInfoW infoW {};
        ASSERT_EQ (module.factory->getClassInfo (i, &info), kResultOk);
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), kResultOk);
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);

        // The three views of one class agree.
        EXPECT_EQ (std::memcmp (info.cid, info2.cid, sizeof (TUID)), 0);
        // All three queries must describe the same class at each index, compared by ID and
        // category.
        EXPECT_EQ (std::memcmp (info.cid, infoW.cid, sizeof (TUID)), 0);
        EXPECT_STREQ (info.category, info2.category);
        EXPECT_STREQ (info.name, "Lanternmoth");
        EXPECT_EQ (toUtf8 (infoW.name), "Lanternmoth");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ (info2.vendor, "Greyfernhall");
        EXPECT_STREQ (info2.version, "1.1.4");
        EXPECT_STREQ (info2.subCategories, "Fx|Distortion|Dynamics");
        EXPECT_TRUE (juce::String (info2.sdkVersion).startsWith ("VST 3"));

        categories.insert (info.category);
        // IDs are kept as 16-byte strings, so a set smaller than two reveals a duplicate.
        ids.insert (std::string (info.cid, sizeof (TUID)));
    }
    // The two categories must both be present, one of each.
    EXPECT_EQ (categories, (std::set<std::string> { kVstAudioEffectClass, kVstComponentControllerClass }));
    EXPECT_EQ (ids.size(), 2u) << "class IDs must be unique";

    // The component names the controller class the factory offers.
    TUID controllerId {}, advertised {};
    // The controller class the component names must be the one the factory lists under the
    // controller category.
    ASSERT_EQ (plugin->component->getControllerClassId (controllerId), kResultOk);
    ASSERT_TRUE (module.findClass (kVstComponentControllerClass, advertised));
    EXPECT_EQ (std::memcmp (controllerId, advertised, sizeof (TUID)), 0);
    EXPECT_TRUE (plugin->connected) << "component and controller refuse to connect";

    // An unknown class ID is refused without an object.
    TUID unknown {};
    // The out pointer starts non-null, so a factory that refuses but leaves it untouched is caught
    // by the check for null below.
    void* object = reinterpret_cast<void*> (0x1);
    // An all-zero TUID is used as a class the factory does not know.
    EXPECT_NE (module.factory->createInstance (unknown, IComponent_iid, &object), kResultOk);
    EXPECT_EQ (object, nullptr);
}

TEST_F (Vst3Conformance, BusesAreOneNamedMainStereoPairWithNoEventBuses)
{
    // The component tested directly, without starting it, so bus queries happen in the inactive
    // state hosts use for them.
    auto& c = *plugin->component;
    ASSERT_EQ (c.getBusCount (kAudio, kInput), 1);
    ASSERT_EQ (c.getBusCount (kAudio, kOutput), 1);
    EXPECT_EQ (c.getBusCount (kEvent, kInput), 0);
    EXPECT_EQ (c.getBusCount (kEvent, kOutput), 0);

    for (const auto direction : { kInput, kOutput })
    {
        // Zero-initialised, so the byte comparison below compares only what getBusInfo wrote.
        BusInfo first {}, again {};
        ASSERT_EQ (c.getBusInfo (kAudio, direction, 0, first), kResultOk);
        EXPECT_EQ (first.busType, kMain);
        EXPECT_NE (first.flags & BusInfo::kDefaultActive, 0u);
        EXPECT_EQ (first.channelCount, 2);
        EXPECT_FALSE (toUtf8 (first.name).empty()) << "every bus needs a name";

        // Asking again gives the same answer.
        for (int i = 0; i < 10; ++i)
        {
            ASSERT_EQ (c.getBusInfo (kAudio, direction, 0, again), kResultOk);
            // memcmp covers every field, the name included, so any change between calls fails.
            EXPECT_EQ (std::memcmp (&first, &again, sizeof (BusInfo)), 0);
        }

        // Indices past the end and event buses are refused.
        BusInfo none {};
        // Index 1, index -1 and an event bus are each refused. The plug-in has one audio bus per
        // direction and no event bus.
        EXPECT_NE (c.getBusInfo (kAudio, direction, 1, none), kResultOk);
        EXPECT_NE (c.getBusInfo (kAudio, direction, -1, none), kResultOk);
        EXPECT_NE (c.getBusInfo (kEvent, direction, 0, none), kResultOk);

        // Deactivating and reactivating the main bus is allowed.
        EXPECT_EQ (c.activateBus (kAudio, direction, 0, false), kResultOk);
        // Back on, so the bus arrangement checks that follow see an active main bus.
        EXPECT_EQ (c.activateBus (kAudio, direction, 0, true), kResultOk);

        // The channel count of an arrangement is the number of speaker bits set in it, and it must
        // agree with BusInfo.
        SpeakerArrangement arrangement = 0;
        ASSERT_EQ (plugin->processor->getBusArrangement (direction, 0, arrangement), kResultOk);
        EXPECT_EQ (SpeakerArr::getChannelCount (arrangement), first.channelCount);
        // No second bus, so arrangement index 1 is refused.
        EXPECT_NE (plugin->processor->getBusArrangement (direction, 1, arrangement), kResultOk);
    }
}

// One input/output speaker layout pair and whether setBusArrangements must accept it.
struct ArrangementCase
{
    const char* name;
    SpeakerArrangement in, out;
    bool accepted;
};

TEST_F (Vst3Conformance, BusArrangementsAcceptMatchingMonoOrStereoAndRefuseTheRest)
{
    // The list ends with stereo again, so after the loop the buses are stereo, which the
    // active-state check below relies on.
    const ArrangementCase cases[] = {
        { "mono to mono", SpeakerArr::kMono, SpeakerArr::kMono, true },
        { "stereo to stereo", SpeakerArr::kStereo, SpeakerArr::kStereo, true },
        { "mono to stereo", SpeakerArr::kMono, SpeakerArr::kStereo, false },
        { "stereo to mono", SpeakerArr::kStereo, SpeakerArr::kMono, false },
        { "5.0 to 5.0", SpeakerArr::k50, SpeakerArr::k50, false },
        { "5.1 to 5.1", SpeakerArr::k51, SpeakerArr::k51, false },
        { "LRC to LRC", SpeakerArr::k30Cine, SpeakerArr::k30Cine, false },
        { "side pair to side pair", SpeakerArr::kStereoSide, SpeakerArr::kStereoSide, false },
        { "empty to empty", SpeakerArr::kEmpty, SpeakerArr::kEmpty, false },
        { "stereo back to stereo", SpeakerArr::kStereo, SpeakerArr::kStereo, true },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        auto in = test.in;
        auto out = test.out;
        // Acceptance means kResultTrue exactly. kResultFalse or an error both count as a refusal.
        const auto result = plugin->processor->setBusArrangements (&in, 1, &out, 1);
        EXPECT_EQ (result == kResultTrue, test.accepted);

        // Whatever was decided, the buses and the arrangements tell the same story.
        for (const auto direction : { kInput, kOutput })
        {
            SpeakerArrangement now = 0;
            BusInfo info {};
            ASSERT_EQ (plugin->processor->getBusArrangement (direction, 0, now), kResultOk);
            ASSERT_EQ (plugin->component->getBusInfo (kAudio, direction, 0, info), kResultOk);
            EXPECT_EQ (SpeakerArr::getChannelCount (now), info.channelCount);
            // An accepted layout must be the one now reported, in each direction.
            if (test.accepted)
            {
                EXPECT_EQ (now, direction == kInput ? test.in : test.out);
            }
            else
            {
                // A refused layout must leave mono or stereo, whichever was in place, not some
                // half-applied mix.
                EXPECT_TRUE (now == SpeakerArr::kMono || now == SpeakerArr::kStereo);
            }
        }

        // And what it now has, it processes.
        SpeakerArrangement now = 0;
        ASSERT_EQ (plugin->processor->getBusArrangement (kOutput, 0, now), kResultOk);
        // The block's channel count comes from the output arrangement now in force, so a mono
        // layout is processed with one channel.
        AudioBlock block (SpeakerArr::getChannelCount (now));
        // Each case starts and stops the instance, because setBusArrangements is only allowed
        // while inactive.
        plugin->start (44100.0, 512);
        block.fill (sine, 512);
        EXPECT_EQ (block.process (*plugin->processor, 512), kResultOk);
        EXPECT_TRUE (block.outputIsFinite (512));
        plugin->stop();
    }

    // While active the layout is fixed: a change is refused and nothing moves.
    plugin->start (44100.0, 512);
    // Mono both ways, which was accepted while inactive, is used to show that the refusal here is
    // due to the active state.
    auto mono = SpeakerArr::kMono;
    auto monoOut = SpeakerArr::kMono;
    EXPECT_NE (plugin->processor->setBusArrangements (&mono, 1, &monoOut, 1), kResultTrue);
    SpeakerArrangement now = 0;
    ASSERT_EQ (plugin->processor->getBusArrangement (kOutput, 0, now), kResultOk);
    // Still stereo, which the case list left in place.
    EXPECT_EQ (now, SpeakerArr::kStereo);
    plugin->stop();
}

TEST_F (Vst3Conformance, SampleSizeSupportMatchesWhatSetupAccepts)
{
    // 32-bit support is required.
    EXPECT_EQ (plugin->processor->canProcessSampleSize (kSample32), kResultTrue);

    auto setup = plugin->setup (48000.0, 512);
    EXPECT_EQ (plugin->processor->setupProcessing (setup), kResultOk);

    setup.symbolicSampleSize = kSample64;
    // 64-bit support is optional, but setupProcessing must accept it exactly when
    // canProcessSampleSize says so.
    const bool doubles = plugin->processor->canProcessSampleSize (kSample64) == kResultTrue;
    EXPECT_EQ (plugin->processor->setupProcessing (setup) == kResultOk, doubles);
}

TEST_F (Vst3Conformance, ProcessesAtEverySampleRateAHostMaySetUp)
{
    // Standard rates, very high ones, and fractional ones no host would pick, each processed with
    // a fresh start and stop.
    const double rates[] = { 22050.0,  32000.0,  44100.0,   48000.0,   88200.0,   96000.0,
                             192000.0, 384000.0, 1234.5678, 12345.678, 123456.78, 1234567.8 };
    // One block serves every rate. Its sine runs on across rates via the running index.
    AudioBlock block (2);
    for (const auto rate : rates)
    {
        SCOPED_TRACE (rate);
        // Eight 1024-sample blocks per rate, enough for any rate-dependent state to be used.
        plugin->start (rate, 1024);
        for (int i = 0; i < 8; ++i)
        {
            block.fill (sine, 1024);
            ASSERT_EQ (block.process (*plugin->processor, 1024), kResultOk);
            ASSERT_TRUE (block.outputIsFinite (1024));
        }
        plugin->stop();
    }
}

TEST_F (Vst3Conformance, ProcessesEveryBlockSizeUpToThePreparedMaximum)
{
    // Prepared once at the maximum. Every size below may then be used without a new setup.
    plugin->start (44100.0, maxBlock);
    AudioBlock block (2);

    // Odd sizes, powers of two with their neighbours, the maximum, and a zero-sample block between
    // others.
    const int32 sizes[] = { 1, 2, 17, 63, 64, 65, 511, 512, 1000, 4095, 4096, maxBlock - 1, maxBlock, 3, 0, 128 };
    for (const auto n : sizes)
    {
        SCOPED_TRACE (n);
        block.fill (sine, n);
        ASSERT_EQ (block.process (*plugin->processor, n), kResultOk);
        EXPECT_TRUE (block.outputIsFinite (n));
    }

    // Random sizes, as a host with a varying buffer sends them.
    std::mt19937 random (7);
    for (int i = 0; i < 200; ++i)
    {
        // 0 to maxBlock - 1, so zero-sample blocks can occur here too.
        const auto n = static_cast<int32> (random() % maxBlock);
        block.fill (sine, n);
        ASSERT_EQ (block.process (*plugin->processor, n), kResultOk);
        ASSERT_TRUE (block.outputIsFinite (n));
    }
    plugin->stop();
}

TEST_F (Vst3Conformance, LeavesTheHostsInputBuffersUntouched)
{
    // Hosts may reuse the input buffers (for another plug-in, or a send), so
    // processing writes only to the outputs, with every section switched on.
    plugin->start (44100.0, 512);
    // Every listed section is switched on and every listed amount set to 0.7, all in one queue set
    // sent with the first block only.
    auto changes = owned (new ParameterChanges());
    for (const char* section : { "Comp On", "Boom On", "Dist On", "Tape On", "Resampler On" })
        changes->add (plugin->idOf (section), 0, 1.0);
    for (const char* amount : { "Comp Amount", "Drive", "Tape Sat", "Wow", "Resampler Mix" })
        changes->add (plugin->idOf (amount), 0, 0.7);

    AudioBlock block (2);
    for (int b = 0; b < 20; ++b)
    {
        block.fill (sine, 512);
        // A full copy of every input channel before processing. Vectors of vectors compare element
        // by element.
        const auto before = block.inputs;
        // The parameter changes go with block 0 only; later blocks run with the settings they
        // made.
        ASSERT_EQ (block.process (*plugin->processor, 512, b == 0 ? changes.get() : nullptr), kResultOk);
        ASSERT_EQ (block.inputs, before) << "block " << b;
        ASSERT_TRUE (block.outputIsFinite (512));
    }
    plugin->stop();
}

// Plays a steady sine for the given number of 512-sample blocks and returns
// the last block's peak, once gain smoothing has settled.
float steadyPeak (Instance& instance, AudioBlock& block, int blocks = 20)
{
    // A failed process call returns -1, which fails every caller's check that the peak lies above
    // a threshold.
    float peak = 0.0f;
    for (int i = 0; i < blocks; ++i)
    {
        block.fill (sine, 512);
        if (block.process (*instance.processor, 512) != kResultOk)
            return -1.0f;
        // Only the last block's peak is kept, after twenty blocks have let gain smoothing settle.
        peak = block.outputPeak (512);
    }
    return peak;
}

// The gain ratio of -24 dB, about 0.063.
const float minus24dB = std::pow (10.0f, -24.0f / 20.0f);

// Three ways of delivering parameter changes without audio. In each, the output gain set to its
// lowest must be heard in the blocks that follow.
TEST_F (Vst3Conformance, ParameterFlushesWithoutAudioReachTheSound)
{
    // The ways a host sends parameters with no audio to process.
    enum class Flush
    {
        noBuses,
        emptyBusArrays,
        zeroSamples
    };
    struct FlushCase
    {
        const char* name;
        Flush kind;
    };
    const FlushCase cases[] = { { "no buses at all", Flush::noBuses },
                                { "bus arrays of no channels, counted as none", Flush::emptyBusArrays },
                                { "zero samples with real buffers", Flush::zeroSamples } };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        // A fresh instance per case, so the gain left by one case cannot make the next pass.
        Instance instance (module, host.get());
        instance.start (48000.0, 512);
        AudioBlock block (2);
        // The reference peak is taken at the default gain, before the flush.
        const auto reference = steadyPeak (instance, block);
        ASSERT_GT (reference, 0.1f);

        // Output gain to its lowest, -24 dB.
        auto changes = owned (new ParameterChanges());
        // Normalised 0.0 for the output gain, the value the comment above names as -24 dB.
        changes->add (instance.idOf ("Output Gain"), 0, 0.0);
        AudioBusBuffers noChannelsIn {}, noChannelsOut {};
        // A zeroed ProcessData: no samples, no buses and null bus pointers. Only the changes are
        // set, along with the sample size the setup chose.
        ProcessData data {};
        data.symbolicSampleSize = kSample32;
        data.inputParameterChanges = changes;
        switch (test.kind)
        {
            // No buses at all: the counts are 0 and the pointers null.
            case Flush::noBuses: EXPECT_EQ (instance.processor->process (data), kResultOk); break;
            case Flush::emptyBusArrays:
                // Bus structs that exist but hold no channels, while the counts still say zero
                // buses.
                data.inputs = &noChannelsIn;
                data.outputs = &noChannelsOut;
                EXPECT_EQ (instance.processor->process (data), kResultOk);
                break;
            // Real buffers through AudioBlock, but zero samples.
            case Flush::zeroSamples: EXPECT_EQ (block.process (*instance.processor, 0, changes), kResultOk); break;
        }

        // The settled peak after the flush, relative to the one before, must match -24 dB to
        // within 0.01.
        EXPECT_NEAR (steadyPeak (instance, block) / reference, minus24dB, 0.01f);
        instance.stop();
    }
}

// Input silence flags are one bit per channel, so 0 to 3 covers every stereo combination.
TEST_F (Vst3Conformance, AcceptsEveryCombinationOfInputSilenceFlags)
{
    plugin->start (44100.0, 64);
    AudioBlock block (2);
    for (uint64 flags = 0; flags < 4; ++flags)
    {
        SCOPED_TRACE (flags);
        // The flags are set on the input bus only. The plug-in must process the same whether the
        // host marks input silent or not.
        block.inBus.silenceFlags = flags;
        block.fill (sine, 64);
        EXPECT_EQ (block.process (*plugin->processor, 64), kResultOk);
        EXPECT_TRUE (block.outputIsFinite (64));
    }
    plugin->stop();
}

TEST_F (Vst3Conformance, SilenceInGivesSilenceOutAtDefaultSettings)
{
    // Twenty seconds of flagged silence, as the validator sends it: whatever
    // the output flags say must be true of the output.
    plugin->start (44100.0, 64);
    AudioBlock block (2);
    // 20 seconds at 44.1 kHz in 64-sample blocks: 882000 / 64, or 13781 blocks after integer
    // division.
    for (int pass = 0; pass < 20 * 44100 / 64; ++pass)
    {
        // Both flags are set before each block: input marked silent, and output flags seeded as
        // set for the plug-in to keep or clear.
        block.inBus.silenceFlags = 3;
        // Output flags preset to 3, so a plug-in that leaves them unchanged is claiming silence
        // and is held to that below.
        block.outBus.silenceFlags = 3;
        block.fill (silence, 64);
        ASSERT_EQ (block.process (*plugin->processor, 64), kResultOk);
    }
    for (int c = 0; c < 2; ++c)
    {
        // Bit c of the last block's output flags. Only channels still flagged silent are checked
        // for near-zero samples.
        if ((block.outBus.silenceFlags & (uint64 (1) << c)) == 0)
            continue;
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_LE (std::abs (block.outputs[static_cast<size_t> (c)][static_cast<size_t> (i)]), 1.0e-4f)
                << "channel " << c << " is flagged silent but is not";
        }
    }
    plugin->stop();
}

TEST_F (Vst3Conformance, ParameterChangesWithSampleOffsetsReachTheSound)
{
    plugin->start (48000.0, 512);
    // The gain is looked up once and reused for the queue and nothing else.
    const auto gainId = plugin->idOf ("Output Gain");
    AudioBlock block (2);
    // The steady peak at the default gain, before any change.
    const auto reference = steadyPeak (*plugin, block);
    ASSERT_GT (reference, 0.1f);

    // A ramp down to the lowest gain, spread over the block at sample offsets.
    auto changes = owned (new ParameterChanges());
    // Four points on one queue, falling from 0.5 to the lowest value at the block's last sample,
    // 511.
    changes->add (gainId, 0, 0.5);
    changes->add (gainId, 17, 0.3);
    changes->add (gainId, 255, 0.1);
    changes->add (gainId, 511, 0.0);
    block.fill (sine, 512);
    ASSERT_EQ (block.process (*plugin->processor, 512, changes), kResultOk);

    // The last point, the lowest gain (-24 dB), is where the sound settles.
    EXPECT_NEAR (steadyPeak (*plugin, block) / reference, minus24dB, 0.01f);
    plugin->stop();
}

// A malformed queue: the points that go into each parameter's queue, and whether the ID is one the
// plug-in does not know.
struct QueueCase
{
    const char* name;
    bool unknownId;
    std::vector<std::pair<int32, double>> points;
};

TEST_F (Vst3Conformance, MalformedParameterQueuesAreSurvived)
{
    // NaN and infinities are sent as parameter values; the plug-in must keep the output finite and
    // the controller's values in range.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // Each case's points go into the queues of four parameters of different kinds.
    const QueueCase cases[] = {
        { "unknown parameter id", true, { { 0, 0.5 } } },
        { "offset past the block", false, { { 100000, 0.2 } } },
        { "negative offset", false, { { -5, 0.2 } } },
        { "offsets out of order", false, { { 60, 0.9 }, { 3, 0.1 } } },
        { "value above one", false, { { 0, 7.0 } } },
        { "value below zero", false, { { 0, -3.0 } } },
        { "not a number", false, { { 0, nan } } },
        { "infinite", false, { { 0, inf }, { 10, -inf } } },
        { "empty queue", false, {} },
    };

    plugin->start (44100.0, 64);
    AudioBlock block (2);
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        auto changes = owned (new ParameterChanges());
        for (const char* title : { "Output Gain", "Stereo Width", "Drive Mode", "Magnitude" })
        {
            // In the unknown-ID case all four titles use the same ID, so addParameterData returns
            // one queue four times and it gets the points four times over.
            const auto id = test.unknownId ? ParamID (0x7654321) : plugin->idOf (title);
            int32 index = 0, point = 0;
            // Filled through the interface and not through add(), so an empty point list still
            // leaves an empty queue in the changes.
            auto* queue = changes->addParameterData (id, index);
            for (const auto& [offset, value] : test.points)
                queue->addPoint (offset, value, point);
        }
        for (int i = 0; i < 4; ++i)
        {
            block.fill (sine, 64);
            // The malformed changes go with the first block only; three more plain blocks show
            // that nothing broken was left behind.
            ASSERT_EQ (block.process (*plugin->processor, 64, i == 0 ? changes.get() : nullptr), kResultOk);
            EXPECT_TRUE (block.outputIsFinite (64));
        }
        for (const char* title : { "Output Gain", "Stereo Width", "Drive Mode", "Magnitude" })
        {
            // The controller's values must stay in [0, 1] whatever the processor received.
            const auto value = plugin->controller->getParamNormalized (plugin->idOf (title));
            EXPECT_TRUE (value >= 0.0 && value <= 1.0) << title << " reads " << value;
        }
    }
    plugin->stop();
}

TEST_F (Vst3Conformance, AutomatingEveryParameterKeepsTheOutputFinite)
{
    // How often each parameter gets a new point within a 64-sample block.
    struct Rate
    {
        const char* name;
        int everyNSamples;
    };
    // 100 is longer than the block, so each block gets one point per parameter at offset 0. 50
    // gives offsets 0 and 50, and 1 gives 64 points per parameter.
    const Rate rates[] = { { "block accurate", 100 }, { "every 50 samples", 50 }, { "every sample", 1 } };

    std::vector<ParamID> ids;
    // Only parameters flagged automatable get points.
    for (int32 i = 0; i < plugin->controller->getParameterCount(); ++i)
    {
        ParameterInfo info {};
        ASSERT_EQ (plugin->controller->getParameterInfo (i, info), kResultOk);
        if ((info.flags & ParameterInfo::kCanAutomate) != 0)
            ids.push_back (info.id);
    }
    ASSERT_FALSE (ids.empty());

    // A fixed seed makes the random values repeat from run to run.
    std::mt19937 random (11);
    std::uniform_real_distribution<double> value (0.0, 1.0);
    AudioBlock block (2);
    for (const auto& rate : rates)
    {
        SCOPED_TRACE (rate.name);
        plugin->start (44100.0, 64);
        for (int b = 0; b < 30; ++b)
        {
            // A new change set per block, so every block gets a full set of fresh random values.
            auto changes = owned (new ParameterChanges());
            for (const auto id : ids)
                for (int32 offset = 0; offset < 64; offset += rate.everyNSamples)
                    changes->add (id, offset, value (random));
            block.fill (sine, 64);
            ASSERT_EQ (block.process (*plugin->processor, 64, changes), kResultOk);
            ASSERT_TRUE (block.outputIsFinite (64));
        }
        plugin->stop();
    }
}

TEST_F (Vst3Conformance, ProcessingOnAnotherThreadWorks)
{
    // Started on the test thread, then processed from another, as hosts do.
    plugin->start (44100.0, 64);
    // Either thread sees a failure here and stops early, so a failing run does not wait out all
    // its iterations.
    std::atomic<bool> failed { false };
    std::thread audio (
        [&]
        {
            // The block lives on the audio thread, so only that thread touches its buffers.
            AudioBlock block (2);
            for (int i = 0; i < 5000 && ! failed; ++i)
            {
                block.fill (sine, 64);
                if (block.process (*plugin->processor, 64) != kResultOk || ! block.outputIsFinite (64))
                    failed = true;
            }
        });

    // Meanwhile the host reads the controller, as an editor would.
    const auto gainId = plugin->idOf ("Output Gain");
    // The controller is read from this thread while the processor runs on the other: value to text
    // and the current normalised value.
    for (int i = 0; i < 2000 && ! failed; ++i)
    {
        String128 text {};
        plugin->controller->getParamStringByValue (gainId, plugin->controller->getParamNormalized (gainId), text);
    }
    // Joined before the checks and before stop, so stop never overlaps a process call.
    audio.join();
    EXPECT_FALSE (failed.load());
    plugin->stop();
}

// Processes silence until the reported latency settles on a value other than
// `from`, or a generous deadline passes; returns the latency.
uint32 waitForLatencyOtherThan (Instance& instance, AudioBlock& block, uint32 from)
{
    // Processes 64-sample blocks of silence until the latency differs from `from` or the wait runs
    // out. It returns the latency either way, so callers must check that it changed.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) Lanternmoth::Testing::generousWaitMs;
    while (instance.processor->getLatencySamples() == from && juce::Time::getMillisecondCounter() < deadline)
    {
        block.fill (silence, 64);
        block.process (*instance.processor, 64);
        // The short sleep lets any work outside the audio thread catch up between blocks.
        juce::Thread::sleep (10);
    }
    return instance.processor->getLatencySamples();
}

TEST_F (Vst3Conformance, HostBypassPassesTheInputThroughAtTheReportedLatency)
{
    struct BypassCase
    {
        const char* name;
        const char* switchOn; // a section to switch on first, or nothing
    };
    // Bypass at default settings, and with a section on that brings latency, to show bypass delays
    // by the reported amount in both.
    const BypassCase cases[] = { { "default settings", nullptr }, { "compressor on", "Comp On" } };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        // A fresh instance per case, so latency from one case cannot carry into the next.
        Instance instance (module, host.get());
        instance.start (48000.0, 256);
        AudioBlock block (2);

        auto changes = owned (new ParameterChanges());
        changes->add (instance.hostBypassId(), 0, 1.0);
        if (test.switchOn != nullptr)
            changes->add (instance.idOf (test.switchOn), 0, 1.0);
        // A zero-sample block delivers the bypass and the optional section switch before any
        // audio.
        ASSERT_EQ (block.process (*instance.processor, 0, changes), kResultOk);
        // With a section switched on, the latency must first move away from zero. At default
        // settings it is read as it stands.
        const auto latency = test.switchOn != nullptr ? waitForLatencyOtherThan (instance, block, 0)
                                                      : instance.processor->getLatencySamples();
        if (test.switchOn != nullptr)
        {
            ASSERT_GT (latency, 0u);
        }
        // Below one second at 48 kHz, which bounds how many blocks the measurement below needs.
        ASSERT_LT (latency, 48000u);

        // Flush what the settling left in the delay lines.
        for (int b = 0; b < 200; ++b)
        {
            block.fill (silence, 256);
            ASSERT_EQ (block.process (*instance.processor, 256), kResultOk);
        }

        // An impulse, then silence: the output is the impulse, untouched, delayed by the latency.
        const auto start = block.written;
        std::vector<float> output;
        // Enough blocks to reach past the latency. For a latency of 1056 that is 2 + 4 = 6 blocks,
        // 1536 samples.
        for (int b = 0; b < 2 + static_cast<int> (latency) / 256; ++b)
        {
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 2; ++c)
                    block.inputs[static_cast<size_t> (c)][static_cast<size_t> (i)] = block.written + i == start ? 0.5f
                                                                                                                : 0.0f;
            // The inputs are written by hand here, not by fill, so the running index is advanced
            // to match.
            block.written += 256;
            ASSERT_EQ (block.process (*instance.processor, 256), kResultOk);
            // Only channel 0 is recorded; both channels get the same impulse.
            output.insert (output.end(), block.outputs[0].begin(), block.outputs[0].begin() + 256);
        }
        ASSERT_GT (output.size(), static_cast<size_t> (latency));
        // The impulse must come out at exactly the reported latency and at its full 0.5.
        EXPECT_NEAR (output[latency], 0.5f, 1.0e-4f);
        for (size_t i = 0; i < output.size(); ++i)
        {
            if (i != latency)
            {
                // Every other sample must be near zero: bypass passes the input through with no
                // processing and no smearing.
                ASSERT_NEAR (output[i], 0.0f, 1.0e-4f) << "at sample " << i;
            }
        }
        instance.stop();
    }
}

TEST_F (Vst3Conformance, ReportsAOneSecondTailAtEverySampleRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        plugin->start (rate, 512);
        // The tail is one second's worth of samples at each rate: 44100 at 44.1 kHz, and so on.
        EXPECT_EQ (plugin->processor->getTailSamples(), static_cast<uint32> (rate));
        plugin->stop();
    }
}

//==============================================================================
// Parameters as the controller describes them.
TEST_F (Vst3Conformance, ParameterInfoIsWellFormed)
{
    auto& controller = *plugin->controller;
    const auto count = controller.getParameterCount();
    // A floor on the count, not an exact number, so parameters may be added.
    ASSERT_GE (count, 41);

    // Units are optional. Without IUnitInfo the set stays empty, and every parameter must then sit
    // in the root unit.
    auto unitInfo = queryAs<IUnitInfo> (plugin->controller, IUnitInfo_iid);
    std::set<int32> units;
    if (unitInfo != nullptr)
        for (int32 u = 0; u < unitInfo->getUnitCount(); ++u)
        {
            UnitInfo info {};
            ASSERT_EQ (unitInfo->getUnitInfo (u, info), kResultOk);
            units.insert (info.id);
        }

    std::set<ParamID> ids;
    int bypasses = 0, programChanges = 0;
    for (int32 i = 0; i < count; ++i)
    {
        ParameterInfo info {};
        ASSERT_EQ (controller.getParameterInfo (i, info), kResultOk);
        const auto title = toUtf8 (info.title);
        SCOPED_TRACE (title);

        EXPECT_FALSE (title.empty());
        // The ID read as int32 must not be negative, that is its top bit must be clear.
        EXPECT_GE (static_cast<int32> (info.id), 0) << "IDs above 2^31 break hosts that read them signed";
        // insert's second field is false for an ID already seen.
        EXPECT_TRUE (ids.insert (info.id).second) << "duplicate ID " << info.id;
        EXPECT_GE (info.stepCount, 0);
        EXPECT_GE (info.defaultNormalizedValue, 0.0);
        EXPECT_LE (info.defaultNormalizedValue, 1.0);
        // Each parameter's unit is the root or one the controller lists.
        EXPECT_TRUE (info.unitId == kRootUnitId || units.count (info.unitId) == 1);

        const bool automatable = (info.flags & ParameterInfo::kCanAutomate) != 0;
        const bool readOnly = (info.flags & ParameterInfo::kIsReadOnly) != 0;
        // A read-only parameter cannot also be automatable.
        EXPECT_FALSE (automatable && readOnly);
        if ((info.flags & ParameterInfo::kIsProgramChange) != 0)
        {
            ++programChanges;
            EXPECT_FALSE (readOnly);
        }
        if ((info.flags & ParameterInfo::kIsBypass) != 0)
        {
            ++bypasses;
            // The bypass must be automatable and a two-state switch, one step.
            EXPECT_TRUE (automatable);
            EXPECT_EQ (info.stepCount, 1);
        }

        const auto current = controller.getParamNormalized (info.id);
        EXPECT_GE (current, 0.0);
        EXPECT_LE (current, 1.0);
        // A fresh instance must report every parameter at its declared default.
        EXPECT_NEAR (current, info.defaultNormalizedValue, 1.0e-6) << "a fresh instance sits at its defaults";
    }
    // Exactly one bypass. The program-change parameter is optional, and at most one.
    EXPECT_EQ (bypasses, 1) << "exactly one parameter is the host's bypass";
    EXPECT_LE (programChanges, 1);
}

TEST_F (Vst3Conformance, ParameterValuesAndTextsConvertBothWays)
{
    auto& controller = *plugin->controller;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        ParameterInfo info {};
        ASSERT_EQ (controller.getParameterInfo (i, info), kResultOk);
        SCOPED_TRACE (toUtf8 (info.title));

        // Seven points across the range, the ends included, for every parameter.
        for (const double v : { 0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0 })
        {
            // Plain and normalised values map onto each other.
            const auto plain = controller.normalizedParamToPlain (info.id, v);
            ASSERT_TRUE (std::isfinite (plain));
            const auto back = controller.plainParamToNormalized (info.id, plain);
            // Only continuous parameters need an exact round trip through plain values. Stepped
            // ones may come back on a step, so for them only the range is checked.
            if (info.stepCount == 0)
            {
                EXPECT_NEAR (back, v, 1.0e-4);
            }
            EXPECT_GE (back, 0.0);
            EXPECT_LE (back, 1.0);

            // Text for a value reads back to a value with the same text.
            String128 text {}, again {};
            ASSERT_EQ (controller.getParamStringByValue (info.id, v, text), kResultOk);
            ASSERT_FALSE (toUtf8 (text).empty());
            ParamValue parsed = -1.0;
            // The text shown for a value must parse back, and the parsed value must show the same
            // text. The value itself need not come back exactly.
            ASSERT_EQ (controller.getParamValueByString (info.id, text, parsed), kResultOk) << toUtf8 (text);
            EXPECT_GE (parsed, 0.0);
            EXPECT_LE (parsed, 1.0);
            ASSERT_EQ (controller.getParamStringByValue (info.id, parsed, again), kResultOk);
            EXPECT_EQ (toUtf8 (again), toUtf8 (text));

            // The controller keeps what it is given, and shows it as the value's text.
            ASSERT_EQ (controller.setParamNormalized (info.id, v), kResultOk);
            const auto kept = controller.getParamNormalized (info.id);
            EXPECT_NEAR (kept, v, 1.0e-4);
        }
    }

    // Unknown IDs are refused.
    String128 text {};
    ParamValue value = 0.0;
    // An ID the controller does not have is refused in both directions.
    EXPECT_NE (controller.getParamStringByValue (0x7654321, 0.5, text), kResultOk);
    // A plain numeric text, so the refusal below is due to the ID and not the text.
    toString128 ("1", text);
    EXPECT_NE (controller.getParamValueByString (0x7654321, text, value), kResultOk);
}

TEST_F (Vst3Conformance, UnitsAndTheProgramListAreWellFormed)
{
    auto unitInfo = queryAs<IUnitInfo> (plugin->controller, IUnitInfo_iid);
    ASSERT_NE (unitInfo, nullptr);

    // At least the root unit must be listed.
    ASSERT_GE (unitInfo->getUnitCount(), 1);
    bool rootSeen = false;
    std::set<int32> listIds;
    for (int32 l = 0; l < unitInfo->getProgramListCount(); ++l)
    {
        ProgramListInfo list {};
        ASSERT_EQ (unitInfo->getProgramListInfo (l, list), kResultOk);
        EXPECT_GE (list.id, 0);
        // Program list IDs must be non-negative and unique; units below may refer only to these.
        EXPECT_TRUE (listIds.insert (list.id).second);
        EXPECT_FALSE (toUtf8 (list.name).empty());
        // Every listed program list has programs, each with a name.
        ASSERT_GE (list.programCount, 1);
        for (int32 p = 0; p < list.programCount; ++p)
        {
            String128 name {};
            ASSERT_EQ (unitInfo->getProgramName (list.id, p, name), kResultOk);
            EXPECT_FALSE (toUtf8 (name).empty()) << "program " << p << " has no name";
        }
        String128 name {};
        // One past the last program index is refused.
        EXPECT_NE (unitInfo->getProgramName (list.id, list.programCount, name), kResultOk);
    }

    for (int32 u = 0; u < unitInfo->getUnitCount(); ++u)
    {
        UnitInfo info {};
        ASSERT_EQ (unitInfo->getUnitInfo (u, info), kResultOk);
        EXPECT_FALSE (toUtf8 (info.name).empty());
        // A unit without a parent is the root, which must carry the root unit ID. A second root
        // fails.
        if (info.parentUnitId == kNoParentUnitId)
        {
            EXPECT_FALSE (rootSeen) << "only one root unit";
            EXPECT_EQ (info.id, kRootUnitId);
            rootSeen = true;
        }
        // No unit is its own parent.
        EXPECT_NE (info.parentUnitId, info.id);
        // A unit's program list is none or one listed above.
        EXPECT_TRUE (info.programListId == kNoProgramListId || listIds.count (info.programListId) == 1);
    }
    EXPECT_TRUE (rootSeen);

    // The component answers the same questions the same way.
    auto componentUnits = queryAs<IUnitInfo> (plugin->component, IUnitInfo_iid);
    // The component's unit info is optional; if offered, it must agree with the controller's on
    // the number of program lists.
    if (componentUnits != nullptr)
    {
        EXPECT_EQ (componentUnits->getProgramListCount(), unitInfo->getProgramListCount());
    }
}

//==============================================================================
// State.
TEST_F (Vst3Conformance, StateRoundTripsIntoAFreshInstance)
{
    // Started so that the changes below reach the processor in a real process call.
    plugin->start (44100.0, 64);
    std::vector<ParamID> ids;
    for (int32 i = 0; i < plugin->controller->getParameterCount(); ++i)
    {
        ParameterInfo info {};
        ASSERT_EQ (plugin->controller->getParameterInfo (i, info), kResultOk);
        ids.push_back (info.id);
    }

    // Move every parameter away from its default, as automation does: the
    // processor gets the change in its queue, the controller gets it set.
    auto changes = owned (new ParameterChanges());
    std::map<ParamID, std::string> shown;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // A spread of values away from the defaults: i = 0 gives 0.11, 1 gives 0.48, 2 gives 0.85,
        // 3 gives 0.22, and so on, all within 0 to 0.99.
        const auto value = static_cast<double> ((i * 37 + 11) % 100) / 100.0;
        changes->add (ids[i], 0, value);
        // The controller is set too, so the text recorded below reflects the value the processor
        // receives.
        plugin->controller->setParamNormalized (ids[i], value);
        String128 text {};
        ASSERT_EQ (plugin->controller->getParamStringByValue (ids[i], value, text), kResultOk);
        // Text, not the normalised value, is what must survive, so stepped values that round still
        // compare equal.
        shown[ids[i]] = toUtf8 (text);
    }
    AudioBlock block (2);
    block.fill (sine, 64);
    // One block with the changes, so the processor holds them before its state is saved.
    ASSERT_EQ (block.process (*plugin->processor, 64, changes), kResultOk);
    plugin->stop();
    // Saved after stop, as a host saves a project.
    const auto state = plugin->componentState();
    ASSERT_FALSE (state.empty());

    // A second instance loads it as a host restores a project.
    Instance other (module, host.get());
    // The stream starts at position 0 over a copy of the saved bytes.
    auto stream = owned (new MemoryStream (state));
    ASSERT_EQ (other.component->setState (stream), kResultOk);
    // setState has read the stream to where it stopped. The controller must read it from the
    // start.
    ASSERT_EQ (stream->seek (0, IBStream::kIBSeekSet, nullptr), kResultOk);
    other.controller->setComponentState (stream); // the framework answers "not implemented" after syncing

    // What the user saw before saving is what they see after loading.
    for (const auto id : ids)
    {
        String128 text {};
        ASSERT_EQ (other.controller->getParamStringByValue (id, other.controller->getParamNormalized (id), text),
                   kResultOk);
        // Compared as the texts the user would see before and after, parameter by parameter.
        EXPECT_EQ (toUtf8 (text), shown[id]) << "parameter " << id;
    }
    // A loaded instance saves back the same bytes: no field is dropped or reordered on the way.
    EXPECT_EQ (other.componentState(), state) << "saving again gives the same bytes";

    // The controller keeps no state of its own (optional in VST3); if it
    // ever does, it must load what it saved.
    auto controllerState = owned (new MemoryStream());
    // Either result is allowed. Only a state that was actually saved has to load.
    const auto saved = plugin->controller->getState (controllerState);
    EXPECT_TRUE (saved == kResultOk || saved == kNotImplemented);
    if (saved == kResultOk)
    {
        // Rewound, since getState left the position at the end.
        ASSERT_EQ (controllerState->seek (0, IBStream::kIBSeekSet, nullptr), kResultOk);
        EXPECT_EQ (other.controller->setState (controllerState), kResultOk);
    }

    // And the loaded instance plays.
    other.start (44100.0, 64);
    AudioBlock otherBlock (2);
    otherBlock.fill (sine, 64);
    EXPECT_EQ (otherBlock.process (*other.processor, 64), kResultOk);
    EXPECT_TRUE (otherBlock.outputIsFinite (64));
    other.stop();
}

TEST_F (Vst3Conformance, HostBypassIsRestoredWithTheState)
{
    plugin->start (44100.0, 64);
    const auto bypassId = plugin->hostBypassId();
    auto changes = owned (new ParameterChanges());
    changes->add (bypassId, 0, 1.0);
    AudioBlock block (2);
    // A zero-sample block carries the bypass to the processor before the state is saved.
    ASSERT_EQ (block.process (*plugin->processor, 0, changes), kResultOk);
    // The controller is set too, as a host does for a parameter it automates.
    plugin->controller->setParamNormalized (bypassId, 1.0);
    plugin->stop();
    const auto state = plugin->componentState();

    Instance other (module, host.get());
    auto stream = owned (new MemoryStream (state));
    ASSERT_EQ (other.component->setState (stream), kResultOk);
    ASSERT_EQ (stream->seek (0, IBStream::kIBSeekSet, nullptr), kResultOk);
    other.controller->setComponentState (stream);
    // At or above 0.5 reads as on for a two-state bypass.
    EXPECT_GE (other.controller->getParamNormalized (other.hostBypassId()), 0.5);
}

TEST_F (Vst3Conformance, CorruptOrEmptyStateIsRefusedWithoutHarm)
{
    // The gain is set to 0.25 in both halves before saving, so a state that half-loaded would show
    // up as a different gain afterwards.
    const auto gainId = plugin->idOf ("Output Gain");
    plugin->controller->setParamNormalized (gainId, 0.25);
    auto changes = owned (new ParameterChanges());
    changes->add (gainId, 0, 0.25);
    plugin->start (44100.0, 64);
    AudioBlock block (2);
    // A zero-sample block delivers the gain change to the processor.
    ASSERT_EQ (block.process (*plugin->processor, 0, changes), kResultOk);
    plugin->stop();
    // A good state to build the truncated and overwritten cases from.
    const auto good = plugin->componentState();

    // 3000 bytes from a fixed seed, the same on every run.
    std::vector<char> noise (3000);
    std::mt19937 random (3);
    for (auto& b : noise)
        b = static_cast<char> (random());

    struct StateCase
    {
        const char* name;
        std::vector<char> bytes;
    };
    // From nothing, through noise, to a real state cut short or damaged in its second half.
    const StateCase cases[] = {
        { "empty", {} },
        { "one byte", { 'V' } },
        { "random bytes", noise },
        { "first half of a real state",
          std::vector<char> (good.begin(), good.begin() + static_cast<long> (good.size() / 2)) },
        { "a real state with its tail overwritten",
          [&]
          {
              // The first half is left intact and the rest overwritten, so a reader gets well into
              // the state before meeting garbage.
              auto bytes = good;
              for (size_t i = bytes.size() / 2; i < bytes.size(); ++i)
                  bytes[i] = '#';
              return bytes;
          }() },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        auto stream = owned (new MemoryStream (test.bytes));
        // The results are not checked: acceptance or refusal are both allowed. What matters is the
        // instance's condition afterwards.
        plugin->component->setState (stream);
        // Rewound so the controller reads the same bytes from the start.
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        plugin->controller->setComponentState (stream);

        // Nothing was half-loaded, and the instance still plays.
        EXPECT_NEAR (plugin->controller->getParamNormalized (gainId), 0.25, 1.0e-5);
        // The instance must still start and process after every bad load.
        plugin->start (44100.0, 64);
        block.fill (sine, 64);
        EXPECT_EQ (block.process (*plugin->processor, 64), kResultOk);
        EXPECT_TRUE (block.outputIsFinite (64));
        plugin->stop();
    }

    // A null stream must not be reported as loaded.
    EXPECT_NE (plugin->component->setState (nullptr), kResultOk);
}

//==============================================================================
// Life cycle.
TEST_F (Vst3Conformance, TerminateAndInitializeCyclesLeaveAWorkingPlugin)
{
    // Three full cycles of setup, activate, deactivate, terminate and initialize on the same
    // component, with the same host context. The controller stays initialised and connected
    // throughout.
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE (cycle);
        auto setup = plugin->setup (44100.0, 512);
        ASSERT_EQ (plugin->processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (plugin->component->setActive (true), kResultOk);
        ASSERT_EQ (plugin->component->setActive (false), kResultOk);
        // Terminated while inactive, then re-initialised; the Instance destructor terminates it
        // once more at the end.
        ASSERT_EQ (plugin->component->terminate(), kResultOk);
        ASSERT_EQ (plugin->component->initialize (host.get()), kResultOk);
    }

    // Suspend and resume a few times without a new setup.
    for (int i = 0; i < 3; ++i)
    {
        // Activation toggled with no new setupProcessing, so the previous setup must still hold.
        ASSERT_EQ (plugin->component->setActive (true), kResultOk);
        ASSERT_EQ (plugin->component->setActive (false), kResultOk);
    }

    plugin->start (44100.0, 512);
    AudioBlock block (2);
    block.fill (sine, 512);
    EXPECT_EQ (block.process (*plugin->processor, 512), kResultOk);
    EXPECT_TRUE (block.outputIsFinite (512));
    // Non-zero output shows the instance is processing, not only returning kResultOk.
    EXPECT_GT (block.outputPeak (512), 0.0f);
    plugin->stop();
    // State can still be saved after all the cycles.
    EXPECT_FALSE (plugin->componentState().empty());
}

TEST_F (Vst3Conformance, ManyInstancesLiveSideBySide)
{
    std::vector<std::unique_ptr<Instance>> more;
    // Four more instances from the same module and host, all alive at once alongside the
    // fixture's.
    for (int i = 0; i < 4; ++i)
        more.push_back (std::make_unique<Instance> (module, host.get()));

    for (auto& instance : more)
    {
        instance->start (48000.0, 128);
        AudioBlock block (2);
        block.fill (sine, 128);
        EXPECT_EQ (block.process (*instance->processor, 128), kResultOk);
        instance->stop();
    }
    // All four terminated and released before the first instance is used again.
    more.clear();

    // The first instance is unharmed by the others coming and going.
    plugin->start (48000.0, 128);
    AudioBlock block (2);
    block.fill (sine, 128);
    EXPECT_EQ (block.process (*plugin->processor, 128), kResultOk);
    EXPECT_TRUE (block.outputIsFinite (128));
    plugin->stop();
}

TEST_F (Vst3Conformance, LatencyChangesAreAnnouncedWithARestart)
{
    // Set on the controller, which passes restart requests to the host through it.
    auto handler = owned (new ComponentHandler());
    ASSERT_EQ (plugin->controller->setComponentHandler (handler), kResultOk);
    plugin->start (44100.0, 64);
    const auto before = plugin->processor->getLatencySamples();

    // Switching the compressor on brings in the drum buss's band delay.
    auto changes = owned (new ParameterChanges());
    changes->add (plugin->idOf ("Comp On"), 0, 1.0);
    AudioBlock block (2);
    // A zero-sample block delivers the switch. The latency change may come only after later
    // blocks.
    ASSERT_EQ (block.process (*plugin->processor, 0, changes), kResultOk);

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) Lanternmoth::Testing::generousWaitMs;
    // Blocks keep being processed, since the plug-in may notice the change only while processing.
    // The 10 ms sleep lets non-audio work run.
    while ((handler->restartFlags & RestartFlags::kLatencyChanged) == 0
           && juce::Time::getMillisecondCounter() < deadline)
    {
        block.fill (sine, 64);
        ASSERT_EQ (block.process (*plugin->processor, 64), kResultOk);
        juce::Thread::sleep (10);
    }
    EXPECT_NE (handler->restartFlags & RestartFlags::kLatencyChanged, 0) << "the host was not told";
    // The latency must have grown, not merely changed.
    EXPECT_GT (plugin->processor->getLatencySamples(), before);
    plugin->stop();
    // The handler is detached before the test ends, so the controller holds no pointer to it.
    EXPECT_EQ (plugin->controller->setComponentHandler (nullptr), kResultOk);
}

TEST_F (Vst3Conformance, EditorViewIsOfferedForX11)
{
    Lanternmoth::Testing::requireDisplay();

    // createView hands back a reference that owned() adopts.
    auto view = owned (plugin->controller->createView (ViewType::kEditor));
    ASSERT_NE (view, nullptr);
    // The X11 embed window is the platform a Linux host offers.
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
    ViewRect size {};
    EXPECT_EQ (view->getSize (&size), kResultOk);
    EXPECT_GT (size.getWidth(), 0);
    EXPECT_GT (size.getHeight(), 0);

    // Asking for an unknown kind of view gives nothing.
    EXPECT_EQ (plugin->controller->createView ("no such view"), nullptr);
}

TEST_F (Vst3Conformance, AViewSizedWithoutAskingAsksForThreeToFourAndIsNotStretched)
{
    Lanternmoth::Testing::requireDisplay();

    // 630 x 840 is exactly 3:4, the editor's shape.
    Lanternmoth::Testing::BareX11Window window (630, 840);
    ASSERT_TRUE (window.isOpen());
    HostFrame frame (window);
    auto view = owned (plugin->controller->createView (ViewType::kEditor));
    ASSERT_NE (view, nullptr);
    // The frame is set before attaching, so the view can ask for sizes while it is being attached.
    ASSERT_EQ (view->setFrame (&frame), kResultOk);
    ASSERT_EQ (view->attached (reinterpret_cast<void*> (window.getId()), kPlatformTypeX11EmbedWindowID), kResultOk);

    // A host that asks first: 630 x 840 is allowed as it is.
    ViewRect checked { 0, 0, 630, 840 };
    // checkSizeConstraint may change the rectangle; at 3:4 it must leave it as it is.
    ASSERT_EQ (view->checkSizeConstraint (&checked), kResultTrue);
    EXPECT_EQ (checked.getWidth(), 630);
    EXPECT_EQ (checked.getHeight(), 840);
    window.setSize (630, 840);
    // The host sets the size it checked, resizing the window first.
    ASSERT_EQ (view->onSize (&checked), kResultTrue);

    // Pixels of the window that differ from a picture.
    const auto differingPixels = [&window] (const juce::Image& picture)
    {
        // The window's pixels at the editor's size, taken from the X server.
        const auto shown = window.grab (630, 840);
        int different = 0;
        for (int y = 0; y < 840; ++y)
            for (int x = 0; x < 630; ++x)
                different += shown.getPixelAt (x, y) != picture.getPixelAt (x, y) ? 1 : 0;
        return different;
    };
    // 630 * 840 / 200 is 2646 pixels, half a percent of the window.
    const int fewPixels = 630 * 840 / 200;

    // The editor at rest: painted, and the same picture a moment later.
    juce::Image reference;
    // Painted means the centre is not dark. Settled means a grab 150 ms later shows no pixel
    // changed.
    ASSERT_TRUE (frame.runUntil (
        [&]
        {
            reference = window.grab (630, 840);
            frame.run (150);
            return reference.isValid() && reference.getPixelAt (315, 420).getBrightness() > 0.1f
                   && differingPixels (reference) == 0;
        },
        20000))
        << "the editor never settled at 630 x 840";

    // A host that sets what the pointer gives, without asking: the view asks
    // for the nearest 3:4 size and, once the host follows, shows exactly
    // the unstretched picture.
    struct Case
    {
        int width, height;
    };
    // One too wide and one too tall. For both, the nearest 3:4 size is 630 x 840.
    for (const auto& given : { Case { 900, 840 }, Case { 630, 1120 } })
    {
        SCOPED_TRACE (juce::String (given.width) + " x " + juce::String (given.height));
        // Only the asks caused by this case are counted.
        frame.asked.clear();
        // The window is resized and then onSize called, with no checkSizeConstraint first, as when
        // a user drags the window.
        window.setSize (given.width, given.height);
        ViewRect size { 0, 0, given.width, given.height };
        ASSERT_EQ (view->onSize (&size), kResultTrue);
        ViewRect now {};
        // The result is not asserted. The checks below report separately whether the view asked,
        // what size it took, and what it showed.
        frame.runUntil (
            [&]
            {
                return ! frame.asked.empty() && view->getSize (&now) == kResultOk && now.getWidth() == 630
                       && now.getHeight() == 840 && differingPixels (reference) < fewPixels;
            },
            20000);

        ASSERT_FALSE (frame.asked.empty()) << "the view never asked for a size";
        EXPECT_EQ (frame.asked.back().getWidth(), 630);
        EXPECT_EQ (frame.asked.back().getHeight(), 840);
        ASSERT_EQ (view->getSize (&now), kResultOk);
        EXPECT_EQ (now.getWidth(), 630);
        EXPECT_EQ (now.getHeight(), 840);
        // After following, the picture must match the one at 630 x 840 to within a few pixels.
        EXPECT_LT (differingPixels (reference), fewPixels) << "the picture is not the one shown at 3:4";
    }

    // Removed from its window first, and then the frame cleared, as a host closes an editor.
    EXPECT_EQ (view->removed(), kResultOk);
    EXPECT_EQ (view->setFrame (nullptr), kResultOk);
}

// The sizes a view asked for, for a failure's message.
std::string describe (const std::vector<ViewRect>& sizes)
{
    // Each size as "w x h", joined with commas.
    juce::StringArray parts;
    for (const auto& r : sizes)
        parts.add (juce::String (r.getWidth()) + " x " + juce::String (r.getHeight()));
    return parts.joinIntoString (", ").toStdString();
}

// The instance's editor view attached to a host's window through a frame.
struct AttachedView
{
    // Opens a window, creates the instance's editor and attaches it, then sets the window's size
    // on the view. Any failure leaves view null, which tests check before going on.
    AttachedView (Instance& plugin, int width, int height, HostRunLoop* sharedLoop = nullptr, int screenX = 0)
        : window (width, height)
        , frame (window, sharedLoop)
    {
        // Without a window there is nothing to attach to; view stays null.
        if (! window.isOpen())
            return;
        // Placed along the screen's top, so two editors can sit side by side.
        window.setPosition (screenX, 0);
        view = owned (plugin.controller->createView (ViewType::kEditor));
        // Frame before attach, as hosts do, so resizeView works during attach.
        if (view != nullptr && view->setFrame (&frame) == kResultOk
            && view->attached (reinterpret_cast<void*> (window.getId()), kPlatformTypeX11EmbedWindowID) == kResultOk)
            frame.setViewSize (*view, width, height);
        else
            view = nullptr;
        // What the view asked for while it was being attached (its first size).
        frame.asked.clear();
    }

    // Whatever state a test left the view in, it is closed on destruction.
    ~AttachedView() { remove(); }

    // The editor closed as a host closes it: removed from its window, and
    // released unless the host keeps it a while longer.
    void remove (bool release = true)
    {
        // A second remove, or a remove after a failed attach, does nothing.
        if (view == nullptr || removed)
            return;
        // Removed before the frame is cleared, so the view may still call resizeView while tearing
        // down.
        view->removed();
        view->setFrame (nullptr);
        removed = true;
        // Without release the IPtr keeps the view alive after removal, as hosts that free views
        // later do.
        if (release)
            view = nullptr;
    }

    // Requires an attached view; reports its current size as the view sees it.
    juce::Point<int> size() const
    {
        ViewRect now {};
        view->getSize (&now);
        return { now.getWidth(), now.getHeight() };
    }

    // Declared before frame, which holds a reference to it, so it is built first and destroyed
    // last. view is destroyed before both.
    Lanternmoth::Testing::BareX11Window window;
    HostFrame frame;
    IPtr<IPlugView> view;
    // Keeps remove from running twice.
    bool removed = false;
};

TEST_F (Vst3Conformance, AViewAsksForThreeToFourAgainEachTimeTheHostSetsASizeThatIsNot)
{
    Lanternmoth::Testing::requireDisplay();
    // Attached at 3:4, so its first size asks for nothing.
    AttachedView attached (*plugin, 630, 840);
    ASSERT_NE (attached.view, nullptr);
    auto& frame = attached.frame;

    // The sizes the host sets in turn, following every size asked: the view
    // asks from a size it asked from before once the host has set another
    // size since; the size the host takes back right after following the
    // ask from it is kept, letterboxed.
    struct Step
    {
        int width, height;
        juce::Point<int> asked; // none: nothing asked for
    };
    // Traced: 900 x 840 asks for 630 x 840. Set again right after following, it is kept. 750 x
    // 1000 is 3:4 already. 900 x 840 after that asks again, as do 630 x 1120 and 900 x 840. 1000 x
    // 1000 asks for 750 x 1000.
    const Step steps[] { { 900, 840, { 630, 840 } },
                         { 900, 840, {} },
                         { 750, 1000, {} },
                         { 900, 840, { 630, 840 } },
                         { 630, 1120, { 630, 840 } },
                         { 900, 840, { 630, 840 } },
                         { 1000, 1000, { 750, 1000 } } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.width) + " x " + juce::String (step.height));
        // Each step's asks are counted from scratch.
        frame.asked.clear();
        // The user's size. The frame follows whatever the view asks in reply.
        frame.setViewSize (*attached.view, step.width, step.height);
        // Settled means no queued size and an idle loop: every ask caused by this size has reached
        // resizeView.
        ASSERT_TRUE (frame.runUntil ([&] { return frame.settled(); }, Lanternmoth::Testing::generousWaitMs))
            << "still asking: " << describe (frame.asked);
        // An origin point in the table means the view must not ask, and must keep the size given.
        if (step.asked.isOrigin())
        {
            EXPECT_TRUE (frame.asked.empty()) << describe (frame.asked);
            // Compared as text so a failure shows both sizes.
            EXPECT_EQ (attached.size().toString(), juce::Point<int> (step.width, step.height).toString());
            continue;
        }
        // Exactly one ask, and the view ends at the size asked for, since the frame followed it.
        EXPECT_EQ (frame.asked.size(), 1u) << describe (frame.asked);
        EXPECT_EQ (attached.size().toString(), step.asked.toString()) << "not asked";
    }
}

TEST_F (Vst3Conformance, AHostThatAnswersEveryAskWithAnotherSizeIsAskedOnlyAFewTimesInARow)
{
    Lanternmoth::Testing::requireDisplay();
    AttachedView attached (*plugin, 630, 840);
    ASSERT_NE (attached.view, nullptr);
    auto& frame = attached.frame;

    // Each ask is answered with a wider size that is still not 3:4.
    int answers = 0;
    // Each answer is wider than the last: 910 x 840, then 920 x 840, and so on, never 3:4.
    frame.answer = [&answers] (const ViewRect&)
    {
        ++answers;
        return ViewRect { 0, 0, 900 + 10 * answers, 840 };
    };
    // A size not at 3:4, which starts the asking.
    frame.setViewSize (*attached.view, 900, 840);
    // The rounds are over once the host has no answer left to set and the
    // view has handled the last one, or asked too often.
    bool settled = false;
    // The wait ends when the exchange settles, or as soon as a fourth ask shows the view will not
    // stop.
    frame.runUntil (
        [&]
        {
            settled = frame.settled();
            return settled || frame.asked.size() > 3;
        },
        Lanternmoth::Testing::generousWaitMs);
    EXPECT_TRUE (settled) << "asked again and again: " << describe (frame.asked);
    // Up to three asks in a row are tolerated before the view must give up.
    EXPECT_LE (frame.asked.size(), 3u) << describe (frame.asked);
    ASSERT_GE (frame.asked.size(), 1u);
    for (const auto& asked : frame.asked)
        EXPECT_TRUE (asked.getWidth() == 630 && asked.getHeight() == 840) << describe (frame.asked);

    // The view keeps the host's last size, the picture letterboxed in it.
    EXPECT_EQ (attached.size().toString(), juce::Point<int> (900 + 10 * answers, 840).toString());

    // Once the host has given a 3:4 size, a size that is not is asked from again.
    frame.answer = nullptr;
    // answer has just been cleared, so the frame follows again from here.
    frame.asked.clear();
    // A 3:4 size first, then a size that is not. Since the host has given 3:4 in between, the view
    // must ask again.
    frame.setViewSize (*attached.view, 750, 1000);
    frame.setViewSize (*attached.view, 900, 840);
    ASSERT_TRUE (frame.runUntil ([&] { return frame.settled(); }, Lanternmoth::Testing::generousWaitMs))
        << "still asking: " << describe (frame.asked);
    // The frame follows, so the view ends at the size it asked for.
    EXPECT_EQ (attached.size().toString(), juce::Point<int> (630, 840).toString()) << "not asked";
    EXPECT_EQ (frame.asked.size(), 1u) << describe (frame.asked);
}

TEST_F (Vst3Conformance, AHostThatRestoresItsOwnSizeAfterFollowingAnAskIsNotAskedForItAgain)
{
    Lanternmoth::Testing::requireDisplay();

    // A docked panel's host: it follows each ask, then its next layout passes
    // set its panel's size again; from the second pass on, each first sets the
    // size it followed. The user gives the panel sizes in turn.
    struct Given
    {
        juce::Point<int> size, asked;
    };
    struct Case
    {
        const char* name;
        std::vector<Given> given;
        int restores;
    };
    // A wide panel asks for full height at 3:4. The tall one, 600 x 1000, keeps its width and asks
    // for 600 x 800.
    const Given wide { { 900, 840 }, { 630, 840 } }, wider { { 1000, 840 }, { 630, 840 } },
        tall { { 600, 1000 }, { 600, 800 } };
    // One to five restore passes, and a run of panel sizes given one after another to a single
    // view.
    const Case cases[] {
        { "restored once", { wide }, 1 },
        { "a tall panel restored once", { tall }, 1 },
        { "restored on each of several passes", { wide }, 5 },
        { "other sizes from the user, each restored", { wide, wider, wide, tall }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AttachedView attached (*plugin, 630, 840);
        ASSERT_NE (attached.view, nullptr);
        auto& frame = attached.frame;

        juce::Point<int> panel;
        // Pass 0 sets the panel's own size. Each later pass sets the followed size and then the
        // panel's again, so r restores make 2r - 1 sizes; for r = 2: panel, followed, panel.
        frame.afterFollowing = [&] (const ViewRect& followed)
        {
            std::vector<ViewRect> passes;
            for (int i = 0; i < c.restores; ++i)
            {
                if (i > 0)
                    passes.push_back (followed);
                passes.push_back ({ 0, 0, panel.x, panel.y });
            }
            return passes;
        };

        bool settled = false;
        for (const auto& [size, asked] : c.given)
        {
            SCOPED_TRACE (size.toString());
            // Set before the user's size, because the lambda above reads panel when the frame
            // follows.
            panel = size;
            frame.asked.clear();
            // Counted afresh per given size: the user's, the followed ask, then the 2r - 1 passes,
            // 11 in all for r = 5.
            frame.resizes = 0;
            // The user drags the panel to this size.
            frame.setViewSize (*attached.view, size.x, size.y);

            // Settled, or asked again and again.
            settled = false;
            frame.runUntil (
                [&]
                {
                    settled = frame.settled();
                    return settled || frame.asked.size() > 5;
                },
                Lanternmoth::Testing::generousWaitMs);
            EXPECT_TRUE (settled) << "still asking after " << frame.asked.size() << " asks and " << frame.resizes
                                  << " resizes: " << describe (frame.asked);

            // One ask for what the user gave, none for what the host restored.
            EXPECT_EQ (frame.asked.size(), 1u) << describe (frame.asked);
            // The one ask must be for the expected 3:4 size.
            EXPECT_TRUE (! frame.asked.empty() && frame.asked[0].getWidth() == asked.x
                         && frame.asked[0].getHeight() == asked.y)
                << describe (frame.asked);
            // The user's size, the size followed, the passes.
            EXPECT_EQ (frame.resizes, 2 + 2 * c.restores - 1);
            // The view ends at the panel's size, which the host restored, with the picture
            // letterboxed in it.
            EXPECT_EQ (attached.size().toString(), size.toString());
            // Later sizes in the run are skipped once one failed to settle.
            if (! settled)
                break;
        }
        if (! settled)
            continue;

        // The picture letterboxed in the panel: the art in the middle, black
        // in the margin.
        const auto last = c.given.back().size;
        // Wider than 3:4 gives bars left and right, so (10, mid-height) is sampled: for 900 x 840,
        // 840 * 3 / 4 = 630 < 900. Otherwise bars run top and bottom, so (mid-width, 10) is
        // sampled: for 600 x 1000, 750 > 600.
        const auto margin = last.x > last.y * 3 / 4 ? juce::Point<int> (10, last.y / 2)
                                                    : juce::Point<int> (last.x / 2, 10);
        juce::Image shown;
        // The centre must be painted and the margin black, checked until both hold or the wait
        // runs out.
        EXPECT_TRUE (frame.runUntil (
            [&]
            {
                shown = attached.window.grab (last.x, last.y);
                return shown.isValid() && shown.getPixelAt (last.x / 2, last.y / 2).getBrightness() > 0.1f
                       && shown.getPixelAt (margin.x, margin.y) == juce::Colours::black;
            },
            Lanternmoth::Testing::generousWaitMs))
            << "not shown letterboxed in " << last.toString();
    }
}

//==============================================================================
// Two instances' editors in windows of one host that hands every view the same
// run loop, as Ardour does: side by side at the screen's top, each at 600 x 800,
// where the design canvas maps onto it at a third.
constexpr int sharedWidth = 600, sharedHeight = 800, secondX = sharedWidth + 20;
// The wait for a loop shared by two editors.
constexpr int sharedWaitMs = 10000;

// The first knob in the layout. Its picture is compared between editors, and the drag test presses
// on it and expects edits of the Drive parameter.
const auto& driveKnob = Lanternmoth::MainLayout::knobs[0];

// A canvas rectangle scaled to the 600-wide editor and rounded to whole pixels.
juce::Rectangle<int> onEditor (const Lanternmoth::MainLayout::DesignRect& r)
{
    const auto scale = (float) sharedWidth / Lanternmoth::MainLayout::canvasWidth;
    return juce::Rectangle<float> (r.x, r.y, r.w, r.h)
        .transformedBy (juce::AffineTransform::scale (scale))
        .toNearestInt();
}

// Grabs the whole editor window and cuts out the knob's rectangle.
juce::Image knobPicture (const AttachedView& attached)
{
    return attached.window.grab (sharedWidth, sharedHeight).getClippedImage (onEditor (driveKnob.rect));
}

// A null image or a size mismatch is never equal. Otherwise every pixel's colour must match
// exactly.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.isNull() || b.isNull() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}

// Compared with a cleared RGB image of the same size, which is all black. A null image is never
// black, so "not black" alone does not prove painting.
bool isBlack (const juce::Image& image)
{
    return samePixels (image, juce::Image (juce::Image::RGB, image.getWidth(), image.getHeight(), true));
}

TEST_F (Vst3Conformance, AnEditorOnARunLoopItSharesKeepsWorkingWhenAnotherEditorIsClosed)
{
    Lanternmoth::Testing::requireDisplay();
    // Real pointer input through the X server.
    Lanternmoth::Testing::XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    // The pointer is parked away from both editors so it touches neither before the press below.
    input.moveTo (secondX + sharedWidth + 20, sharedHeight + 20); // over neither editor

    // The second instance gets its own handler, so only edits from its editor are counted.
    Instance other (module, host.get());
    auto handler = owned (new ComponentHandler());
    ASSERT_EQ (other.controller->setComponentHandler (handler), kResultOk);
    const auto drive = plugin->idOf ("Drive");
    // Both instances must use one ID for Drive, so the first's lookup serves for both.
    ASSERT_EQ (other.idOf ("Drive"), drive);

    // One run loop handed to both frames, shared by the two editors.
    HostRunLoop loop;
    // Held in a unique_ptr so it can be destroyed halfway through the test; the second lives to
    // the end.
    auto first = std::make_unique<AttachedView> (*plugin, sharedWidth, sharedHeight, &loop);
    AttachedView second (other, sharedWidth, sharedHeight, &loop, secondX);
    ASSERT_NE (first->view, nullptr);
    ASSERT_NE (second.view, nullptr);

    // Both editors painted, the knob at rest the same in each.
    ASSERT_TRUE (loop.runUntil (
        [&]
        {
            // Both editors painted, with the same knob picture at rest.
            const auto rest = knobPicture (*first);
            return ! isBlack (rest) && samePixels (knobPicture (second), rest);
        },
        sharedWaitMs))
        << "the two editors never showed the same knob";
    // The second editor's knob at rest, to detect its repaint later.
    const auto rest = knobPicture (second);

    // Closed as a host closes it, then destroyed.
    first->remove();
    first.reset();
    // The open editor's handlers must still be registered with the shared loop.
    EXPECT_GT (loop.countHandlers(), 0u) << "the open editor's events left the host's loop with the closed one";

    // The open editor repaints as its timer finds the knob set by the host,
    // as automation sets it...
    ASSERT_EQ (other.controller->setParamNormalized (drive, 0.8), kResultOk);
    // The second editor's timer must notice the value set on its controller and repaint the knob.
    EXPECT_TRUE (loop.runUntil ([&] { return ! samePixels (knobPicture (second), rest); }, sharedWaitMs))
        << "the open editor did not repaint the knob the host set";

    // ...and takes a drag: pressed on the knob, dragged down, let go; the
    // value falls, in one gesture.
    const auto centre = onEditor (driveKnob.rect).getCentre() + juce::Point<int> (secondX, 0);
    // Pressed at the knob's centre, shifted to the second editor's window.
    input.press (centre.x, centre.y);
    // A begun gesture proves the press reached the open editor.
    EXPECT_TRUE (loop.runUntil ([&] { return handler->begins.load() > 0; }, sharedWaitMs))
        << "the press did not reach the open editor";
    // Dragged 60 pixels down with the button held.
    input.moveTo (centre.x, centre.y + 60);
    // lastEditOf returns -1 until the first edit arrives.
    EXPECT_TRUE (loop.runUntil ([&] { return handler->lastEditOf (drive) >= 0.0; }, sharedWaitMs))
        << "the drag did not reach the open editor";
    input.release();
    // As many ends as begins: the gesture was closed on release.
    EXPECT_TRUE (loop.runUntil ([&] { return handler->ends.load() == handler->begins.load(); }, sharedWaitMs))
        << "the gesture never ended";
    // From 0.8, a downward drag must lower the value below 0.75.
    EXPECT_LT (handler->lastEditOf (drive), 0.75);

    // The last editor closed leaves nothing with the host's loop.
    second.remove();
    // With both editors gone nothing may remain on the loop, neither handlers nor timers.
    EXPECT_EQ (loop.countHandlers(), 0u);
    EXPECT_EQ (loop.countTimers(), 0u);
}

// The ways a host may tear two instances down with their editors open, as at
// quit: each editor removed from its window (R) and released (V), each
// instance's processor (P) and controller (C) terminated and released. A view
// outlives its processor, and may outlive its controller's terminate. Between
// steps the host's loop runs on, so that anything the plug-in left with it is
// called.
struct TeardownOrder
{
    const char* name;
    // Each step is a letter and an instance number, written as pairs in one string.
    const char* steps; // pairs: step letter, instance 1 or 2
};

// In every order each of the eight steps appears once, and each editor is removed before it is
// released.
const TeardownOrder teardownOrders[] {
    { "editors closed in turn, then the instances", "R1V1R2V2P1C1P2C2" },
    { "editors closed the other way round, then the instances", "R2V2R1V1P2C2P1C1" },
    { "instance by instance", "R1V1P1C1R2V2P2C2" },
    { "the later instance first", "R2V2P2C2R1V1P1C1" },
    { "processors first, then the editors, then the controllers", "P1P2R1V1R2V2C1C2" },
    { "editors removed, everything terminated, editors released last", "R1R2P1P2C1C2V1V2" },
    { "editors removed, instances terminated in turn, editors released the other way round", "R2R1P1C1P2C2V2V1" },
    { "one editor closed, its instance gone, the other instance gone before its editor", "R1V1P1C1P2C2R2V2" },
};

// While it lives, memory is overwritten as it is freed: code that goes on
// using freed memory fails at once, not only under a memory checker.
struct FreedMemoryOverwritten
{
    // glibc's M_PERTURB fills memory with a fixed byte pattern as it is freed, so a later read of
    // freed memory meets that pattern and not the old values.
    FreedMemoryOverwritten() { mallopt (M_PERTURB, 0xa5); }
    // Zero turns the filling off again for the tests that follow.
    ~FreedMemoryOverwritten() { mallopt (M_PERTURB, 0); }
};

// One instance that goes part by part.
struct TornInstance
{
    // Either part may be reset on its own as the order dictates.
    std::unique_ptr<Instance> instance;
    std::unique_ptr<AttachedView> editor;
};

TEST_F (Vst3Conformance, TwoInstancesWithOpenEditorsTearDownInEveryOrderAHostMayUse)
{
    Lanternmoth::Testing::requireDisplay();
    // Active for every order, the loop's last turns included.
    const FreedMemoryOverwritten overwritten;
    for (const auto& order : teardownOrders)
    {
        SCOPED_TRACE (order.name);
        // A fresh loop per order, so handlers left by one order cannot hide in the next.
        HostRunLoop loop;
        // Two instances, each with its editor, indexed 0 and 1 for steps named 1 and 2.
        TornInstance torn[2];
        for (int i = 0; i < 2; ++i)
        {
            torn[i].instance = std::make_unique<Instance> (module, host.get());
            // The second editor at x = 620, beside the first.
            torn[i].editor = std::make_unique<AttachedView> (*torn[i].instance, sharedWidth, sharedHeight, &loop,
                                                             i * secondX);
            ASSERT_NE (torn[i].editor->view, nullptr);
        }
        // Both editors must have painted before the teardown starts.
        ASSERT_TRUE (loop.runUntil (
            [&] { return ! isBlack (knobPicture (*torn[0].editor)) && ! isBlack (knobPicture (*torn[1].editor)); },
            sharedWaitMs))
            << "the editors never painted";

        // Two characters per step; a trailing single character would end the loop.
        for (const char* step = order.steps; step[0] != 0 && step[1] != 0; step += 2)
        {
            // '1' picks index 0 and '2' index 1.
            auto& t = torn[step[1] - '1'];
            switch (step[0])
            {
                // Removed from its window but not released: the view lives on until its V step.
                case 'R': t.editor->remove (false); break;
                // Destroys the AttachedView. remove does nothing, since R already ran, and the
                // view, frame and window go.
                case 'V': t.editor.reset(); break;
                case 'P':
                {
                    // The component half, as the Instance destructor would take it down: peers
                    // disconnected while both live, then terminated and every reference to it
                    // dropped.
                    auto& instance = *t.instance;
                    if (instance.connected)
                    {
                        instance.componentPoint->disconnect (instance.controllerPoint);
                        instance.controllerPoint->disconnect (instance.componentPoint);
                        // Cleared so the controller's step, and the Instance destructor, do not
                        // disconnect again.
                        instance.connected = false;
                    }
                    instance.component->terminate();
                    // The processor and connection point are the component under other interfaces,
                    // so all three references must go for it to be freed.
                    instance.processor = nullptr;
                    instance.componentPoint = nullptr;
                    instance.component = nullptr;
                    break;
                }
                case 'C':
                {
                    // The controller half: terminated, then both of its references dropped. An
                    // editor may still hold its own reference.
                    auto& instance = *t.instance;
                    instance.controller->terminate();
                    instance.controllerPoint = nullptr;
                    instance.controller = nullptr;
                    break;
                }
                // FAIL returns from the test at once.
                default: FAIL() << "unknown step " << step[0];
            }
            // Both parts gone: the instance is.
            if (t.instance != nullptr && t.instance->component == nullptr && t.instance->controller == nullptr)
                t.instance.reset();
            // A few turns of the host's loop: whatever the plug-in left with it runs now.
            for (int turn = 0; turn < 20; ++turn)
                loop.runOnce();
        }

        // Once every part of both instances is gone, nothing may be left on the loop, whatever the
        // order.
        EXPECT_EQ (loop.countHandlers(), 0u);
        EXPECT_EQ (loop.countTimers(), 0u);
    }
}

} // namespace

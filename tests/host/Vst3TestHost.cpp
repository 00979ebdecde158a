/*
 * Implements an in-process VST3 host for tests. Vst3Module opens a library, runs its entry
 * function and holds the plug-in factory. PluginInstance creates the audio effect from that
 * factory, finds or creates its edit controller, connects the two and starts the controller from
 * the component's state. Parameter values from setParameter, and performed edits the controller
 * reports to ComponentHandler, are queued in an input ParameterChanges; each process or
 * flushParameters call hands that list to the processor and then clears it. The host-side
 * COM-style objects (messages, attribute lists, parameter queues, MemoryStream) are reference
 * counted, and the last release deletes them. The probe calls setBusArrangements, setupProcessing
 * and setActive(true) before processing.
 */
#include "Vst3TestHost.h"
#include "Vst3Library.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

namespace ondrel::host
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
    // Compares the 16 bytes of two interface IDs. A null on either side never matches, so a null
    // IID gives kNoInterface rather than a read through null.
    bool sameIid (const void* a, const void* b) noexcept
    {
        return a != nullptr && b != nullptr && std::memcmp (a, b, sizeof (TUID)) == 0;
    }

    /** Reference counting and queryInterface for a host object with one interface. */
    template <typename Interface>
    class HostObject : public Interface
    {
    public:
        virtual ~HostObject() = default;

        // Answers only for the one wrapped interface and FUnknown. A successful query adds a
        // reference the caller owns; any other IID clears *obj.
        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            if (obj == nullptr)
                return kInvalidArgument;

            if (sameIid (queried, Interface::iid) || sameIid (queried, FUnknown::iid))
            {
                addRef();
                *obj = static_cast<Interface*> (this);
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override { return ++refCount; }

        uint32 PLUGIN_API release() override
        {
            const auto remaining = --refCount;

            if (remaining == 0)
                delete this;

            return remaining;
        }

    private:
        // Starts at one, so the creator holds the first reference; the release that reaches zero
        // deletes the object, which therefore has to live on the heap.
        std::atomic<uint32> refCount { 1 };
    };

    std::u16string toUtf16 (const std::string& text)
    {
        // ASCII is all the host itself ever writes
        return { text.begin(), text.end() };
    }

    //==============================================================================
    class AttributeList final : public HostObject<IAttributeList>
    {
    public:
        // One map per value type, keyed by the attribute ID as a string. Setting an ID again
        // overwrites it, and one ID can hold an int and a float independently.
        tresult PLUGIN_API setInt (AttrID id, int64 value) override
        {
            ints[id] = value;
            return kResultOk;
        }
        tresult PLUGIN_API setFloat (AttrID id, double value) override
        {
            floats[id] = value;
            return kResultOk;
        }

        tresult PLUGIN_API getInt (AttrID id, int64& value) override { return find (ints, id, value); }
        tresult PLUGIN_API getFloat (AttrID id, double& value) override { return find (floats, id, value); }

        tresult PLUGIN_API setString (AttrID id, const TChar* string) override
        {
            if (string == nullptr)
                return kInvalidArgument;

            // Copies the text up to its terminator, so the caller's buffer need not outlive the
            // call.
            strings[id] = std::u16string (reinterpret_cast<const char16_t*> (string));
            return kResultOk;
        }

        tresult PLUGIN_API getString (AttrID id, TChar* string, uint32 sizeInBytes) override
        {
            const auto found = strings.find (id);

            if (found == strings.end() || string == nullptr || sizeInBytes < sizeof (TChar))
                return kResultFalse;

            // One unit is kept for the terminator and longer text is cut. Example: sizeInBytes 10
            // gives 5 TChars and a capacity of 4, so "abcdef" comes back as "abcd".
            const auto capacity = sizeInBytes / sizeof (TChar) - 1;
            const auto length = std::min<std::size_t> (capacity, found->second.size());
            std::memcpy (string, found->second.data(), length * sizeof (TChar));
            string[length] = 0;
            return kResultOk;
        }

        tresult PLUGIN_API setBinary (AttrID id, const void* data, uint32 sizeInBytes) override
        {
            const auto* bytes = static_cast<const std::uint8_t*> (data);
            // A null data pointer stores an empty blob instead of reading from it.
            binaries[id] = std::vector<std::uint8_t> (bytes, bytes + (bytes != nullptr ? sizeInBytes : 0));
            return kResultOk;
        }

        tresult PLUGIN_API getBinary (AttrID id, const void*& data, uint32& sizeInBytes) override
        {
            const auto found = binaries.find (id);

            if (found == binaries.end())
                return kResultFalse;

            // The pointer refers to the list's own storage. It stays valid until the same ID is
            // set again or the list is destroyed.
            data = found->second.data();
            sizeInBytes = static_cast<uint32> (found->second.size());
            return kResultOk;
        }

    private:
        // Shared lookup for ints and floats. An ID never set gives kResultFalse and leaves value
        // untouched.
        template <typename Map, typename Value>
        static tresult find (const Map& map, AttrID id, Value& value)
        {
            const auto found = map.find (id);

            if (found == map.end())
                return kResultFalse;

            value = found->second;
            return kResultOk;
        }

        std::map<std::string, int64> ints;
        std::map<std::string, double> floats;
        std::map<std::string, std::u16string> strings;
        std::map<std::string, std::vector<std::uint8_t>> binaries;
    };

    class Message final : public HostObject<IMessage>
    {
    public:
        FIDString PLUGIN_API getMessageID() override { return messageId.c_str(); }
        // A null ID is stored as the empty string, so getMessageID never returns null.
        void PLUGIN_API setMessageID (FIDString id) override { messageId = id != nullptr ? id : ""; }
        IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

    private:
        std::string messageId;
        // Each message owns one attribute list, and getAttributes hands it out without adding a
        // reference.
        IPtr<AttributeList> attributes = makeOwned<AttributeList>();
    };

    //==============================================================================
    class ParamValueQueue final : public HostObject<IParamValueQueue>
    {
    public:
        explicit ParamValueQueue (ParamID idToUse) : id (idToUse) {}

        ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return static_cast<int32> (points.size()); }

        tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, ParamValue& value) override
        {
            // Out-of-range indexes give kResultFalse and leave both outputs unchanged.
            if (index < 0 || index >= getPointCount())
                return kResultFalse;

            sampleOffset = points[static_cast<std::size_t> (index)].first;
            value = points[static_cast<std::size_t> (index)].second;
            return kResultTrue;
        }

        tresult PLUGIN_API addPoint (int32 sampleOffset, ParamValue value, int32& index) override
        {
            // points stay sorted by offset; a second point at the same offset replaces the first
            auto position = std::lower_bound (points.begin(), points.end(), sampleOffset,
                                              [] (const auto& point, int32 offset) { return point.first < offset; });

            if (position != points.end() && position->first == sampleOffset)
                position->second = value;
            else
                position = points.insert (position, { sampleOffset, value });

            // Example: with points at offsets 0 and 64, adding 32 inserts at index 1 and the old
            // 64 moves to index 2. Adding 64 instead overwrites that point and reports index 1.
            index = static_cast<int32> (position - points.begin());
            return kResultTrue;
        }

    private:
        ParamID id;
        std::vector<std::pair<int32, ParamValue>> points;
    };
} // namespace

//==============================================================================
class PluginInstance::ParameterChanges final : public HostObject<IParameterChanges>
{
public:
    // Holds at most one queue per parameter ID, in the order IDs were first added. Indexes are
    // positions in that order.
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }

    IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        // Out-of-range indexes give nullptr rather than failing.
        return index >= 0 && index < getParameterCount() ? queues[static_cast<std::size_t> (index)].get() : nullptr;
    }

    IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, int32& index) override
    {
        // A linear search that reuses an existing queue, so several changes to one parameter
        // within a block go into the same queue.
        for (std::size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->getParameterId() == id)
            {
                index = static_cast<int32> (i);
                return queues[i].get();
            }
        }

        queues.push_back (makeOwned<ParamValueQueue> (id));
        index = static_cast<int32> (queues.size()) - 1;
        return queues.back().get();
    }

    // Host-side shortcut that queues one value. index is reused as scratch output for both calls,
    // since neither result is needed here.
    void add (ParamID id, ParamValue value, int32 sampleOffset)
    {
        int32 index = 0;
        addParameterData (id, index)->addPoint (sampleOffset, value, index);
    }

    bool isEmpty() const noexcept { return queues.empty(); }
    // Dropping the IPtrs releases the queues. It runs after every process call, so each change is
    // delivered once.
    void clear() { queues.clear(); }

private:
    std::vector<IPtr<ParamValueQueue>> queues;
};

class PluginInstance::HostApplication final : public HostObject<IHostApplication>
{
public:
    // Copies the name with its terminator: 16 characters plus one, well inside the 128 TChars of
    // String128.
    tresult PLUGIN_API getName (String128 name) override
    {
        const auto text = toUtf16 ("Ondrel Test Host");
        std::memcpy (name, text.c_str(), (text.size() + 1) * sizeof (TChar));
        return kResultOk;
    }

    // Creates only IMessage and IAttributeList, and only when the requested interface matches the
    // class. The object's single initial reference passes to the caller; anything else gives
    // kResultFalse with *obj cleared.
    tresult PLUGIN_API createInstance (TUID cid, TUID queried, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        *obj = nullptr;

        if (sameIid (cid, IMessage::iid) && sameIid (queried, IMessage::iid))
        {
            *obj = static_cast<IMessage*> (new Message());
            return kResultOk;
        }

        if (sameIid (cid, IAttributeList::iid) && sameIid (queried, IAttributeList::iid))
        {
            *obj = static_cast<IAttributeList*> (new AttributeList());
            return kResultOk;
        }

        return kResultFalse;
    }
};

class PluginInstance::ComponentHandler final : public HostObject<IComponentHandler>
{
public:
    // Every callback, including begin, end and restart, is appended in arrival order under the
    // same mutex that take and takePerformedSinceLastCall use.
    tresult PLUGIN_API beginEdit (ParamID id) override { return record ({ HostEdit::Kind::begin, id }); }
    tresult PLUGIN_API endEdit (ParamID id) override { return record ({ HostEdit::Kind::end, id }); }

    tresult PLUGIN_API performEdit (ParamID id, ParamValue value) override
    {
        return record ({ HostEdit::Kind::perform, id, value });
    }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // A restart record carries only its flags; its id and value are zero.
        return record ({ HostEdit::Kind::restart, 0, 0.0, flags });
    }

    // Hands over the whole log and resets forwardedUpTo, because the positions it counted belong
    // to the log just emptied.
    std::vector<HostEdit> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        forwardedUpTo = 0;
        return std::exchange (edits, {});
    }

    /** Performed edits not yet handed to the processor. */
    std::vector<HostEdit> takePerformedSinceLastCall()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<HostEdit> result;

        // forwardedUpTo marks how far the log has been scanned, so each perform edit is returned
        // once even though the log keeps growing until take. Example: for the log begin, perform,
        // end, the first call returns the perform and leaves forwardedUpTo at 3; a second call
        // returns nothing.
        for (; forwardedUpTo < edits.size(); ++forwardedUpTo)
            if (edits[forwardedUpTo].kind == HostEdit::Kind::perform)
                result.push_back (edits[forwardedUpTo]);

        return result;
    }

private:
    tresult record (HostEdit edit)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        edits.push_back (edit);
        return kResultOk;
    }

    std::mutex mutex;
    std::vector<HostEdit> edits;
    std::size_t forwardedUpTo = 0;
};

//==============================================================================
std::string toUtf8 (const TChar* text)
{
    // Converts null-terminated UTF-16 to UTF-8. Null input gives an empty string.
    std::string result;

    if (text == nullptr)
        return result;

    for (auto i = 0; text[i] != 0; ++i)
    {
        auto code = static_cast<std::uint32_t> (static_cast<std::uint16_t> (text[i]));

        // A high surrogate followed by a low one combines into a single code point; an unpaired
        // surrogate is encoded as it stands. Reading text[i + 1] stays in bounds because text[i]
        // is not the terminator. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        if (code >= 0xd800 && code < 0xdc00 && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000)
            code = 0x10000 + ((code - 0xd800) << 10) + (static_cast<std::uint32_t> (static_cast<std::uint16_t> (text[++i])) - 0xdc00);

        if (code < 0x80)
        {
            result += static_cast<char> (code);
        }
        else if (code < 0x800)
        {
            // Two bytes below 0x800. Example: 0xE9 becomes C3 A9.
            result += static_cast<char> (0xc0 | (code >> 6));
            result += static_cast<char> (0x80 | (code & 0x3f));
        }
        else if (code < 0x10000)
        {
            // Three bytes below 0x10000. Example: 0x20AC becomes E2 82 AC.
            result += static_cast<char> (0xe0 | (code >> 12));
            result += static_cast<char> (0x80 | ((code >> 6) & 0x3f));
            result += static_cast<char> (0x80 | (code & 0x3f));
        }
        else
        {
            // Four bytes for combined surrogates. Example: 0x1F600 becomes F0 9F 98 80.
            result += static_cast<char> (0xf0 | (code >> 18));
            result += static_cast<char> (0x80 | ((code >> 12) & 0x3f));
            result += static_cast<char> (0x80 | ((code >> 6) & 0x3f));
            result += static_cast<char> (0x80 | (code & 0x3f));
        }
    }

    return result;
}

std::vector<std::uint8_t> idBytes (const TUID id)
{
    // Copies the 16 bytes of a TUID, so IDs can be stored and compared as ordinary vectors.
    return { reinterpret_cast<const std::uint8_t*> (id), reinterpret_cast<const std::uint8_t*> (id) + sizeof (TUID) };
}

//==============================================================================
MemoryStream::MemoryStream (std::vector<std::uint8_t> initialBytes)
    : data (std::move (initialBytes))
{
}

// Besides IBStream and FUnknown it answers ISizeableStream, so a plug-in can ask for the stream's
// size. Both casts refer to this same object and its one count.
tresult PLUGIN_API MemoryStream::queryInterface (const TUID queried, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (sameIid (queried, IBStream::iid) || sameIid (queried, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<IBStream*> (this);
        return kResultOk;
    }

    if (sameIid (queried, ISizeableStream::iid))
    {
        addRef();
        *obj = static_cast<ISizeableStream*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API MemoryStream::addRef() { return ++refCount; }

// The release that brings the count to zero deletes the stream.
uint32 PLUGIN_API MemoryStream::release()
{
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;

    // A position past the end, which seek allows, reads nothing rather than failing. kResultOk
    // with zero bytes read marks the end. Example: with 10 bytes at position 8, asking for 4
    // copies 2.
    const auto available = position < data.size() ? data.size() - position : 0;
    const auto count = std::min (available, static_cast<std::size_t> (numBytes));

    if (count > 0)
        std::memcpy (buffer, data.data() + position, count);

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if ((buffer == nullptr && numBytes > 0) || numBytes < 0)
        return kInvalidArgument;

    const auto count = static_cast<std::size_t> (numBytes);

    // Writing past the end grows the buffer. resize zero-fills any gap left by seeking beyond the
    // old end.
    if (position + count > data.size())
        data.resize (position + count);

    if (count > 0)
        std::memcpy (data.data() + position, buffer, count);

    position += count;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    int64 base = 0;

    switch (mode)
    {
        case kIBSeekSet: base = 0; break;
        case kIBSeekCur: base = static_cast<int64> (position); break;
        case kIBSeekEnd: base = static_cast<int64> (data.size()); break;
        default: return kInvalidArgument;
    }

    // Only negative targets are refused; a target past the end is accepted. Example: with 10
    // bytes, kIBSeekEnd with pos -4 puts the position at 6.
    if (base + pos < 0)
        return kResultFalse;

    position = static_cast<std::size_t> (base + pos);

    if (result != nullptr)
        *result = static_cast<int64> (position);

    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = static_cast<int64> (position);
    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::getStreamSize (int64& size)
{
    size = static_cast<int64> (data.size());
    return kResultTrue;
}

// Shrinking leaves position as it was, so it can end up past the new end.
tresult PLUGIN_API MemoryStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;

    data.resize (static_cast<std::size_t> (size));
    return kResultTrue;
}

//==============================================================================
Vst3Module::Vst3Module (const std::string& bundleOrLibraryPath)
{
    // A directory is taken as a bundle and mapped to the library inside it; any other path is
    // opened as given.
    const auto libraryPath = std::filesystem::is_directory (bundleOrLibraryPath)
                               ? libraryPathForBundle (bundleOrLibraryPath)
                               : bundleOrLibraryPath;

    handle = library::open (libraryPath, error);

    if (handle == nullptr)
        return;

    using FactoryFunction = IPluginFactory*(PLUGIN_API*) ();
    // The factory function is looked up before the entry function runs, so a library without one
    // is rejected without being entered.
    const auto getFactory = reinterpret_cast<FactoryFunction> (library::findSymbol (handle, "GetPluginFactory"));

    if (getFactory == nullptr)
    {
        error = "the module exports no GetPluginFactory";
        return;
    }

    if (! library::enter (handle))
    {
        error = "the module's entry function is missing or failed";
        return;
    }

    // Set only after a successful entry, so the destructor calls the exit function only to pair
    // with it.
    entered = true;
    factoryObject = getFactory();

    if (factoryObject == nullptr)
        error = "GetPluginFactory returned nothing";
}

// Tear-down reverses loading: release the factory, call the exit function, then unload. The
// factory's code lives in the library, so it must be released before the close. For the same
// reason, every PluginInstance made from this module has to be destroyed first.
Vst3Module::~Vst3Module()
{
    if (factoryObject != nullptr)
        factoryObject->release();

    if (entered)
        library::leave (handle);

    if (handle != nullptr)
        library::close (handle);
}

IPtr<IPluginFactory2> Vst3Module::factory2() const
{
    // FUnknownPtr queries the interface, so the result is null when the factory lacks
    // IPluginFactory2; otherwise the returned IPtr holds a reference of its own.
    return factoryObject != nullptr ? FUnknownPtr<IPluginFactory2> (factoryObject) : IPtr<IPluginFactory2>();
}

IPtr<IPluginFactory3> Vst3Module::factory3() const
{
    return factoryObject != nullptr ? FUnknownPtr<IPluginFactory3> (factoryObject) : IPtr<IPluginFactory3>();
}

// Returns the index of the first class whose category matches exactly, or -1 when none matches or
// there is no factory.
int Vst3Module::findClass (const char* category) const
{
    if (factoryObject == nullptr || category == nullptr)
        return -1;

    for (int32 i = 0; i < factoryObject->countClasses(); ++i)
    {
        PClassInfo info;

        if (factoryObject->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
            return static_cast<int> (i);
    }

    return -1;
}

PClassInfo Vst3Module::classInfo (int index) const
{
    PClassInfo info;

    // On failure the result is a value-initialised PClassInfo: empty strings and an all-zero cid.
    if (factoryObject == nullptr || factoryObject->getClassInfo (static_cast<int32> (index), &info) != kResultOk)
        return {};

    return info;
}

std::string Vst3Module::libraryPathForBundle (const std::string& bundlePath)
{
    return library::pathInBundle (bundlePath);
}

//==============================================================================
PluginInstance::PluginInstance (const Vst3Module& module)
    : hostApplication (makeOwned<HostApplication>()),
      componentHandler (makeOwned<ComponentHandler>()),
      inputChanges (makeOwned<ParameterChanges>()),
      outputChanges (makeOwned<ParameterChanges>())
{
    // Each failure below returns early and leaves component or controller null. The destructor
    // then tears down only what was set up.
    const auto componentIndex = module.findClass (kVstAudioEffectClass);

    if (componentIndex < 0)
        return;

    component = module.createInstance<IComponent> (module.classInfo (componentIndex).cid);

    // A component whose initialize fails is dropped without terminate, since terminate pairs only
    // with a successful initialize.
    if (component == nullptr || component->initialize (hostApplication) != kResultOk)
    {
        component = nullptr;
        return;
    }

    // The processing methods further down call through processor without checking it, so they need
    // a component that provides IAudioProcessor.
    processor = FUnknownPtr<IAudioProcessor> (component);

    // a single-object plug-in is its own controller
    controller = FUnknownPtr<IEditController> (component);

    if (controller == nullptr)
    {
        // The component names its controller class; that class is created and initialised with the
        // same host application.
        TUID controllerId {};

        if (component->getControllerClassId (controllerId) == kResultOk)
            controller = module.createInstance<IEditController> (controllerId);

        if (controller == nullptr || controller->initialize (hostApplication) != kResultOk)
        {
            controller = nullptr;
            return;
        }

        // Set only on this path. A single-object plug-in's controller is the component itself, so
        // it must not be terminated twice or fed its own state by setState.
        controllerInitialised = true;

        componentConnection = FUnknownPtr<IConnectionPoint> (component);
        controllerConnection = FUnknownPtr<IConnectionPoint> (controller);

        // Both sides are connected to each other so messages can flow either way, and both are
        // disconnected in the destructor.
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }

        // the controller starts from the component's state, as in a host
        auto state = makeOwned<MemoryStream>();

        // The stream is rewound because getState leaves the position at the end of what it wrote;
        // without the seek, setComponentState would read nothing.
        if (component->getState (state) == kResultOk)
        {
            state->seek (0, IBStream::kIBSeekSet, nullptr);
            controller->setComponentState (state);
        }
    }

    // Reached only when a controller exists. From here on every edit the controller reports lands
    // in componentHandler's log.
    controller->setComponentHandler (componentHandler);
}

// Tear-down reverses construction: stop processing, detach the handler, disconnect, terminate a
// separate controller, then terminate the component. References to the controller and processor
// are dropped before the component's terminate.
PluginInstance::~PluginInstance()
{
    if (active)
        setActive (false);

    if (controller != nullptr)
        controller->setComponentHandler (nullptr);

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    componentConnection = nullptr;
    controllerConnection = nullptr;

    if (controllerInitialised)
        controller->terminate();

    controller = nullptr;
    processor = nullptr;

    if (component != nullptr)
        component->terminate();

    component = nullptr;
}

IPtr<IUnitInfo> PluginInstance::getUnitInfo() const
{
    // Null when there is no controller or it does not implement IUnitInfo.
    return controller != nullptr ? FUnknownPtr<IUnitInfo> (controller) : IPtr<IUnitInfo>();
}

tresult PluginInstance::setBusArrangements (SpeakerArrangement input, SpeakerArrangement output)
{
    // Sets exactly one input bus and one output bus. The arrangements are by-value parameters, so
    // their addresses can be passed as one-element arrays.
    return processor->setBusArrangements (&input, 1, &output, 1);
}

SpeakerArrangement PluginInstance::getBusArrangement (BusDirection direction) const
{
    SpeakerArrangement arrangement = 0;
    // The call's result is ignored; on failure the arrangement stays 0, the empty arrangement.
    processor->getBusArrangement (direction, 0, arrangement);
    return arrangement;
}

// setup and context change only when the processor accepts the new setup. The context then
// restarts with the new rate and zero time.
tresult PluginInstance::setupProcessing (double sampleRate, int maxBlockSize, int32 sampleSize, int32 processMode)
{
    ProcessSetup newSetup {};
    newSetup.processMode = processMode;
    newSetup.symbolicSampleSize = sampleSize;
    newSetup.maxSamplesPerBlock = maxBlockSize;
    newSetup.sampleRate = sampleRate;

    const auto result = processor->setupProcessing (newSetup);

    if (result == kResultOk)
    {
        setup = newSetup;
        context = {};
        context.sampleRate = sampleRate;
    }

    return result;
}

tresult PluginInstance::setActive (bool shouldBeActive)
{
    // A call asking for the current state returns kResultOk without calling into the plug-in.
    if (shouldBeActive == active)
        return kResultOk;

    if (shouldBeActive)
    {
        // Bus 0 in each direction is activated before the component itself, following the VST3
        // call order. Those calls' results are not checked.
        component->activateBus (kAudio, kInput, 0, true);
        component->activateBus (kAudio, kOutput, 0, true);

        const auto result = component->setActive (true);

        if (result != kResultOk)
            return result;

        // active becomes true once the component is active, even if setProcessing then fails, so a
        // later setActive(false) still deactivates it. Project and continuous time restart at 0.
        active = true;
        context.projectTimeSamples = 0;
        context.continousTimeSamples = 0;
        return processor->setProcessing (true);
    }

    // Processing stops before the component is deactivated, the reverse of activation.
    processor->setProcessing (false);
    active = false;
    return component->setActive (false);
}

uint32 PluginInstance::getLatencySamples() const
{
    return processor->getLatencySamples();
}

std::vector<ParameterInfo> PluginInstance::getParameters() const
{
    std::vector<ParameterInfo> result;

    // Parameters whose info cannot be read are skipped, so positions in the result can differ from
    // controller indexes.
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        ParameterInfo info {};

        if (controller->getParameterInfo (i, info) == kResultOk)
            result.push_back (info);
    }

    return result;
}

ParamValue PluginInstance::getParamNormalized (ParamID id) const
{
    return controller->getParamNormalized (id);
}

void PluginInstance::queueParameterChange (ParamID id, ParamValue value, int32 sampleOffset)
{
    inputChanges->add (id, value, sampleOffset);
}

void PluginInstance::setParameter (ParamID id, ParamValue value)
{
    // The controller gets the value now, and the processor gets it through the queue on the next
    // process or flushParameters call, which keeps both sides in step.
    controller->setParamNormalized (id, value);
    queueParameterChange (id, value);
}

void PluginInstance::takeForwardedEdits()
{
    // Pending performed edits are always consumed. They are queued for the processor only while
    // forwardEdits is on, so turning it on later does not replay older edits.
    const auto performed = componentHandler->takePerformedSinceLastCall();

    if (forwardEdits)
        for (const auto& edit : performed)
            queueParameterChange (edit.id, edit.value);
}

tresult PluginInstance::flushParameters()
{
    takeForwardedEdits();

    // No audio buses and no process context are passed, so only the queued changes reach the
    // processor and time does not advance.
    ProcessData data;
    data.processMode = setup.processMode;
    data.symbolicSampleSize = setup.symbolicSampleSize;
    data.inputParameterChanges = inputChanges;
    data.outputParameterChanges = outputChanges;

    const auto result = processor->process (data);
    // Both lists are cleared whatever process returned, so a failed call drops its queued changes
    // rather than resending them.
    inputChanges->clear();
    outputChanges->clear();
    return result;
}

tresult PluginInstance::process (const float* const* inputs, float* const* outputs, int numChannels, int numSamples)
{
    takeForwardedEdits();

    AudioBusBuffers inputBus;
    inputBus.numChannels = numChannels;
    // channelBuffers32 is non-const in the SDK, hence the casts. Input and output use the same
    // channel count.
    inputBus.channelBuffers32 = const_cast<float**> (inputs);

    AudioBusBuffers outputBus;
    outputBus.numChannels = numChannels;
    outputBus.channelBuffers32 = const_cast<float**> (outputs);

    ProcessData data;
    data.processMode = setup.processMode;
    data.symbolicSampleSize = setup.symbolicSampleSize;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = inputChanges;
    data.outputParameterChanges = outputChanges;
    data.processContext = &context;

    // Any parameter changes the processor writes to outputChanges are not read back before the
    // clear below.
    const auto result = processor->process (data);

    inputChanges->clear();
    outputChanges->clear();
    // Time advances by the block length even when process fails.
    context.projectTimeSamples += numSamples;
    context.continousTimeSamples += numSamples;
    return result;
}

Channels PluginInstance::processBlocks (const Channels& input, const std::function<int()>& nextBlockSize)
{
    // Every channel is taken to be as long as the first. An empty input makes no process call and
    // returns an empty result.
    const auto numChannels = static_cast<int> (input.size());
    const auto length = input.empty() ? 0 : static_cast<int> (input.front().size());
    Channels output (static_cast<std::size_t> (numChannels), std::vector<float> (static_cast<std::size_t> (length)));

    std::vector<const float*> in (static_cast<std::size_t> (numChannels));
    std::vector<float*> out (static_cast<std::size_t> (numChannels));

    for (auto start = 0; start < length;)
    {
        // Each requested size is clamped to at least 1 and at most what remains. Example: 1000
        // samples with a constant 512 gives blocks of 512 and 488, and a request of 0 becomes 1.
        const auto blockSize = std::clamp (nextBlockSize(), 1, length - start);

        for (std::size_t ch = 0; ch < static_cast<std::size_t> (numChannels); ++ch)
        {
            in[ch] = input[ch].data() + start;
            out[ch] = output[ch].data() + start;
        }

        // The first failing block ends the run with an empty Channels; output already written is
        // discarded.
        if (process (in.data(), out.data(), numChannels, blockSize) != kResultOk)
            return {};

        start += blockSize;
    }

    return output;
}

Channels PluginInstance::processBlocks (const Channels& input, int blockSize)
{
    // Wraps the fixed size as a generator. The clamp in the other overload still cuts the last
    // block to what remains.
    return processBlocks (input, [blockSize] { return blockSize; });
}

std::vector<std::uint8_t> PluginInstance::getState() const
{
    auto stream = makeOwned<MemoryStream>();

    // A refusal gives an empty vector.
    if (component->getState (stream) != kResultOk)
        return {};

    return stream->bytes();
}

tresult PluginInstance::setState (const std::vector<std::uint8_t>& state)
{
    auto stream = makeOwned<MemoryStream> (state);
    const auto result = component->setState (stream);

    // A separate controller is re-synced from the same rewound stream, even when the component's
    // setState failed. The controller's result is ignored; only the component's result is
    // returned.
    if (controllerInitialised)
    {
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (stream);
    }

    return result;
}

IPtr<IPlugView> PluginInstance::createView() const
{
    // owned takes over the reference createView returns. A missing controller or editor gives a
    // null IPtr.
    return controller != nullptr ? owned (controller->createView (ViewType::kEditor)) : IPtr<IPlugView>();
}

std::vector<HostEdit> PluginInstance::takeHostEdits()
{
    // Pending edits are forwarded first because take resets forwardedUpTo and empties the log,
    // after which the processor could no longer receive them.
    takeForwardedEdits();
    return componentHandler->take();
}

} // namespace ondrel::host

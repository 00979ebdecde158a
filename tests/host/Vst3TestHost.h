// Vst3TestHost: a small VST3 host for tests and tools.
//
// It loads a built VST3 bundle's library (Vst3Library.h: entry function,
// GetPluginFactory, exit function) and drives one plug-in instance through the VST3 interfaces only,
// the way a DAW does: component and edit controller, their connection, bus
// arrangements, processing setup, float blocks of any size, parameter changes,
// component state and the editor view. It links no JUCE code; the plug-in's own
// copy of the framework stays inside the module.
//
// Typical use:
//     Vst3Module module (bundlePath);
//     PluginInstance plugin (module);
//     plugin.setupProcessing (48000.0, 512);
//     plugin.setActive (true);
//     auto out = plugin.processBlocks (in, 512);
//
// Threading: everything is called from the thread that owns the objects, except
// the component handler, which the plug-in may call from its own message thread.

#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ondrel::host
{

using Steinberg::IPtr;
using Steinberg::tresult;
using Channels = std::vector<std::vector<float>>; // [channel][sample]

/** UTF-8 text of a zero-terminated UTF-16 string (a String128, say). */
std::string toUtf8 (const Steinberg::Vst::TChar* text);

/** The 16 bytes of a class ID. */
std::vector<std::uint8_t> idBytes (const Steinberg::TUID id);

/** Brings an object that the host hands to a plug-in to life with a reference count of 1. */
template <typename Object, typename... Args>
IPtr<Object> makeOwned (Args&&... args)
{
    return Steinberg::owned (new Object (std::forward<Args> (args)...));
}

//==============================================================================
/** A growable in-memory IBStream, as hosts use for states and JSON answers. */
class MemoryStream final : public Steinberg::IBStream,
                           public Steinberg::ISizeableStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<std::uint8_t> initialBytes);
    virtual ~MemoryStream() = default;

    const std::vector<std::uint8_t>& bytes() const noexcept { return data; }
    std::string text() const { return { data.begin(), data.end() }; }

    tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    tresult PLUGIN_API tell (Steinberg::int64* pos) override;
    tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    std::vector<std::uint8_t> data;
    std::size_t position = 0;
    std::atomic<Steinberg::uint32> refCount { 1 };
};

//==============================================================================
/** A loaded VST3 module. Load it once per process and keep it for every instance. */
class Vst3Module
{
public:
    /** Takes a bundle directory (".../Name.vst3") or the path of the .so itself. */
    explicit Vst3Module (const std::string& bundleOrLibraryPath);
    ~Vst3Module();

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    bool isLoaded() const noexcept { return factoryObject != nullptr; }
    const std::string& getError() const noexcept { return error; }

    Steinberg::IPluginFactory* factory() const noexcept { return factoryObject; }
    IPtr<Steinberg::IPluginFactory2> factory2() const;
    IPtr<Steinberg::IPluginFactory3> factory3() const;

    /** Index of the first class of a category such as kVstAudioEffectClass, or -1. */
    int findClass (const char* category) const;
    Steinberg::PClassInfo classInfo (int index) const;

    /** Creates an instance of a class and asks it for one interface; null when refused. */
    template <typename Interface>
    IPtr<Interface> createInstance (const Steinberg::TUID classId) const
    {
        Interface* object = nullptr;

        if (factoryObject == nullptr
            || factoryObject->createInstance (classId, Interface::iid, reinterpret_cast<void**> (&object)) != Steinberg::kResultOk)
            return {};

        return Steinberg::owned (object);
    }

    /** The library inside a bundle directory: Contents/x86_64-linux/<name>.so, Contents/x86_64-win/<name>.vst3. */
    static std::string libraryPathForBundle (const std::string& bundlePath);

private:
    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factoryObject = nullptr;
    std::string error;
};

//==============================================================================
/** What the plug-in told the host through IComponentHandler. */
struct HostEdit
{
    enum class Kind
    {
        begin,
        perform,
        end,
        restart
    };

    Kind kind;
    Steinberg::Vst::ParamID id = 0;    // begin, perform, end
    double value = 0.0;                // perform
    Steinberg::int32 restartFlags = 0; // restart
};

/** One plug-in instance: component, edit controller and the host objects around them. */
class PluginInstance
{
public:
    /** Creates the module's first "Audio Module Class", its controller, and connects them. */
    explicit PluginInstance (const Vst3Module& module);
    ~PluginInstance();

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

    bool isValid() const noexcept { return component != nullptr && processor != nullptr && controller != nullptr; }

    Steinberg::Vst::IComponent* getComponent() const noexcept { return component; }
    Steinberg::Vst::IAudioProcessor* getProcessor() const noexcept { return processor; }
    Steinberg::Vst::IEditController* getController() const noexcept { return controller; }
    IPtr<Steinberg::Vst::IUnitInfo> getUnitInfo() const;

    //==============================================================================
    /** Main input and output bus arrangement; the component's answer is returned. */
    tresult setBusArrangements (Steinberg::Vst::SpeakerArrangement input,
                                Steinberg::Vst::SpeakerArrangement output);
    Steinberg::Vst::SpeakerArrangement getBusArrangement (Steinberg::Vst::BusDirection direction) const;

    /** setupProcessing; remembers the rate and maximum block size for process(). */
    tresult setupProcessing (double sampleRate, int maxBlockSize,
                             Steinberg::int32 sampleSize = Steinberg::Vst::kSample32,
                             Steinberg::int32 processMode = Steinberg::Vst::kRealtime);

    /** Activates the main buses and the component, then starts processing (or the reverse). */
    tresult setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    Steinberg::uint32 getLatencySamples() const;

    //==============================================================================
    std::vector<Steinberg::Vst::ParameterInfo> getParameters() const;
    Steinberg::Vst::ParamValue getParamNormalized (Steinberg::Vst::ParamID id) const;

    /** A change delivered to the processor with the next process() call. */
    void queueParameterChange (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
                               Steinberg::int32 sampleOffset = 0);

    /** As a host automating a parameter: tells the controller and queues the change. */
    void setParameter (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);

    /** Calls process() with no audio, so queued changes reach the processor. */
    tresult flushParameters();

    //==============================================================================
    /** One block. inputs and outputs hold numChannels pointers of numSamples floats each,
        matching the current bus arrangement; they may not alias. */
    tresult process (const float* const* inputs, float* const* outputs, int numChannels, int numSamples);

    /** Runs a whole signal through process() in blocks whose sizes come from nextBlockSize
        (called once per block, the last block is cut to fit). */
    Channels processBlocks (const Channels& input, const std::function<int()>& nextBlockSize);
    Channels processBlocks (const Channels& input, int blockSize);

    //==============================================================================
    /** The component's state (IComponent::getState). */
    std::vector<std::uint8_t> getState() const;

    /** IComponent::setState, then IEditController::setComponentState with the same bytes. */
    tresult setState (const std::vector<std::uint8_t>& state);

    //==============================================================================
    /** The controller's editor view ("editor"), or null. */
    IPtr<Steinberg::IPlugView> createView() const;

    /** Everything the plug-in reported through the component handler since the last call. */
    std::vector<HostEdit> takeHostEdits();

    /** Changes the plug-in performed through the component handler are forwarded to the
        processor with the next process() call, as hosts do; on by default. */
    void setForwardEditsToProcessor (bool shouldForward) noexcept { forwardEdits = shouldForward; }

private:
    class HostApplication;
    class ComponentHandler;
    class ParameterChanges;

    void takeForwardedEdits();

    IPtr<HostApplication> hostApplication;
    IPtr<ComponentHandler> componentHandler;
    IPtr<Steinberg::Vst::IComponent> component;
    IPtr<Steinberg::Vst::IAudioProcessor> processor;
    IPtr<Steinberg::Vst::IEditController> controller;
    IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
    IPtr<ParameterChanges> inputChanges, outputChanges;

    Steinberg::Vst::ProcessContext context {};
    Steinberg::Vst::ProcessSetup setup {};
    bool active = false;
    bool controllerInitialised = false;
    std::atomic<bool> forwardEdits { true };
};

} // namespace ondrel::host

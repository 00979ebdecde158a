// The framework's VST3 component behind one object of our own. The framework takes
// its private-data trailer on trust, its size field and the counts in it, so
// setState checks the state first. Every interface the framework's
// component offers is answered by this object, so a host that moves from one
// interface to another never reaches the unguarded component, and every query for
// the same interface gives the same pointer.

#pragma once

#include "ComSupport.h"

#include <vector>

namespace ondrel::vst3
{

// One object is all five interfaces at once, and queryInterface hands out the matching base
// pointer. Apart from queryInterface, the reference count and setState, every method passes its
// call and arguments straight to the framework's object for that interface and returns its result.
class GuardedComponent final : public Vst::IComponent,
                               public Vst::IAudioProcessor,
                               public Vst::IUnitInfo,
                               public Vst::IConnectionPoint,
                               public Vst::IProcessContextRequirements
{
public:
    /** Takes over the caller's reference to the framework's component. Null (and the
        reference released) when the framework's component lacks one of our interfaces. */
    static GuardedComponent* wrap (Vst::IComponent* framework);

    //==============================================================================
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    // Counts references to this object only. The framework's pointers hold one reference each: the
    // component's is taken over in wrap, the others come from its queries, and the destructor
    // gives them all back.
    uint32 PLUGIN_API addRef() override { return (uint32) ++refCount; }
    // At zero the object deletes itself, and its destructor releases every framework pointer it
    // holds.
    uint32 PLUGIN_API release() override;

    //==============================================================================
    tresult PLUGIN_API initialize (FUnknown* context) override { return component->initialize (context); }
    tresult PLUGIN_API terminate() override { return component->terminate(); }

    //==============================================================================
    tresult PLUGIN_API getControllerClassId (TUID classId) override { return component->getControllerClassId (classId); }
    // The io mode, bus queries and bus activation all go to the component pointer held since wrap.
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override { return component->setIoMode (mode); }
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override { return component->getBusCount (type, dir); }
    tresult PLUGIN_API setActive (TBool state) override { return component->setActive (state); }
    // Outgoing state is not checked; only setState passes bytes through the trailer check.
    tresult PLUGIN_API getState (IBStream* state) override { return component->getState (state); }

    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
    {
        return component->getBusInfo (type, dir, index, bus);
    }

    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) override
    {
        return component->getRoutingInfo (inInfo, outInfo);
    }

    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
    {
        return component->activateBus (type, dir, index, state);
    }

    /** Reads the whole state, refuses one whose private-data trailer claims more than
        the state holds, and hands the checked bytes to the framework. */
    tresult PLUGIN_API setState (IBStream* state) override;

    //==============================================================================
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                           Vst::SpeakerArrangement* outputs, int32 numOuts) override
    {
        // The processor methods use the IAudioProcessor pointer that wrap obtained by querying the
        // framework's component, not the component pointer itself.
        return processor->setBusArrangements (inputs, numIns, outputs, numOuts);
    }

    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement) override
    {
        return processor->getBusArrangement (dir, index, arrangement);
    }

    tresult PLUGIN_API canProcessSampleSize (int32 size) override { return processor->canProcessSampleSize (size); }
    uint32 PLUGIN_API getLatencySamples() override { return processor->getLatencySamples(); }
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override { return processor->setupProcessing (setup); }
    tresult PLUGIN_API setProcessing (TBool state) override { return processor->setProcessing (state); }
    // process adds one forwarding call per block and reads or changes none of the data.
    tresult PLUGIN_API process (Vst::ProcessData& data) override { return processor->process (data); }
    uint32 PLUGIN_API getTailSamples() override { return processor->getTailSamples(); }

    //==============================================================================
    int32 PLUGIN_API getUnitCount() override { return units->getUnitCount(); }
    // The IUnitInfo calls use the units pointer, and their arguments and results pass through as
    // they are.
    tresult PLUGIN_API getUnitInfo (int32 index, Vst::UnitInfo& info) override { return units->getUnitInfo (index, info); }
    int32 PLUGIN_API getProgramListCount() override { return units->getProgramListCount(); }

    tresult PLUGIN_API getProgramListInfo (int32 index, Vst::ProgramListInfo& info) override
    {
        return units->getProgramListInfo (index, info);
    }

    tresult PLUGIN_API getProgramName (Vst::ProgramListID list, int32 index, Vst::String128 name) override
    {
        return units->getProgramName (list, index, name);
    }

    tresult PLUGIN_API getProgramInfo (Vst::ProgramListID list, int32 index, Vst::CString attribute, Vst::String128 value) override
    {
        return units->getProgramInfo (list, index, attribute, value);
    }

    tresult PLUGIN_API hasProgramPitchNames (Vst::ProgramListID list, int32 index) override
    {
        return units->hasProgramPitchNames (list, index);
    }

    tresult PLUGIN_API getProgramPitchName (Vst::ProgramListID list, int32 index, int16 pitch, Vst::String128 name) override
    {
        return units->getProgramPitchName (list, index, pitch, name);
    }

    Vst::UnitID PLUGIN_API getSelectedUnit() override { return units->getSelectedUnit(); }
    // Unit selection is kept by the framework; this object holds no state besides its pointers and
    // its count.
    tresult PLUGIN_API selectUnit (Vst::UnitID id) override { return units->selectUnit (id); }

    tresult PLUGIN_API getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel, Vst::UnitID& unit) override
    {
        return units->getUnitByBus (type, dir, busIndex, channel, unit);
    }

    tresult PLUGIN_API setUnitProgramData (int32 listOrUnit, int32 programIndex, IBStream* data) override
    {
        // Program data streams are passed on unchecked; the trailer check covers setState only.
        return units->setUnitProgramData (listOrUnit, programIndex, data);
    }

    //==============================================================================
    tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override { return connection->connect (other); }
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override { return connection->disconnect (other); }
    tresult PLUGIN_API notify (Vst::IMessage* message) override { return connection->notify (message); }

    //==============================================================================
    uint32 PLUGIN_API getProcessContextRequirements() override { return contextRequirements->getProcessContextRequirements(); }

private:
    /** The framework's component as each of the interfaces we answer for it. */
    struct Framework
    {
        // A null field means that interface was not obtained. releaseAll skips nulls, so wrap can
        // give back a partly filled set.
        Vst::IComponent* component = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
        Vst::IUnitInfo* units = nullptr;
        Vst::IConnectionPoint* connection = nullptr;
        Vst::IProcessContextRequirements* contextRequirements = nullptr;
    };

    // Private, so objects come only from wrap, which has checked that no pointer is null.
    explicit GuardedComponent (const Framework& framework);
    // Private: only release deletes the object, when the count reaches zero.
    ~GuardedComponent();

    // Releases the four queried interfaces and then the component; used both when wrap fails and
    // by the destructor.
    static void releaseAll (const Framework& framework);

    // Const pointers, fixed for the object's life; each holds one reference that this object owns.
    Vst::IComponent* const component;
    Vst::IAudioProcessor* const processor;
    Vst::IUnitInfo* const units;
    Vst::IConnectionPoint* const connection;
    Vst::IProcessContextRequirements* const contextRequirements;
    // Starts at one for the pointer that wrap returns. Being atomic, it can be raised and lowered
    // from several threads without a data race.
    std::atomic<int> refCount { 1 };
};

} // namespace ondrel::vst3

#include "OndrelProcessor.h"
#include "editor/OndrelEditor.h"
#include "engine/Maths.h"

#include <utility>

namespace ondrel
{

namespace
{
    // Host-facing shell around the mastering chain. It builds stereo buses and the single "on"
    // parameter, prepares the chain, passes each block's first two channels through it, and
    // publishes the returned summary into atomics that the editor's timer drains. It saves and
    // restores the power state as a version int followed by a bool, and accepts only matching mono
    // or stereo layouts. A thread-local pointer lets a CreationWatch on the constructing thread
    // learn which processor was just made.
    thread_local OndrelProcessor::CreationWatch* currentWatch = nullptr;

    /** Raises an atomic float to value; a value not strictly greater writes nothing. */
    void raiseToMaximum (std::atomic<float>& target, float value) noexcept
    {
        auto current = target.load();

        while (value > current)
            if (target.compare_exchange_weak (current, value))
                break;
    }
} // namespace

// Watches nest as a stack: the constructor pushes itself and keeps the former top, and the
// destructor restores it, so watches must end in reverse order of creation.
OndrelProcessor::CreationWatch::CreationWatch() : previous (std::exchange (currentWatch, this)) {}

OndrelProcessor::CreationWatch::~CreationWatch() { currentWatch = previous; }

OndrelProcessor::OndrelProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // addParameter gives the processor ownership, so powerParam stays valid for the processor's
    // lifetime.
    powerParam = new juce::AudioParameterBool (juce::ParameterID { "on", 0 }, "On", true);
    addParameter (powerParam);

    // Only the innermost live watch on this thread records the new processor; with no watch,
    // nothing is recorded.
    if (currentWatch != nullptr)
        currentWatch->processor = this;
}

OndrelProcessor::~OndrelProcessor() = default;

const juce::String OndrelProcessor::getName() const
{
    return "Zelvarin Ondrel 4.1";
}

void OndrelProcessor::prepareToPlay (double sampleRate, int)
{
    // The chain must be prepared before its latency is read a few lines below.
    chain.prepare (sampleRate, isPowerOn());
    signalThreshold = maths::exp10 (signalThresholdDb / 20.0f);
    processingThreshold = maths::exp10 (processingThresholdExponent);

    setLatencySamples (chain.getLatencySamples());
}

void OndrelProcessor::releaseResources() {}

void OndrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = std::min (buffer.getNumChannels(), 2);

    // an unprepared chain has no rings yet: leave the block as it is
    if (numChannels <= 0 || ! chain.isPrepared())
        return;

    float* channels[2] {};

    for (auto ch = 0; ch < numChannels; ++ch)
        channels[ch] = buffer.getWritePointer (ch);

    const auto powerTarget = isPowerOn() ? 1.0f : 0.0f;
    // The chain processes the whole block and returns one summary, which is published before the
    // call returns.
    publishIndicators (chain.process (channels, numChannels, buffer.getNumSamples(), powerTarget));
}

void OndrelProcessor::publishIndicators (const MasteringChain::BlockSummary& block) noexcept
{
    // These are relaxed stores because each indicator stands alone and the editor needs no
    // ordering between them.
    levelerGainDb.store (block.gainDbAtEnd, std::memory_order_relaxed);
    limiterReductionDb.store (block.limiterReductionDb, std::memory_order_relaxed);
    gateClosed.store (block.gateClosed, std::memory_order_relaxed);

    if (block.inputPeak > signalThreshold)
    {
        sigFlag.store (true);
        raiseToMaximum (sigPeak, block.inputPeak);
    }

    // Here the processing threshold compares the chain's minimum gain directly.
    if (block.levelerMoved || block.minimumGain < processingThreshold)
    {
        procFlag.store (true);

        // Converts the block's leveler move to dB per levelerRateSeconds, then publishes the
        // larger of that and the limiter reduction.
        const auto factor = static_cast<float> (chain.getSampleRate() * levelerRateSeconds / block.numSamples);
        const auto levelerRate = factor * std::abs (block.gainDbAtEnd - block.gainDbAtStart);
        const auto reduction = block.limiterReductionDb;
        const auto amount = reduction > levelerRate ? reduction : levelerRate;
        raiseToMaximum (procPeak, amount);
    }
}

double OndrelProcessor::getTailLengthSeconds() const { return 0.0; }
bool OndrelProcessor::acceptsMidi() const { return false; }
bool OndrelProcessor::producesMidi() const { return false; }
bool OndrelProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OndrelProcessor::createEditor()
{
    return new OndrelEditor (*this);
}

bool OndrelProcessor::hasEditor() const { return true; }

int OndrelProcessor::getNumPrograms() { return 1; }
int OndrelProcessor::getCurrentProgram() { return 0; }
void OndrelProcessor::setCurrentProgram (int) {}
const juce::String OndrelProcessor::getProgramName (int) { return {}; }
void OndrelProcessor::changeProgramName (int, const juce::String&) {}

void OndrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, true);
    // The saved state is version 1 followed by the power bool.
    stream.writeInt (1);
    stream.writeBool (isPowerOn());
}

void OndrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A null pointer or non-positive size reads as an empty stream. Its readInt gives 0, so
    // nothing is restored.
    const auto size = data != nullptr && sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : size_t { 0 };
    juce::MemoryInputStream stream (data, size, false);

    // Assigning through the parameter updates its value, so the host sees the restored power
    // state.
    if (stream.readInt() == 1)
        *powerParam = stream.readBool();
}

bool OndrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto outputSet = layouts.getMainOutputChannelSet();

    // Input and output must match, as mono with mono or stereo with stereo; every other set is
    // refused.
    if (input != outputSet)
        return false;

    if (input == juce::AudioChannelSet::mono())
        return true;

    return input == juce::AudioChannelSet::stereo();
}

} // namespace ondrel

// Entry point the plugin wrapper calls; the caller owns the returned processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ondrel::OndrelProcessor();
}

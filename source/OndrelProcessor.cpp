#include "OndrelProcessor.h"
#include "editor/OndrelEditor.h"

#include <utility>

namespace
{
thread_local OndrelProcessor::CreationWatch* currentWatch = nullptr;
} // namespace

OndrelProcessor::CreationWatch::CreationWatch() : previous (std::exchange (currentWatch, this)) {}

OndrelProcessor::CreationWatch::~CreationWatch() { currentWatch = previous; }

OndrelProcessor::OndrelProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    powerParam = new juce::AudioParameterBool (juce::ParameterID { "on", 0 }, "On", true);
    addParameter (powerParam);

    if (currentWatch != nullptr)
        currentWatch->processor = this;
}

OndrelProcessor::~OndrelProcessor() = default;

const juce::String OndrelProcessor::getName() const
{
    return "Zelvarin Ondrel 4.1";
}

void OndrelProcessor::releaseResources() {}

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
    stream.writeInt (1);
    stream.writeBool (isPowerOn());
}

void OndrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto size = data != nullptr && sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : size_t { 0 };
    juce::MemoryInputStream stream (data, size, false);

    if (stream.readInt() == 1)
        *powerParam = stream.readBool();
}

bool OndrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto outputSet = layouts.getMainOutputChannelSet();

    if (input != outputSet)
        return false;

    if (input == juce::AudioChannelSet::mono())
        return true;

    return input == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OndrelProcessor();
}

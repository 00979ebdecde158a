#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/MasteringChain.h"

#include <atomic>

namespace ondrel
{

/** The mastering processor: the shell the host talks to (buses, the power switch,
    state, the indicators) around the mastering chain.
*/
class OndrelProcessor : public juce::AudioProcessor
{
public:
    OndrelProcessor();
    ~OndrelProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** While one exists, it notes the processor made on its thread: a format entry in
        front of the framework's finds there the processor behind the instance that
        the framework has just made. */
    class CreationWatch
    {
    public:
        CreationWatch();
        ~CreationWatch();

        OndrelProcessor* created() const noexcept { return processor; }

    private:
        friend class OndrelProcessor;

        CreationWatch* const previous;
        OndrelProcessor* processor = nullptr;

        JUCE_DECLARE_NON_COPYABLE (CreationWatch)
    };

    /** True when the power parameter is at 0.5 or above. */
    bool isPowerOn() const noexcept { return powerParam->get(); }

    juce::AudioParameterBool* powerParam = nullptr;

    /** The chain the processor runs, for looking into its stages. */
    const MasteringChain& getChain() const noexcept { return chain; }

    // Indicator publication. Input peaks above signalThresholdDb raise sigFlag (the
    // editor's SIG lamp starts at the same level); a limiter gain below
    // 10^processingThresholdExponent (-0.1 dB) raises procFlag.
    static constexpr float signalThresholdDb = -30.0f;
    static constexpr float processingThresholdExponent = -0.005f;
    static constexpr double levelerRateSeconds = 0.15; // leveler movement published in dB per 0.15 s

    // Indicator block, written at the end of every processed block. The editor
    // takes and resets the last four.
    std::atomic<float> levelerGainDb { 0.0f };
    std::atomic<float> limiterReductionDb { 0.0f };
    std::atomic<bool> gateClosed { false };
    std::atomic<bool> sigFlag { false };
    std::atomic<bool> procFlag { false };
    std::atomic<float> procPeak { 0.0f };
    std::atomic<float> sigPeak { 0.0f };

private:
    MasteringChain chain;
    float signalThreshold = 0.0f;
    float processingThreshold = 1.0f;

    void publishIndicators (const MasteringChain::BlockSummary&) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelProcessor)
};

} // namespace ondrel

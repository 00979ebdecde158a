// The two threads that meet in the plug-in, run for real: an audio thread calls
// processBlock without pause while the message thread runs the editor with its
// timer, toggles the power as a click does and saves and restores the state.

#include "OndrelProcessor.h"
#include "editor/OndrelEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** Drives the message-thread side from its own timer and ends the dispatch loop. */
class MessageThreadScript : private juce::Timer
{
public:
    MessageThreadScript (ondrel::OndrelProcessor& p, int ticksToRun) : processor (p),
                                                                       ticksLeft (ticksToRun)
    {
        startTimer (7);
    }

    int toggles = 0, restores = 0;
    bool stateRoundTrips = true;

private:
    void timerCallback() override
    {
        auto& power = *processor.powerParam;
        power.beginChangeGesture();
        power.setValueNotifyingHost (power.get() ? 0.0f : 1.0f);
        power.endChangeGesture();
        ++toggles;

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto wasOn = processor.isPowerOn();
        *processor.powerParam = ! wasOn;
        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        stateRoundTrips = stateRoundTrips && processor.isPowerOn() == wasOn;
        ++restores;

        if (--ticksLeft == 0)
        {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

    ondrel::OndrelProcessor& processor;
    int ticksLeft;
};
} // namespace

TEST (Concurrency, AudioThreadAgainstEditorPowerAndState)
{
    constexpr int blockSize = 128;
    ondrel::OndrelProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto phase = 0.0f;

        while (! stop.load())
        {
            for (auto i = 0; i < blockSize; ++i, phase += 0.05f)
                for (auto ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 1.5f * std::sin (phase)); // hot enough to light every lamp

            processor.processBlock (buffer, midi);

            for (auto ch = 0; ch < 2; ++ch)
                for (auto i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;

            ++blocks;
        }
    });

    {
        ondrel::OndrelEditor editor (processor);
        editor.setVisible (true);
        MessageThreadScript script (processor, 150); // about a second, some twenty editor ticks
        juce::MessageManager::getInstance()->runDispatchLoop();

        EXPECT_EQ (script.toggles, 150);
        EXPECT_TRUE (script.stateRoundTrips);
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (finite.load());
}

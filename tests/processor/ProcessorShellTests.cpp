/*
 * Tests the processor's host-facing shell: its fixed answers to host queries, which bus layouts it
 * accepts, and how the power parameter is written to and read back from the state chunk. Each test
 * builds its own processor, so nothing carries over between them. The restore cases attach a
 * listener just before setStateInformation and detach it just after, so the count holds only the
 * notifications that call raised. The round trip at the end feeds one processor's chunk to
 * another.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
// Collects the state into an empty block, so the comparisons below see the whole chunk with
// nothing in front of it.
juce::MemoryBlock stateOf (OndrelProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Counts how often the host hears about the power parameter. */
struct HostNotifications : juce::AudioProcessorListener
{
    // Counts every parameter-change callback whatever its index or value; the processor has a
    // single parameter, so each one is the power switch.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    // Other kinds of change are ignored so that they never reach the count.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};
} // namespace

TEST (ProcessorShell, FreshProcessorAnswers)
{
    OndrelProcessor p;
    EXPECT_TRUE (p.isPowerOn());
    EXPECT_EQ (p.getName(), "Zelvarin Ondrel 4.1");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    // ASSERT rather than EXPECT, because the next line indexes element 0 and must not run on an
    // empty list.
    ASSERT_EQ (p.getParameters().size(), 1);
    EXPECT_EQ (p.getParameters()[0]->getName (32), "On");
    EXPECT_EQ (p.powerParam->paramID, "on");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };

    // Only equal mono or stereo pairs pass; mismatched widths, a disabled pair and the surround
    // layouts are all refused.
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    OndrelProcessor p;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // The streamed descriptions name the failing pair, since a single loop checks every case.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorShell, StateChunkIsAppended)
{
    OndrelProcessor p;
    // Four version bytes come first, then one power byte; a fresh processor writes the "on" byte.
    EXPECT_EQ (stateOf (p), juce::MemoryBlock ("\x01\x00\x00\x00\x01", 5));

    *p.powerParam = false;
    EXPECT_EQ (stateOf (p), juce::MemoryBlock ("\x01\x00\x00\x00\x00", 5));

    // The call appends rather than replaces: the three existing bytes stay in front and the block
    // grows from 3 to 8 bytes.
    juce::MemoryBlock existing ("abc", 3);
    p.getStateInformation (existing);
    EXPECT_EQ (existing, juce::MemoryBlock ("abc\x01\x00\x00\x00\x00", 8));
}

TEST (ProcessorShell, RestoresPowerFromStateChunk)
{
    struct Case
    {
        const char* bytes;
        int size;
        bool startOn;
        bool expectOn;
        int notifications;
    };

    // Each case sets the starting power, so a restore to the value already held can be told apart.
    // The host hears about it only when the value changes. Zero or negative sizes and a null
    // pointer leave the parameter untouched.
    const Case cases[] {
        { "\x01\x00\x00\x00\x00", 5, true, false, 1 },         // turns the power off
        { "\x01\x00\x00\x00\x00", 5, false, false, 0 },        // already off: nothing to tell
        { "\x01\x00\x00\x00\x05", 5, false, true, 1 },         // any non-zero flag is on
        { "\x01\x00\x00\x00\x01\xff\xff", 7, false, true, 1 }, // trailing bytes ignored
        { "\x01\x00\x00\x00", 4, true, false, 1 },             // flag missing reads as off
        { "\x02\x00\x00\x00\x00", 5, true, true, 0 },          // unknown version
        { "\x01\x00\x00", 3, true, true, 0 },                  // too short for a version
        { "\x01\x00\x00\x00\x00", 0, true, true, 0 },
        { "\x01\x00\x00\x00\x00", -5, true, true, 0 },
        { nullptr, 5, true, true, 0 },
    };

    for (const auto& c : cases)
    {
        OndrelProcessor p;
        *p.powerParam = c.startOn;
        HostNotifications host;
        p.addListener (&host);
        p.setStateInformation (c.bytes, c.size);
        p.removeListener (&host);

        EXPECT_EQ (p.isPowerOn(), c.expectOn) << "case with size " << c.size;
        EXPECT_EQ (host.changes, c.notifications) << "case with size " << c.size;
    }
}

TEST (ProcessorShell, StateRoundTrip)
{
    OndrelProcessor a, b;
    *a.powerParam = false;
    const auto state = stateOf (a);
    // The chunk's size is a size_t while setStateInformation takes an int, hence the cast; the
    // chunk is only five bytes.
    b.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_FALSE (b.isPowerOn());
}

#include "OndrelProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock stateOf (OndrelProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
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
    ASSERT_EQ (p.getParameters().size(), 1);
    EXPECT_EQ (p.getParameters()[0]->getName (32), "On");
}

TEST (ProcessorShell, StateChunkBytes)
{
    OndrelProcessor p;
    const auto on = stateOf (p);
    EXPECT_EQ (on, juce::MemoryBlock ("\x01\x00\x00\x00\x01", 5));
    *p.powerParam = false;
    EXPECT_EQ (stateOf (p), juce::MemoryBlock ("\x01\x00\x00\x00\x00", 5));
}

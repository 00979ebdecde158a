#pragma once

// What the ondrel-render tests share: running the command, a test sine, the
// processor's own output to compare with, a fixture with a scratch folder.

#include "AudioFiles.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace ondrel::test
{

struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

/** How long a run of ondrel-render may take before it is killed. */
constexpr std::chrono::minutes toolTimeLimit { 5 };

/** ondrel-render's command line with these arguments. */
std::vector<std::string> toolArguments (const juce::StringArray& args);

/** The run's exit code and what it wrote: its stdout with its stderr mixed in, or
    its stdout only when its stderr went elsewhere. */
ToolRun toolRun (const ChildRun& run);

/** Runs ondrel-render; with stdoutOnly the child's stderr is discarded. */
ToolRun runTool (const juce::StringArray& args, bool stdoutOnly = false);

/** A 1 kHz sine of the given peak level in every channel, on the 24-bit grid. */
IntChannels sine (int numChannels, int length, double sampleRate, double peakDb);

IntChannels scaled (IntChannels samples, double gain);

/** The processor's aligned output for the input, driven with the tool's block size. */
std::vector<std::vector<float>> processDirectly (const std::vector<std::vector<float>>& input, double sampleRate, int blockSize);

/** Index of the first sample where the file differs from the float samples (taken as k * 2^-23), or -1. */
long firstDifference (const IntChannels& file, const std::vector<std::vector<float>>& expected);

/** Integrated loudness of the tracks played one after another, by libebur128. */
double integratedLoudnessOfSequence (const std::vector<IntChannels>& tracks, double sampleRate);

/** Names of the files in a folder (hidden ones too), sorted. */
juce::StringArray fileNames (const juce::File& folder);

/** Runs sox to make a test file as a user's tools would. */
void runSox (const juce::StringArray& args);

/** A file (not made) whose full path is `length` bytes long, in folders nested under
    `base` (made here); its name leaves room for a temporary name's suffix. */
juce::File fileWithPathLength (const juce::File& base, int length, const juce::String& extension);

/** Overwrites bytes of a file in place. */
void patchFile (const juce::File& target, juce::int64 offset, std::initializer_list<juce::uint8> bytes);

/** A test with a scratch folder of its own, removed afterwards. */
class RenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("ondrel-render-test", "", false);
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    juce::File folder;
};

} // namespace ondrel::test

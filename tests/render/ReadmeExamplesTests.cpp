// The README's ondrel-render examples, run verbatim by a shell in a folder that
// holds the inputs they name.

#include "RenderTestSupport.h"

using namespace ondrel::test;

namespace
{
/** Every line of the README's sh code blocks that runs ondrel-render. */
juce::StringArray readmeCommands()
{
    juce::StringArray commands;
    auto inShellBlock = false;

    for (const auto& line : juce::StringArray::fromLines (juce::File (ONDREL_SOURCE_DIR "/README.md").loadFileAsString()))
    {
        if (line.startsWith ("```"))
            inShellBlock = ! inShellBlock && line.trim() == "```sh";
        else if (inShellBlock && line.startsWith ("ondrel-render "))
            commands.add (line);
    }

    return commands;
}
} // namespace

TEST_F (RenderTest, ReadmeExamplesRunAsWritten)
{
    const auto commands = readmeCommands();
    ASSERT_GE (commands.size(), 5) << "the README's examples were not found";
    const auto toolFolder = juce::File (ONDREL_RENDER_PATH).getParentDirectory().getFullPathName();

    for (const auto& command : commands)
    {
        SCOPED_TRACE (command);
        const auto scratch = file ("example");
        scratch.deleteRecursively();
        ASSERT_TRUE (scratch.createDirectory());

        for (const auto* input : { "mix.wav", "mix.flac", "01 opening.wav", "02 single.flac", "03 ballad.wav" })
            writeInt24 (scratch.getChildFile (input), programme (2, 48000, 48000.0, 42), 48000.0);

        juce::ChildProcess shell;
        ASSERT_TRUE (shell.start (juce::StringArray { "/bin/sh", "-c", "cd \"$1\" && PATH=\"$2:$PATH\" && " + command + " >/dev/null",
                                                      "sh", scratch.getFullPathName(), toolFolder }));
        const auto output = shell.readAllProcessOutput();
        ASSERT_TRUE (shell.waitForProcessToFinish (120000));
        EXPECT_EQ (shell.getExitCode(), 0u) << output;
    }
}

// The ondrel-render examples of the README and the pages in docs/, run verbatim by
// a shell in a folder that holds the inputs they name. Lines in plain ```sh blocks
// run; a block whose fence says more (```sh catalogue) needs files of its own.

#include "RenderTestSupport.h"

using namespace ondrel::test;

namespace
{
/** The README and every page in docs/. */
juce::Array<juce::File> documentationPages()
{
    const juce::File source (ONDREL_SOURCE_DIR);
    juce::Array<juce::File> pages { source.getChildFile ("README.md") };
    pages.addArray (source.getChildFile ("docs").findChildFiles (juce::File::findFiles, false, "*.md"));
    return pages;
}

/** Every line of a page's plain sh code blocks that runs ondrel-render. */
void addCommands (const juce::File& page, juce::StringArray& commands)
{
    auto inShellBlock = false;

    for (const auto& line : juce::StringArray::fromLines (page.loadFileAsString()))
    {
        if (line.startsWith ("```"))
            inShellBlock = ! inShellBlock && line.trim() == "```sh";
        else if (inShellBlock && line.startsWith ("ondrel-render "))
            commands.add (line);
    }
}

juce::StringArray documentedCommands()
{
    juce::StringArray commands;

    for (const auto& page : documentationPages())
        addCommands (page, commands);

    return commands;
}
} // namespace

TEST_F (RenderTest, ReadmeExamplesRunAsWritten)
{
    // The eight examples of the offline rendering page, at least.
    const auto commands = documentedCommands();
    ASSERT_GE (commands.size(), 8) << "the documentation's examples were not found";
    const auto toolFolder = juce::File (ONDREL_RENDER_PATH).getParentDirectory().getFullPathName();

    for (const auto& command : commands)
    {
        SCOPED_TRACE (command);
        const auto scratch = file ("example");
        scratch.deleteRecursively();
        ASSERT_TRUE (scratch.createDirectory());

        for (const auto* input : { "mix.wav", "mix.flac", "01 opening.wav", "02 single.flac", "03 ballad.wav" })
            writeInt24 (scratch.getChildFile (input), quietLoudPassages (2, 48000, 48000.0, 42), 48000.0);

        ChildSetup shell;
        shell.arguments = { "/bin/sh", "-c", ("cd \"$1\" && PATH=\"$2:$PATH\" && " + command + " >/dev/null").toStdString(),
                            "sh", scratch.getFullPathName().toStdString(), toolFolder.toStdString() };
        shell.errors = ChildStream::intoOutput();
        const auto run = runChild (shell, std::chrono::seconds (120));
        ASSERT_NE (run.end, ChildRun::End::notStarted) << describe (run);
        ASSERT_NE (run.end, ChildRun::End::timedOut) << run.out;
        EXPECT_EQ (exitStatus (run), 0) << run.out;
    }
}

// ondrel-render's options: refused arguments and paths leave every file as it was.

#include "RenderTestSupport.h"

#include <OndrelVersion.h>

#include <map>

using namespace ondrel::test;

// Every refused command runs against the same folder, and after each one the folder is compared
// with a snapshot taken before the first. A case that created, removed or changed anything fails
// at that case. A final forced run then shows that only the missing --force held out.wav back.
TEST_F (RenderTest, RefusedInputLeavesEveryFileIntact)
{
    // Named so the last check can compare the forced render's length with these 4800 frames per
    // channel.
    const IntChannels shortStereo (2, std::vector<int> (4800, 1000));
    writeInt24 (file ("good.wav"), shortStereo, 48000.0);
    // Three channels, for the "3 channels" refusal; the other inputs are stereo.
    writeInt24 (file ("three.wav"), IntChannels (3, std::vector<int> (4800, 1000)), 48000.0);
    ASSERT_TRUE (file ("notaudio.wav").replaceWithText ("this is not audio\n"));
    // out.wav and plot.png exist beforehand, so writing either of them without --force must be
    // refused with "exists (use --force".
    ASSERT_TRUE (file ("out.wav").replaceWithText ("an earlier render\n"));
    ASSERT_TRUE (file ("plot.png").replaceWithText ("an earlier plot\n"));
    // sub lets sub/../good.wav name the input by another spelling, and it serves as an existing
    // output folder.
    ASSERT_TRUE (file ("sub").createDirectory());
    // link.wav points at good.wav, so a forced render to the link would overwrite its own input
    // and must be refused as "is the input file".
    ASSERT_TRUE (file ("good.wav").createSymbolicLink (file ("link.wav"), true));

    struct Case
    {
        juce::StringArray args;
        // Only a substring of the single output line, not the whole line.
        juce::String message;
    };
    const Case cases[] {
        { { path ("missing.wav"), path ("new.wav") }, "no such file" },
        { { path ("notaudio.wav"), path ("new.wav") }, "not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file" },
        { { path ("three.wav"), path ("new.wav") }, "3 channels" },
        { { path ("good.wav"), path ("new.mp3") }, "must end in .wav or .flac" },
        { { path ("good.wav"), path ("out.wav") }, "exists (use --force" },
        { { path ("good.wav"), path ("new.wav"), "--plot", path ("plot.png") }, "exists (use --force" },
        { { path ("good.wav"), path ("sub") + "/../good.wav", "--force" }, "is the input file" },
        { { path ("good.wav"), path ("link.wav"), "--force" }, "is the input file" },
        { { path ("good.wav"), path ("nowhere/new.wav") }, "does not exist" },
        { { path ("good.wav"), path ("new.wav"), "--block", "0" }, "--block takes" },
        { { path ("good.wav"), path ("new.wav"), "--power", "maybe" }, "--power takes on or off" },
        { { path ("good.wav"), path ("new.wav"), "--plot", path ("p.jpg") }, "must end in .png" },
        { { path ("good.wav"), path ("new.wav"), "--loud" }, "unknown option --loud" },
        { { path ("good.wav") }, "missing output file" },
        { { "--demo" }, "--demo needs an output file" },
        { { path ("good.wav"), path ("new.wav"), "--jobs", "0" }, "--jobs takes" },
        { { path ("good.wav"), path ("new.wav"), "--block", "x1" }, "--block takes" },
        { { path ("good.wav"), path ("new.wav"), "--format", "flac" }, "--format goes with --output-dir" },
        { { path ("good.wav"), "--output-dir", path ("sub"), "--format", "ogg" }, "--format takes wav or flac" },
        { { path ("good.wav"), "--output-dir", path ("out.wav") }, "output folder " + path ("out.wav") + " is not a folder" },
        { { path ("good.wav"), path ("sub") + "/../good.wav", "--output-dir", path ("sub") }, "would both be written to" },
        { { path ("good.wav"), path ("sub") + "/../good.wav", "--output-dir", path ("new/deeper") }, "would both be written to" },
        { { path ("good.wav"), "--output-dir", path ("out.wav") + "/sub" }, "cannot create output folder " + path ("out.wav") + "/sub: file exists" },
        { { "--output-dir", path ("sub") }, "needs at least one input" },
        { { path ("good.wav"), path ("new.wav"), "--reference", "spotify" }, "--reference takes" },
        { { path ("good.wav"), path ("new.wav"), "--reference", "spotify=+3" }, "from -70 to 0 LUFS" },
        { { path ("good.wav"), path ("new.wav"), "--plot" }, "--plot takes" },
    };

    // Walks the folder recursively, listing files and directories alike. A new folder such as
    // new/deeper therefore shows up as a new key even when it is empty, and a changed file shows
    // up as different bytes under the same path.
    auto snapshot = [this] {
        std::map<juce::String, juce::MemoryBlock> contents;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        {
            juce::MemoryBlock bytes;
            entry.getFile().loadFileAsData (bytes);
            contents[entry.getFile().getFullPathName()] = bytes;
        }

        return contents;
    };

    // Taken once; each case must leave exactly this.
    const auto before = snapshot();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runTool (c.args);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.startsWith ("ondrel-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // Once the trailing newline is trimmed, exactly one line remains: a refusal prints one
        // message and nothing more.
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trimEnd()).size(), 1) << run.output;
        // Catches half-written outputs, leftover temporary files and output folders created before
        // the refusal.
        EXPECT_TRUE (snapshot() == before) << "a file in the folder was created or changed";
    }

    // --force is what it takes
    const auto forced = runTool ({ path ("good.wav"), path ("out.wav"), "--force", "--quiet" });
    // Succeeds where the "exists" case failed, since --force is the only difference.
    EXPECT_EQ (forced.exitCode, 0) << forced.output;
    // out.wav now holds the render of good.wav, 4800 frames long, in place of the earlier text.
    EXPECT_EQ (readInt24 (file ("out.wav")).samples[0].size(), shortStereo[0].size());
}

TEST (RenderCommand, HelpPrintsUsage)
{
    const auto run = runTool ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.startsWith ("usage: ondrel-render")) << run.output;
    EXPECT_TRUE (run.output.contains ("--demo OUT"));
}

TEST (RenderCommand, VersionNamesTheSourceRevision)
{
    // --version wins over everything else on the line, even missing files
    const auto run = runTool ({ "--version", "--demo" });
    // Exits 0 even though --demo without an output file would be refused on its own.
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.output.trim(), juce::String ("ondrel-render (Zelvarin Ondrel 4.1) ") + ondrel::version::versionAndRevision);
    // A non-empty revision keeps the version line from ending in nothing after the product name.
    EXPECT_STRNE (ondrel::version::revision, "");
}

TEST_F (RenderTest, QuietSilencesProgressAndTextReportButNotTheJson)
{
    writeInt24 (file ("a.wav"), quietLoudPassages (2, 4800, 48000.0, 31), 48000.0);
    writeInt24 (file ("b.wav"), quietLoudPassages (2, 4800, 48000.0, 32), 48000.0);

    // A single render, a batch into a folder, and analysis alone; each case must behave the same
    // under --quiet.
    const juce::StringArray cases[] {
        { path ("a.wav"), path ("out.wav") },
        { path ("a.wav"), path ("b.wav"), "--output-dir", path ("out") },
        { "--analyse", path ("a.wav"), path ("b.wav") },
    };

    for (const auto& args : cases)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        // Deletes the previous run's outputs first, so the same case can run again without --force
        // and without an "exists" refusal.
        const auto run = [this, &args] (const juce::StringArray& options, bool stdoutOnly) {
            file ("out.wav").deleteFile();
            file ("out").deleteRecursively();
            auto all = args;
            all.addArray (options);
            return runTool (all, stdoutOnly);
        };

        const auto json = run ({ "--quiet", "--json" }, true);
        EXPECT_EQ (json.exitCode, 0);
        EXPECT_TRUE (juce::JSON::parse (json.output).isObject()) << json.output;
        // The same run with runTool's second argument unset must produce the identical text, so
        // the JSON is all it writes.
        EXPECT_EQ (run ({ "--quiet", "--json" }, false).output, json.output) << "nothing but the JSON";

        const auto quiet = run ({ "--quiet" }, false);
        EXPECT_EQ (quiet.exitCode, 0);
        // --quiet without --json leaves no output at all.
        EXPECT_TRUE (quiet.output.isEmpty()) << quiet.output;
    }
}

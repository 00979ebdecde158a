// ondrel-render when its outputs cannot be written to the end: under a file-size
// limit and on a file system that really runs out of space. A failed render exits
// non-zero with one line naming the file and the reason, leaves no temporary file,
// and leaves an older output of the same name as it was.

#include "RenderTestSupport.h"

#include <map>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace ondrel::test;

namespace
{
/** Runs ondrel-render with its files limited to `limit` bytes (SIGXFSZ ignored, so
    writes past it fail with EFBIG); stdout goes to /dev/null, stderr is returned.
*/
ToolRun runToolWithFileSizeLimit (const juce::StringArray& args, rlim_t limit)
{
    ChildSetup setup;
    setup.arguments = toolArguments (args);
    setup.output = ChildStream::discarded();
    setup.fileSizeLimit = limit;
    const auto run = runChild (setup, toolTimeLimit);
    EXPECT_NE (run.end, ChildRun::End::notStarted) << describe (run);
    return { exitStatus (run), juce::String::fromUTF8 (run.err.data(), static_cast<int> (run.err.size())) };
}

/** Each file of a folder with its bytes, to show that nothing was added, removed or changed. */
std::map<juce::String, juce::MemoryBlock> snapshot (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> contents;

    for (const auto& name : fileNames (folder))
        folder.getChildFile (name).loadFileAsData (contents[name]);

    return contents;
}

/** Expects a failed run: one line naming the file and the reason, the folder as it was. */
void expectCleanFailure (const ToolRun& run, const juce::String& message, const juce::File& folder,
                         const std::map<juce::String, juce::MemoryBlock>& before)
{
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("ondrel-render: " + message)) << run.output;
    EXPECT_EQ (juce::StringArray::fromLines (run.output.trimEnd()).size(), 1) << run.output;
    EXPECT_TRUE (snapshot (folder) == before) << "files added or changed: " << fileNames (folder).joinIntoString (" ");
}

/** A tmpfs of the given size, mounted for the test's lifetime (as root only). */
struct SmallFileSystem
{
    SmallFileSystem (const juce::File& mountPoint, juce::int64 kibibytes) : folder (mountPoint)
    {
        folder.createDirectory();
        const auto options = "size=" + std::to_string (kibibytes) + "k";
        mounted = geteuid() == 0 && mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.c_str()) == 0;
    }

    ~SmallFileSystem()
    {
        if (mounted)
            umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    juce::File folder;
    bool mounted = false;
};
} // namespace

TEST_F (RenderTest, FileSizeLimitNearTheEndFailsCleanly)
{
    writeInt24 (file ("in.wav"), quietLoudPassages (2, 3 * 48000, 48000.0, 21), 48000.0);
    ASSERT_TRUE (file ("out").createDirectory());

    for (const auto* extension : { ".wav", ".flac" })
    {
        SCOPED_TRACE (extension);
        const auto name = juce::String ("out") + extension;
        const auto target = file ("out/" + name);
        ASSERT_EQ (runTool ({ path ("in.wav"), path ("full") + extension, "--quiet" }).exitCode, 0);
        const auto fullSize = file (juce::String ("full") + extension).getSize();
        ASSERT_TRUE (target.replaceWithText ("an earlier render\n"));
        const auto before = snapshot (file ("out"));

        // the last byte, the last buffers and the header rewrite, midway
        for (const auto limit : { fullSize - 1, fullSize - 100, fullSize - 70000, fullSize / 2 })
        {
            SCOPED_TRACE (limit);
            const auto run = runToolWithFileSizeLimit ({ path ("in.wav"), target.getFullPathName(), "--force", "--quiet" },
                                                       static_cast<rlim_t> (limit));
            expectCleanFailure (run, "cannot write " + target.getFullPathName() + ": file too large", file ("out"), before);
        }

        // with just enough room the whole file arrives
        const auto run = runToolWithFileSizeLimit ({ path ("in.wav"), target.getFullPathName(), "--force", "--quiet" },
                                                   static_cast<rlim_t> (fullSize));
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (readInt24 (target).samples, readInt24 (file (juce::String ("full") + extension)).samples);
    }
}

TEST_F (RenderTest, FileSizeLimitInABatchFailsThatFileOnly)
{
    writeInt24 (file ("long.wav"), quietLoudPassages (2, 2 * 48000, 48000.0, 22), 48000.0);
    writeInt24 (file ("short.wav"), quietLoudPassages (2, 48000 / 2, 48000.0, 23), 48000.0);
    ASSERT_TRUE (file ("out").createDirectory());

    for (const auto* format : { "wav", "flac" })
    {
        SCOPED_TRACE (format);
        const auto longName = juce::String ("long.") + format, shortName = juce::String ("short.") + format;
        ASSERT_EQ (runTool ({ path ("long.wav"), path ("full." + juce::String (format)), "--quiet" }).exitCode, 0);
        const auto longSize = file ("full." + juce::String (format)).getSize();
        file ("out").deleteRecursively();
        ASSERT_TRUE (file ("out").createDirectory());
        ASSERT_TRUE (file ("out/" + longName).replaceWithText ("an earlier render\n"));

        const auto run = runToolWithFileSizeLimit ({ path ("long.wav"), path ("short.wav"), "--output-dir", path ("out"),
                                                     "--format", format, "--force", "--jobs", "2" },
                                                   static_cast<rlim_t> (longSize - 10));
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("ondrel-render: cannot write " + path ("out") + "/" + longName + ": file too large")) << run.output;
        EXPECT_EQ (fileNames (file ("out")), juce::StringArray (longName, shortName));
        EXPECT_EQ (file ("out/" + longName).loadFileAsString().trimEnd(), juce::String ("an earlier render"));
        EXPECT_EQ (readInt24 (file ("out/" + shortName)).samples[0].size(), static_cast<size_t> (48000 / 2));
    }
}

TEST_F (RenderTest, PlotThatCannotBeWrittenKeepsTheAudioFromReplacingItsOlderFile)
{
    // a short mono file whose plot is larger than its audio: a limit between the two
    writeInt24 (file ("in.wav"), quietLoudPassages (1, 48000 / 10, 48000.0, 24), 48000.0);
    ASSERT_EQ (runTool ({ path ("in.wav"), path ("full.wav"), "--plot", path ("full.png"), "--quiet" }).exitCode, 0);
    const auto audioSize = file ("full.wav").getSize(), plotSize = file ("full.png").getSize();
    ASSERT_GT (plotSize, audioSize + 100);

    ASSERT_TRUE (file ("out").createDirectory());
    ASSERT_TRUE (file ("out/out.wav").replaceWithText ("an earlier render\n"));
    ASSERT_TRUE (file ("out/plot.png").replaceWithText ("an earlier plot\n"));
    const auto before = snapshot (file ("out"));

    const auto run = runToolWithFileSizeLimit ({ path ("in.wav"), path ("out/out.wav"), "--plot", path ("out/plot.png"),
                                                 "--force", "--quiet" },
                                               static_cast<rlim_t> ((audioSize + plotSize) / 2));
    expectCleanFailure (run, "cannot write plot " + path ("out/plot.png") + ": file too large", file ("out"), before);
}

TEST_F (RenderTest, OutputPathUpToTheLongestTheSystemTakes)
{
    constexpr int longest = 4095;       // PATH_MAX less its terminating zero
    constexpr int temporarySuffix = 13; // "_temp" and up to 8 hex digits
    writeInt24 (file ("in.wav"), quietLoudPassages (2, 48000 / 2, 48000.0, 26), 48000.0);

    const auto fits = fileWithPathLength (file ("fits"), longest - temporarySuffix, ".wav");
    const auto run = runTool ({ path ("in.wav"), fits.getFullPathName(), "--quiet" });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (fileNames (fits.getParentDirectory()), juce::StringArray (fits.getFileName()));

    // a name the system takes, but not with the temporary name's suffix
    const auto tooLong = fileWithPathLength (file ("too-long"), longest, ".wav");
    const auto before = snapshot (tooLong.getParentDirectory());
    expectCleanFailure (runTool ({ path ("in.wav"), tooLong.getFullPathName(), "--quiet" }),
                        "cannot write " + tooLong.getFullPathName() + ": file name too long", tooLong.getParentDirectory(), before);
}

TEST_F (RenderTest, FullFileSystemFailsCleanly)
{
    writeInt24 (file ("in.wav"), quietLoudPassages (2, 3 * 48000, 48000.0, 25), 48000.0);

    for (const auto* extension : { ".wav", ".flac" })
    {
        SCOPED_TRACE (extension);
        const auto full = file (juce::String ("full") + extension);
        ASSERT_EQ (runTool ({ path ("in.wav"), full.getFullPathName(), "--quiet" }).exitCode, 0);

        // room for the older file and all but the last few pages of the new one
        SmallFileSystem small (file ("small"), (full.getSize() + 4095) / 4096 * 4 - 8 + 4);

        if (! small.mounted)
            GTEST_SKIP() << "needs root and tmpfs";

        const auto target = small.folder.getChildFile (juce::String ("in") + extension);
        ASSERT_TRUE (target.replaceWithText ("an earlier render\n"));
        const auto before = snapshot (small.folder);

        const auto single = runToolWithFileSizeLimit ({ path ("in.wav"), target.getFullPathName(), "--force", "--quiet" },
                                                      RLIM_INFINITY);
        expectCleanFailure (single, "cannot write " + target.getFullPathName() + ": no space left on device", small.folder, before);

        const auto batch = runToolWithFileSizeLimit ({ path ("in.wav"), "--output-dir", small.folder.getFullPathName(),
                                                       "--format", juce::String (extension).substring (1), "--force", "--quiet" },
                                                     RLIM_INFINITY);
        expectCleanFailure (batch, "cannot write " + target.getFullPathName() + ": no space left on device", small.folder, before);
    }
}

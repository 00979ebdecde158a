// ondrel-render on damaged input: rendered as far as it decodes, or refused, never a hang.

#include "RenderTestSupport.h"

using namespace ondrel::test;

// Builds intact AIFF, FLAC and 24-bit WAV files, derives damaged copies from them (patched header
// frame counts, WAV sample data cut short or removed, an AIFF with an over-claiming COMT chunk,
// and a file found by fuzzing), and renders each with the tool. Every case must produce one line
// of output that starts with "ondrel-render: " and holds the expected message, with the expected
// exit code. A case that decodes nothing must leave the folder unchanged. Otherwise the folder
// gains only the output, and that output must equal the intact source cut to the decoded frame
// count.
TEST_F (RenderTest, DamagedFilesRenderAsFarAsTheyDecode)
{
    // Two seconds of stereo at 48 kHz; the dry path shows that every decoded frame
    // is the real audio and nothing follows it.
    runSox ({ "-n", "-r", "48000", "-c", "2", "-b", "16", path ("intact.aiff"), "synth", "2", "sine", "440", "vol", "0.5" });
    runSox ({ "-n", "-r", "48000", "-c", "2", "-b", "16", path ("intact.flac"), "synth", "2", "pinknoise", "vol", "0.5" });
    writeInt24 (file ("intact.wav"), quietLoudPassages (2, 30000, 48000.0, 3), 48000.0);

    ASSERT_TRUE (file ("intact.aiff").copyFileTo (file ("frames.aiff")));
    patchFile (file ("frames.aiff"), 0x38, { 0xb8, 0x01, 0x77, 0x00 }); // COMM numSampleFrames

    ASSERT_TRUE (file ("intact.flac").copyFileTo (file ("samples.flac")));
    patchFile (file ("samples.flac"), 0x16, { 0xd5 }); // STREAMINFO total samples

    juce::MemoryBlock wav;
    ASSERT_TRUE (file ("intact.wav").loadFileAsData (wav));
    // Takes the last 30000 frames of 6 bytes each as the sample data, so everything before them
    // counts as the header.
    const auto wavHeader = static_cast<int> (wav.getSize()) - 30000 * 6;
    // Keeps 12345 whole frames plus 4 bytes of a partial frame, so the header still claims 30000
    // frames but only 12345 can decode.
    ASSERT_TRUE (file ("cut.wav").replaceWithData (wav.getData(), static_cast<size_t> (wavHeader + 12345 * 6 + 4)));
    // Keeps the header alone, so zero frames decode and the case expects a refusal with exit code
    // 1 instead of 3.
    ASSERT_TRUE (file ("empty.wav").replaceWithData (wav.getData(), static_cast<size_t> (wavHeader)));

    // a comment chunk before the sound data that lists far more notes than it holds
    juce::MemoryBlock aiff;
    ASSERT_TRUE (file ("intact.aiff").loadFileAsData (aiff));
    juce::MemoryOutputStream comments;
    // The first 12 bytes go before the new chunk, so COMT is placed ahead of every chunk of the
    // intact file, including the sound data.
    comments.write (aiff.getData(), 12);
    comments.write ("COMT", 4);
    // The chunk size covers only the two-byte count, so none of the entries it lists are present.
    comments.writeIntBigEndian (2);
    comments.writeShortBigEndian (-1); // 65535 notes in two bytes
    comments.write (static_cast<const char*> (aiff.getData()) + 12, aiff.getSize() - 12);
    ASSERT_TRUE (file ("notes.aiff").replaceWithData (comments.getData(), comments.getDataSize()));

    ASSERT_TRUE (juce::File (ONDREL_FUZZ_REGRESSIONS_DIR "/render_flac/damaged-seek-loop.flac").copyFileTo (file ("seek-loop.flac")));

    struct Case
    {
        const char* input;
        const char* intact;
        int exitCode;
        const char* message;
        int decoded;
    };
    // Exit code 3 goes with a partial render whose output is kept, and 1 goes with a refusal that
    // decodes nothing.
    const Case cases[] {
        { "frames.aiff", "intact.aiff", 3, "damaged file: header claims 3087103744 frames, 96000 decoded", 96000 },
        { "samples.flac", "intact.flac", 3, "damaged file: header claims 3573643008 frames, 96000 decoded", 96000 },
        { "cut.wav", "intact.wav", 3, "damaged file: header claims 30000 frames, 12345 decoded", 12345 },
        { "empty.wav", "intact.wav", 1, "header claims 30000 frames, none decoded", 0 },
        { "notes.aiff", "intact.aiff", 1, "damaged file: its \"COMT\" chunk is shorter than the entries it lists", 0 },
        // found by fuzzing: libFLAC's seek loops for ever in it; decoded forward it ends in time
        { "seek-loop.flac", nullptr, 3, "damaged file: header claims 1963030272 frames, 73728 decoded", 73728 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        file ("out.wav").deleteFile();
        // Counts every entry recursively before the run, so a temporary file left anywhere under
        // the folder shows up in the difference.
        const auto before = folder.findChildFiles (juce::File::findFilesAndDirectories, true).size();

        const auto run = runTool ({ path (c.input), path ("out.wav"), "--power", "off", "--quiet" });
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.startsWith ("ondrel-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // The tool must report damage as exactly one line, not one line per failed read.
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trimEnd()).size(), 1) << run.output;

        const auto created = folder.findChildFiles (juce::File::findFilesAndDirectories, true).size() - static_cast<int> (before);

        if (c.decoded == 0)
        {
            EXPECT_EQ (created, 0) << "a file was left behind";
            continue;
        }

        // One new entry, out.wav, which was deleted before the run.
        EXPECT_EQ (created, 1) << "only the output may be added";

        // The fuzzing case has no intact source, so only its decoded length is checked.
        if (c.intact == nullptr)
        {
            EXPECT_EQ (readInt24 (file ("out.wav")).samples[0].size(), static_cast<size_t> (c.decoded));
            continue;
        }

        auto expected = readInt24 (file (c.intact)).samples;

        // Truncates each channel of the intact audio to the decoded count, so the output must be
        // an exact prefix of the real audio with nothing after it.
        for (auto& channel : expected)
            channel.resize (static_cast<size_t> (c.decoded));

        EXPECT_EQ (readInt24 (file ("out.wav")).samples, expected);
    }
}

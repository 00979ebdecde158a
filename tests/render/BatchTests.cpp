// ondrel-render on several files: batch outputs, failures within a batch, album loudness, Ctrl-C.

#include "RenderTestSupport.h"

#include <thread>

#include <csignal>

using namespace ondrel::test;

// Three inputs of different containers, rates, seeds and gains, rendered as one batch with three
// jobs, must match sample for sample what each gives when rendered alone. This shows the parallel
// jobs share nothing that changes the output.
TEST_F (RenderTest, BatchOutputsEqualSingleRenders)
{
    writeInt24 (file ("a.wav"), quietLoudPassages (2, 72000, 48000.0, 1), 48000.0);
    writeInt24 (file ("b.flac"), quietLoudPassages (1, 44100, 44100.0, 2), 44100.0);
    // Scaled by 0.2, this input is much quieter than the other two, so the batch holds unequal
    // levels.
    writeInt24 (file ("c.aiff"), scaled (quietLoudPassages (2, 50000, 44100.0, 3), 0.2), 44100.0);
    ASSERT_TRUE (file ("batch").createDirectory());
    ASSERT_TRUE (file ("single").createDirectory());

    // --format flac gives every batch output a .flac name whatever the input container; --quiet is
    // what the empty output check below relies on.
    const auto batch = runTool ({ path ("a.wav"), path ("b.flac"), path ("c.aiff"), "--output-dir", path ("batch"),
                                  "--format", "flac", "--jobs", "3", "--block", "300", "--quiet" });
    ASSERT_EQ (batch.exitCode, 0) << batch.output;
    EXPECT_TRUE (batch.output.isEmpty()) << batch.output;
    EXPECT_EQ (fileNames (file ("batch")), juce::StringArray ({ "a.flac", "b.flac", "c.flac" }));

    for (const auto* name : { "a.wav", "b.flac", "c.aiff" })
    {
        SCOPED_TRACE (name);
        // The single render names its output with the batch's file name, so the two can be
        // compared by name.
        const auto outName = juce::File (path (name)).getFileNameWithoutExtension() + ".flac";
        const auto single = runTool ({ path (name), path ("single/" + outName), "--block", "300", "--quiet" });
        ASSERT_EQ (single.exitCode, 0) << single.output;

        const auto fromBatch = readInt24 (file ("batch/" + outName));
        const auto alone = readInt24 (file ("single/" + outName));
        EXPECT_EQ (fromBatch.sampleRate, alone.sampleRate);
        EXPECT_EQ (fromBatch.bitsPerSample, 24u);
        // Samples are compared exactly, with no tolerance, so any difference between batch and
        // single rendering fails.
        EXPECT_EQ (fromBatch.samples, alone.samples);
    }
}

// An unreadable input and an output that already exists each fail on their own. The run still
// renders the good input and exits with 1.
TEST_F (RenderTest, BatchGoesOnPastFailedFilesAndLeavesNothingOfThem)
{
    writeInt24 (file ("one.wav"), quietLoudPassages (2, 24000, 48000.0, 4), 48000.0);
    writeInt24 (file ("three.wav"), quietLoudPassages (2, 24000, 48000.0, 5), 48000.0);
    ASSERT_TRUE (file ("two.wav").replaceWithText ("this is not audio\n"));
    ASSERT_TRUE (file ("out").createDirectory());
    // Without --force this earlier file must survive as it is; the end of the test reads it back.
    ASSERT_TRUE (file ("out/three.wav").replaceWithText ("an earlier render\n"));

    const auto args = juce::StringArray { path ("one.wav"), path ("two.wav"), path ("three.wav"), "--output-dir", path ("out"), "--json" };
    // With true passed, the output is expected to parse as one JSON object; the same arguments
    // without it are run below to read the error lines.
    const auto run = runTool (args, true);
    EXPECT_EQ (run.exitCode, 1);

    const auto report = juce::JSON::parse (run.output);
    ASSERT_TRUE (report.isObject()) << run.output;
    // One track is rendered and two fail, listed in input order: two.wav for its content, then
    // three.wav for its existing output.
    ASSERT_EQ (report["tracks"].size(), 1);
    EXPECT_EQ (report["tracks"][0]["input"].toString(), path ("one.wav"));
    ASSERT_EQ (report["failed"].size(), 2);
    EXPECT_EQ (report["failed"][0]["input"].toString(), path ("two.wav"));
    EXPECT_TRUE (report["failed"][0]["error"].toString().contains ("not a WAV")) << run.output;
    EXPECT_TRUE (report["failed"][1]["error"].toString().contains ("exists (use --force")) << run.output;
    // The album figures count only the one rendered track, not the failures.
    EXPECT_EQ (static_cast<int> (report["album"]["tracks"]), 1);

    // the reasons go to stderr, one line each
    const auto withErrors = runTool (args);
    EXPECT_TRUE (withErrors.output.contains ("ondrel-render: cannot read " + path ("two.wav") + ": not a WAV")) << withErrors.output;
    EXPECT_TRUE (withErrors.output.contains ("ondrel-render: " + path ("out") + "/three.wav exists (use --force")) << withErrors.output;

    // Only one.wav and the untouched earlier three.wav remain; the unreadable two.wav leaves no
    // output at all.
    EXPECT_EQ (fileNames (file ("out")), juce::StringArray ({ "one.wav", "three.wav" }));
    EXPECT_EQ (file ("out/three.wav").loadFileAsString().trimEnd(), "an earlier render");
    // The rendered output keeps the input's 24000 frames.
    EXPECT_EQ (readInt24 (file ("out/one.wav")).samples[0].size(), 24000u);
}

TEST_F (RenderTest, AlbumLoudnessIsTheTracksTakenAsOne)
{
    // Three stereo tracks of 12, 15 and 12 seconds at gains 0.05, 0.3 and 1 are rendered as one
    // album, so the input levels sit far apart.
    constexpr double rate = 48000.0;
    // long enough that the few gating blocks across track boundaries barely count
    const std::vector<IntChannels> tracks { scaled (quietLoudPassages (2, 12 * 48000, rate, 6), 0.05),
                                            scaled (quietLoudPassages (2, 15 * 48000, rate, 7), 0.3),
                                            quietLoudPassages (2, 12 * 48000, rate, 8) };
    juce::StringArray args;

    // Files are named t0 to t2 in track order, so index i in the report and on disk is the same
    // track.
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        writeInt24 (file ("t" + juce::String (static_cast<int> (i)) + ".wav"), tracks[i], rate);
        args.add (path ("t" + juce::String (static_cast<int> (i)) + ".wav"));
    }

    ASSERT_TRUE (file ("out").createDirectory());
    args.addArray ({ "--output-dir", path ("out"), "--json" });
    const auto run = runTool (args, true);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = juce::JSON::parse (run.output);
    ASSERT_EQ (report["tracks"].size(), 3) << run.output;
    const auto album = report["album"];
    EXPECT_EQ (static_cast<int> (album["tracks"]), 3);

    std::vector<IntChannels> outputs;

    for (size_t i = 0; i < tracks.size(); ++i)
        outputs.push_back (readInt24 (file ("out/t" + juce::String (static_cast<int> (i)) + ".wav")).samples);

    // Album loudness is the tracks measured as one sequence played back to back, on both the
    // inputs and the rendered outputs, within 0.1 LU.
    EXPECT_NEAR (static_cast<double> (album["input"]["integratedLufs"]), integratedLoudnessOfSequence (tracks, rate), 0.1);
    EXPECT_NEAR (static_cast<double> (album["output"]["integratedLufs"]), integratedLoudnessOfSequence (outputs, rate), 0.1);

    for (const auto* side : { "input", "output" })
    {
        SCOPED_TRACE (side);
        std::vector<double> loudness, truePeaks;

        for (auto i = 0; i < 3; ++i)
        {
            loudness.push_back (static_cast<double> (report["tracks"][i]["loudness"][side]["integratedLufs"]));
            truePeaks.push_back (static_cast<double> (report["tracks"][i]["loudness"][side]["truePeakDbtp"]));
        }

        // The spread is the loudest track minus the quietest: for example, tracks at -30, -20 and
        // -15 LUFS give 15 LU.
        const auto spread = *std::max_element (loudness.begin(), loudness.end()) - *std::min_element (loudness.begin(), loudness.end());
        EXPECT_NEAR (static_cast<double> (album[side]["spreadLu"]), spread, 0.011);
        // The album true peak must equal the highest track true peak exactly, with no tolerance.
        EXPECT_EQ (static_cast<double> (album[side]["truePeakDbtp"]), *std::max_element (truePeaks.begin(), truePeaks.end()));
        EXPECT_GT (static_cast<double> (album[side]["loudnessRangeLu"]), 0.0);
    }

    // the engine brings the tracks closer together
    EXPECT_GT (static_cast<double> (album["input"]["spreadLu"]), 20.0);
    // Rendering must cut the spread by more than 5 LU; for example, an input spread of 22 LU must
    // come out below 17 LU.
    EXPECT_LT (static_cast<double> (album["output"]["spreadLu"]), static_cast<double> (album["input"]["spreadLu"]) - 5.0);
}

// Three one-minute files with two jobs are interrupted first by SIGINT, then by SIGTERM. The
// expected statuses 130 and 143 are 128 plus the signal number.
TEST_F (RenderTest, SignalStopsTheBatchMidRunAndLeavesOnlyFinishedFiles)
{
    constexpr int length = 60 * 48000;
    juce::StringArray args;

    for (auto i = 0; i < 3; ++i)
    {
        writeInt24 (file ("long" + juce::String (i) + ".wav"), quietLoudPassages (2, length, 48000.0, 10u + static_cast<unsigned> (i)), 48000.0);
        args.add (path ("long" + juce::String (i) + ".wav"));
    }

    args.addArray ({ "--output-dir", path ("out"), "--jobs", "2" });
    ChildSetup setup;
    setup.arguments = toolArguments (args);
    // stdout and stderr go to files, so both can be read after the child has ended.
    setup.output = ChildStream::toFile (path ("report.txt").toStdString());
    setup.errors = ChildStream::toFile (path ("errors.txt").toStdString());

    for (const auto& [signalNumber, exitStatus] : { std::pair { SIGINT, 130 }, std::pair { SIGTERM, 143 } })
    {
        SCOPED_TRACE (signalNumber);
        // Emptying the folder before each signal keeps the first round's files from counting in
        // the second.
        file ("out").deleteRecursively();
        ASSERT_TRUE (file ("out").createDirectory());

        Child child (setup);
        ASSERT_TRUE (child.started()) << describe (child.result());

        // the signal lands once the first two files are being written
        for (auto waited = 0; fileNames (file ("out")).size() < 2 && waited < 30000; waited += 10)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        // Sent once two files appear in the output folder, or after up to 30000 ms of 10 ms polls,
        // whichever comes first.
        child.signal (signalNumber);
        const auto& run = child.wait (toolTimeLimit);
        // An ordinary exit, rather than death by the signal, shows the tool handled the signal
        // itself and set its own status.
        ASSERT_EQ (run.end, ChildRun::End::exited) << describe (run);
        EXPECT_EQ (run.status, exitStatus);

        // whatever was finished is whole; nothing else is left, temporary files included
        const auto names = fileNames (file ("out"));
        // At least one file must be unfinished, since only two jobs run and the third input cannot
        // have started.
        EXPECT_LT (names.size(), 3) << "every file was finished before the signal";

        for (const auto& name : names)
        {
            SCOPED_TRACE (name);
            EXPECT_TRUE (name.matchesWildcard ("long?.wav", false));
            // Each file left behind is whole: all 60 × 48000 frames of its input.
            EXPECT_EQ (readInt24 (file ("out/" + name)).samples[0].size(), static_cast<size_t> (length));
        }

        // the files cut short and those never started are named
        EXPECT_TRUE (file ("report.txt").loadFileAsString().contains ("1 of 3 files not started (interrupted)"))
            << file ("report.txt").loadFileAsString();
        // long0.wav, the first input, is expected to be among the renders cut short.
        EXPECT_TRUE (file ("errors.txt").loadFileAsString().contains ("ondrel-render: interrupted while rendering " + path ("long0.wav")))
            << file ("errors.txt").loadFileAsString();
    }
}

TEST_F (RenderTest, BatchMakesAMissingOutputFolderWithItsParents)
{
    writeInt24 (file ("a.wav"), quietLoudPassages (2, 4800, 48000.0, 41), 48000.0);
    // The output folder and its missing parent are both created on demand.
    const auto run = runTool ({ path ("a.wav"), "--output-dir", path ("new/deeper"), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (readInt24 (file ("new/deeper/a.wav")).samples[0].size(), 4800u);
}

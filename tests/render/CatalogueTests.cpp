// Catalogue runs: manifests and album folders, shards, the summary of shard reports
// (in-process, against ondrel_render_core), and the command's --analyse,
// --skip-existing and manifest forms run as a user runs them.

#include "ChildProcess.h"
#include "CommandLine.h"
#include "render/report/Figures.h"
#include "render/report/SummaryCsv.h"
#include "render/report/SummaryText.h"
#include "Manifest.h"
#include "Shards.h"
#include "Summary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace ondrel::render;

namespace
{

/** A temporary folder, deleted with everything in it. */
struct Folder
{
    // The temporary file only supplies a unique hidden name; the constructor makes a folder at
    // that path and the destructor deletes it recursively.
    juce::TemporaryFile temp { "", juce::TemporaryFile::useHiddenFile };
    juce::File dir = temp.getFile();

    Folder() { dir.createDirectory(); }
    ~Folder() { dir.deleteRecursively(); }

    // Writes `text` (default "x") at a path under the folder, creating parent folders first; the
    // content is not audio unless a WAV is written over it later.
    juce::File file (const juce::String& path, const juce::String& text = "x") const
    {
        auto f = dir.getChildFile (path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }
};

/** A short stereo WAV of a tone with some noise, `seconds` long, different for each seed (seed 0, noise 0: silence). */
void writeWav (const juce::File& file, double seconds, int seed, double sampleRate = 44100.0, float noise = 0.05f)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    // The frame count is seconds × rate, truncated: 1.5 s at 44100 Hz gives 66150 frames.
    juce::AudioBuffer<float> audio (2, static_cast<int> (seconds * sampleRate));
    juce::Random random (seed);

    for (auto ch = 0; ch < 2; ++ch)
        for (auto n = 0; n < audio.getNumSamples(); ++n)
            audio.setSample (ch, n, 0.1f * static_cast<float> (seed) * std::sin (0.02f * static_cast<float> (n * (ch + 1))) + noise * (random.nextFloat() - 0.5f));

    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    // Once created, the writer owns the stream, so the unique_ptr lets go only after creation has
    // succeeded; on failure it still deletes the stream.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    // A failed ASSERT inside this void helper returns only from the helper; the calling test goes
    // on running.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

struct ToolRun
{
    int exitCode = -1;
    // Holds stdout only; stderr is either dropped or read separately through errorOf.
    juce::String output; // stdout only
};

/** Runs a command line through the shell from `cwd` (so that stdin can be a file); its stdout. */
ondrel::test::ChildRun runShell (const juce::File& cwd, const juce::String& commandLine)
{
    ondrel::test::ChildSetup shell;
    // The folder is single-quoted so that spaces survive. The command line goes to the shell
    // unquoted, so the callers' redirections such as "< list.txt" and "> rendered.json" take
    // effect.
    shell.arguments = { "/bin/sh", "-c", ("cd " + cwd.getFullPathName().quoted ('\'') + " && " + commandLine).toStdString() };
    shell.errors = ondrel::test::ChildStream::discarded();
    return ondrel::test::runChild (shell);
}

/** Runs ondrel-render through the shell from `cwd` (so that stdin can be a file); stderr is dropped. */
ToolRun runTool (const juce::File& cwd, const juce::String& arguments)
{
    // The tool's path is quoted, the arguments are not, and stderr is sent to /dev/null so the
    // output holds stdout alone.
    const auto run = runShell (cwd, juce::String (ONDREL_RENDER_PATH).quoted ('\'') + " " + arguments + " 2>/dev/null");
    return { ondrel::test::exitStatus (run), juce::String::fromUTF8 (run.out.data(), static_cast<int> (run.out.size())) };
}

/** The first line on stderr of the command (its error message). */
juce::String errorOf (const juce::File& cwd, const juce::String& arguments)
{
    // The order matters: "2>&1" first points stderr at the captured pipe, then ">/dev/null" drops
    // stdout. Reversing them would discard both.
    const auto run = runShell (cwd, juce::String (ONDREL_RENDER_PATH).quoted ('\'') + " " + arguments + " 2>&1 >/dev/null");
    // A child that never started would leave an empty string that looks like "no error", so that
    // case is flagged.
    EXPECT_NE (run.end, ondrel::test::ChildRun::End::notStarted);
    return juce::String::fromUTF8 (run.out.data(), static_cast<int> (run.out.size())).upToFirstOccurrenceOf ("\n", false, false);
}

std::vector<juce::String> shownNames (const Catalogue& c)
{
    std::vector<juce::String> names;

    for (const auto& t : c.tracks)
        names.push_back (t.shownAs);

    return names;
}

} // namespace

// A manifest's comment and blank lines are skipped and CRLF endings are accepted. A folder line
// expands in place to its audio files, while entries that do not exist are kept.
TEST (Manifest, LinesFilesAndAlbumFoldersInOrder)
{
    Folder f;
    f.file ("lib/one.wav");
    f.file ("lib/Album/02 b.flac");
    f.file ("lib/Album/01 a.wav");
    f.file ("lib/Album/10 c.MP3");
    f.file ("lib/Album/.hidden.wav");
    f.file ("lib/Album/cover.jpg");
    f.file ("lib/Album/sub/deep.wav");

    Catalogue c;
    // The text, the folder its lines are resolved against, and the name used in messages.
    const auto error = c.addManifest ("# comment\n\n  # indented comment\none.wav\r\nAlbum\nmissing.wav\n", f.dir.getChildFile ("lib"), "m.txt");

    ASSERT_EQ (error, "");
    // The album expands in name order (01, 02, 10) and leaves out .hidden.wav, cover.jpg and
    // sub/deep.wav. The CRLF line still reads as one.wav.
    EXPECT_EQ (shownNames (c), (std::vector<juce::String> { "one.wav", "Album/01 a.wav", "Album/02 b.flac", "Album/10 c.MP3", "missing.wav" }));
    EXPECT_EQ (c.tracks[0].file, f.dir.getChildFile ("lib/one.wav"));
    // -1 marks a track outside any album.
    EXPECT_EQ (c.tracks[0].album, -1);
    EXPECT_EQ (c.tracks[4].file, f.dir.getChildFile ("lib/missing.wav")); // fails when rendered, like any missing input
    ASSERT_EQ (c.albums.size(), 1u);
    // Album 0 starts at track index 1 and its three tracks are contiguous, which the loop below
    // checks track by track.
    EXPECT_EQ (c.albums[0].firstTrack, 1);
    EXPECT_EQ (c.albums[0].numTracks, 3);

    for (auto i = 1; i <= 3; ++i)
        EXPECT_EQ (c.tracks[static_cast<size_t> (i)].album, 0);
}

TEST (Manifest, BadAlbumsNamedWithTheirLine)
{
    Folder f;
    f.file ("empty/notes.txt");
    f.file ("A/x.wav");

    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "A\n\nempty\n", "m.txt:3: album empty holds no audio files" },
        { "A\nA\n", "m.txt:2: album A is given twice" },
    };

    for (const auto& [text, message] : cases)
    {
        Catalogue c;
        EXPECT_EQ (c.addManifest (text, f.dir, "m.txt"), message);
    }

    Catalogue c;
    // Called directly, addAlbum reports without the manifest's name and line prefix.
    EXPECT_EQ (c.addAlbum (f.dir.getChildFile ("nope"), "nope"), "album nope does not exist");
    EXPECT_EQ (c.addAlbum (f.dir.getChildFile ("A/x.wav"), "A/x.wav"), "album A/x.wav is not a folder");
}

TEST (Shards, ParseAcceptsOneBasedSlicesOnly)
{
    // Only plain integers with 1 <= I <= N <= 100000 are accepted. A leading space, a decimal, a
    // second slash, a sign or a count above 100000 are refused.
    const std::vector<std::tuple<const char*, bool, int, int>> cases {
        { "1/1", true, 1, 1 },
        { "3/8", true, 3, 8 },
        { "8/8", true, 8, 8 },
        { "100000/100000", true, 100000, 100000 },
        { "0/3", false, 0, 0 },
        { "4/3", false, 0, 0 },
        { "3", false, 0, 0 },
        { "1/0", false, 0, 0 },
        { "-1/3", false, 0, 0 },
        { "1/-3", false, 0, 0 },
        { "a/b", false, 0, 0 },
        { "", false, 0, 0 },
        { "1/100001", false, 0, 0 },
        { "1/3/4", false, 0, 0 },
        { " 1/3", false, 0, 0 },
        { "1.0/3", false, 0, 0 },
    };

    for (const auto& [text, ok, number, count] : cases)
    {
        Shard shard;
        const auto error = parseShard (text, shard);
        EXPECT_EQ (error.isEmpty(), ok) << text;

        if (ok)
        {
            EXPECT_EQ (shard.number, number) << text;
            EXPECT_EQ (shard.count, count) << text;
        }
        else
        {
            // Every refusal starts with the same usage text, whatever went wrong.
            EXPECT_TRUE (error.startsWith ("--shard takes I/N")) << text << ": " << error;
        }
    }
}

TEST (Shards, CoverEveryTrackOnceAndKeepAlbumsWhole)
{
    // catalogues as album sizes (0: a single track)
    const std::vector<std::vector<int>> shapes {
        { 0 },
        { 0, 0, 0, 0, 0, 0, 0 },
        { 12 },
        { 3, 0, 5, 0, 0, 2, 9, 1 },
        { 0, 20, 0 },
        { 1, 1, 1, 1 },
    };

    // Each shape is turned into a catalogue: a 0 adds one loose track, any other size adds an
    // album of that many contiguous tracks.
    for (const auto& shape : shapes)
    {
        Catalogue c;

        for (const auto size : shape)
        {
            if (size == 0)
            {
                c.addFile (juce::File ("/x"), "x");
                continue;
            }

            // The album's first track is the current track count, so the tracks pushed next are
            // exactly its tracks.
            CatalogueAlbum album { juce::File ("/a" + juce::String (c.albums.size())), "a", static_cast<int> (c.tracks.size()), size };

            for (auto i = 0; i < size; ++i)
                c.tracks.push_back ({ juce::File ("/t"), "t", static_cast<int> (c.albums.size()) });

            c.albums.push_back (album);
        }

        // Counts up to 40 exceed the track count of most shapes, so some shards must come out
        // empty without losing a track.
        for (const auto count : { 1, 2, 3, 5, 40 })
        {
            std::vector<int> shardOfTrack (c.tracks.size(), 0);

            for (auto number = 1; number <= count; ++number)
            {
                const auto tracks = tracksOfShard (c, { number, count });
                EXPECT_TRUE (std::is_sorted (tracks.begin(), tracks.end()));
                // A second call must give the same list, so separate processes given the same
                // shard agree.
                EXPECT_EQ (tracks, tracksOfShard (c, { number, count })); // the same on every call

                for (auto t : tracks)
                {
                    // 0 marks "no shard yet", which works because shard numbers start at 1.
                    EXPECT_EQ (shardOfTrack[static_cast<size_t> (t)], 0) << "track " << t << " in two shards";
                    shardOfTrack[static_cast<size_t> (t)] = number;
                }
            }

            for (size_t t = 0; t < c.tracks.size(); ++t)
            {
                EXPECT_NE (shardOfTrack[t], 0) << "track " << t << " of " << count << " shards in none";

                // Each album track must share its shard with the album's first track, so no album
                // is split across shards.
                if (const auto album = c.tracks[t].album; album >= 0)
                {
                    const auto first = static_cast<size_t> (c.albums[static_cast<size_t> (album)].firstTrack);
                    EXPECT_EQ (shardOfTrack[t], shardOfTrack[first]) << "album split";
                }
            }
        }
    }
}

namespace
{
/** A minimal shard report as ondrel-render --json writes it. */
juce::String report (int shard, int shards, int runTracks, const juce::String& tracks, const juce::String& failed = {},
                     const juce::String& skipped = {})
{
    // "tracks" under "run" is the whole run's track count, which every report of the run must
    // agree on.
    return "{ \"run\": { \"tracks\": " + juce::String (runTracks) + ", \"shard\": " + juce::String (shard)
         + ", \"shards\": " + juce::String (shards) + ", \"analyseOnly\": false }, \"tracks\": [" + tracks + "], \"failed\": ["
         + failed + "], \"skipped\": [" + skipped + "], \"albums\": [] }";
}

juce::String track (int index, const juce::String& input, double lufs)
{
    // The output true peak is null here, so the CSV below can show how a missing figure is
    // written.
    return "{ \"index\": " + juce::String (index) + ", \"album\": null, \"input\": \"" + input
         + "\", \"output\": \"out/" + input + "\", \"durationSeconds\": 2.0, \"warning\": null, \"loudness\": { \"input\": "
                                              "{ \"integratedLufs\": "
         + juce::String (lufs) + ", \"loudnessRangeLu\": 1, \"samplePeakDbfs\": -3, \"truePeakDbtp\": -2.5 }, "
                                 "\"output\": { \"integratedLufs\": -9, \"loudnessRangeLu\": 1, \"samplePeakDbfs\": -0.3, \"truePeakDbtp\": null } } }";
}
} // namespace

TEST (Summary, MergesShardsInRunOrderWhateverOrderTheyCome)
{
    CatalogueSummary summary;
    // Shard 3 arrives before shard 1, and shard 1 lists index 1 before index 0; the summary still
    // orders by index.
    ASSERT_EQ (summary.addReport (report (3, 3, 5, track (4, "e.wav", -20)), "s3.json").getErrorMessage(), "");
    ASSERT_EQ (summary.addReport (report (1, 3, 5, track (1, "b.wav", -21) + "," + track (0, "a.wav", -22)), "s1.json").getErrorMessage(), "");
    // After two of three reports, indexes 2 and 3 are missing and the exit status is 1.
    EXPECT_TRUE (summary.missingTracks().startsWith ("2 of 5 tracks are in none of the reports (the first: index 2)"));
    EXPECT_EQ (exitStatus (summary), 1);

    // A failure whose message holds a comma and quotes, and a skip whose input starts with "=",
    // both test CSV escaping below.
    ASSERT_EQ (summary.addReport (report (2, 3, 5, {}, R"({ "index": 3, "album": null, "input": "d.wav", "error": "cannot open d.wav, or \"worse\"" })",
                                          R"({ "index": 2, "album": null, "input": "=c.wav", "output": "out/c.wav" })"),
                                  "s2.json")
                   .getErrorMessage(),
               "");
    EXPECT_EQ (summary.missingTracks(), "");

    std::vector<juce::String> inputs;

    // Yields the tracks in index order, as the expected list shows.
    for (const auto& [index, t] : summary.getTracks())
        inputs.push_back (t.input + " " + toString (t.status));

    EXPECT_EQ (inputs, (std::vector<juce::String> { "a.wav rendered", "b.wav rendered", "=c.wav skipped", "d.wav failed", "e.wav rendered" }));
    EXPECT_EQ (exitStatus (summary), 1);

    const auto csv = juce::StringArray::fromLines (formatSummaryCsv (summary));
    // The null output true peak becomes an empty cell.
    EXPECT_EQ (csv[1], "track,0,,a.wav,out/a.wav,rendered,2.00,-22.00,1.00,-3.00,-2.50,-9.00,1.00,-0.30,,1,,,") << "silence (-inf) is an empty cell";
    // A leading apostrophe keeps a cell that starts with "=" from being read as a formula.
    EXPECT_EQ (csv[3], "track,2,,'=c.wav,out/c.wav,skipped,,,,,,,,,,1,,,") << "a formula-like name is quoted as text";
    // A field with a comma is quoted, and its inner quotes are doubled.
    EXPECT_EQ (csv[4], R"(track,3,,d.wav,,failed,,,,,,,,,,1,,,"cannot open d.wav, or ""worse""")");
    // The duration total is 6.00: three rendered tracks of 2.0 s each. Skipped and failed tracks
    // carry no duration.
    EXPECT_EQ (csv[6], R"(total,,,,,,6.00,,,,,,,,,5,,,"3 done, 1 skipped, 1 failed")");
    EXPECT_TRUE (formatSummaryText (summary).contains ("3 rendered, 1 skipped, 1 failed"));
}

TEST (Summary, AnAlbumSkippedWholeInAnEarlierReportIsCountedUnderItsName)
{
    // reports written before album names were kept for skipped albums: the album entry has "name": ""
    const juce::String skipped = R"({ "index": 0, "album": "A", "input": "A/1.wav", "output": "out/A/1.wav" },
                                    { "index": 1, "album": "A", "input": "A/2.wav", "output": "out/A/2.wav" })";
    // Replaces the empty albums array with one album entry whose name is empty and all of whose
    // figures are null.
    const auto nameless = report (1, 1, 2, {}, {}, skipped)
                              .replace (R"("albums": [])", R"("albums": [ { "name": "", "skipped": 2, "failed": 0, "tracks": 0,
                                        "input": { "integratedLufs": null, "loudnessRangeLu": 0, "samplePeakDbfs": null, "truePeakDbtp": null, "spreadLu": 0 },
                                        "output": { "integratedLufs": null, "loudnessRangeLu": 0, "samplePeakDbfs": null, "truePeakDbtp": null, "spreadLu": 0 } } ])");
    CatalogueSummary summary;
    ASSERT_EQ (summary.addReport (nameless, "old.json").getErrorMessage(), "");

    const auto text = formatSummaryText (summary);
    // With no figures, dashes stand in each column and the album is named "A", taken from its
    // tracks.
    EXPECT_TRUE (text.contains ("\n           -            -          -           -       0  A, 2 skipped\n")) << text;
    EXPECT_FALSE (text.contains ("-inf")) << text;
    EXPECT_TRUE (formatSummaryCsv (summary).contains ("\nalbum,0,A,,,skipped,,,,,,,,,,0,,,2 skipped tracks not in the figures\n"));
    // Skipped tracks are not failures, so the status is 0.
    EXPECT_EQ (exitStatus (summary), 0);
}

TEST (Summary, RefusesReportsThatDoNotFit)
{
    const std::vector<std::tuple<juce::String, juce::String, juce::String>> cases {
        { report (1, 2, 4, track (0, "a.wav", -20)), report (2, 2, 4, track (0, "a.wav", -20)), "track 0 (a.wav) is in both one.json and two.json" },
        { report (1, 2, 4, track (0, "a.wav", -20)), report (1, 3, 4, {}), "two.json comes from another run (4 tracks in 3 shards, not 4 in 2)" },
        { report (1, 2, 4, {}), "{ \"input\": \"single.wav\" }", "two.json is not the --json report of an ondrel-render batch" },
        { report (1, 2, 4, {}), "not json at all", "two.json is not the --json report of an ondrel-render batch" },
        { report (1, 2, 4, {}), report (2, 2, 4, track (7, "a.wav", -20)), "two.json: track index 7 is outside the run" },
    };

    for (const auto& [first, second, message] : cases)
    {
        // In every case the first report is accepted; only the second is refused, with its
        // message.
        CatalogueSummary summary;
        ASSERT_EQ (summary.addReport (first, "one.json").getErrorMessage(), "");
        EXPECT_EQ (summary.addReport (second, "two.json").getErrorMessage(), message);
    }
}

TEST (CatalogueCommandLine, BadValuesAndCombinationsGetOneLine)
{
    const std::vector<std::pair<juce::StringArray, juce::String>> cases {
        { { "--shard", "0/3", "a.wav", "--output-dir", "out" }, "--shard takes I/N, shard I of N counted from 1 (1 <= I <= N <= 100000), e.g. 2/8" },
        { { "--shard", "2/3", "a.wav", "b.wav" }, "--shard goes with --output-dir DIR (see --help)" },
        { { "--skip-existing", "a.wav", "b.wav" }, "--skip-existing goes with --output-dir DIR (see --help)" },
        { { "--skip-existing", "--force", "a.wav", "--output-dir", "out" }, "--skip-existing and --force do not go together" },
        { { "--files-from", "", "--output-dir", "out" }, "--files-from takes one manifest file (- for standard input)" },
        { { "--files-from", "m.txt" }, "--files-from goes with --output-dir DIR or --analyse (see --help)" },
        { { "--album", "A", "x.wav", "y.wav" }, "--album goes with --output-dir DIR or --analyse (see --help)" },
        { { "--album", "", "--analyse" }, "--album takes a folder of audio files" },
        { { "--analyse", "a.wav", "--output-dir", "out" }, "--analyse writes nothing and does not go with --output-dir (see --help)" },
        { { "--analyse", "--plot", "p.png", "a.wav" }, "--plot draws one render and does not go with --analyse (see --help)" },
        { { "--analyse" }, "--analyse needs at least one input file (see --help)" },
        { { "--summarise" }, "--summarise needs at least one JSON report (see --help)" },
        { { "--summarise", "r.json", "--output-dir", "out" }, "--summarise merges reports and does not go with --output-dir (see --help)" },
        { { "--summarise", "r.json", "--csv", "table.txt" }, "--csv takes a file name ending in .csv" },
        { { "--summarise", "r.json", "--html", "page.txt" }, "--html takes a file name ending in .html" },
        { { "--summarise", "r.json", "--html", "page.html", "--json" }, "--summarise merges reports and does not go with --json (see --help)" },
        { { "--csv", "t.csv", "a.wav", "b.wav" }, "--csv goes with --summarise (see --help)" },
    };

    for (const auto& [args, message] : cases)
    {
        CommandLine cl;
        // parse returns the error text, or an empty string on success.
        EXPECT_EQ (cl.parse (args), message) << args.joinIntoString (" ");
    }

    CommandLine cl;
    // --album may repeat and collects in order; --shard and --skip-existing combine with a
    // manifest read from stdin.
    ASSERT_EQ (cl.parse ({ "--files-from", "-", "--album", "A", "--album", "B", "--shard", "2/3", "--skip-existing", "--output-dir", "out" }), "");
    EXPECT_EQ (cl.filesFrom, "-");
    EXPECT_EQ (cl.albums, juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (cl.shard.number, 2);
    EXPECT_EQ (cl.shard.count, 3);
    EXPECT_TRUE (cl.skipExisting && cl.isBatch());
}

TEST (CatalogueCommand, AnalyseMeasuresLikeARenderAndWritesNothing)
{
    Folder f;
    writeWav (f.dir.getChildFile ("lib/A/01.wav"), 1.0, 1);
    writeWav (f.dir.getChildFile ("lib/A/02.wav"), 1.5, 3);
    writeWav (f.dir.getChildFile ("lib/loose.wav"), 1.0, 5);
    f.dir.getChildFile ("out").createDirectory();

    // Paths are relative, since the tool runs from the temporary folder.
    const auto rendered = runTool (f.dir, "--album lib/A lib/loose.wav --output-dir out --json");
    ASSERT_EQ (rendered.exitCode, 0);
    // Counted after the render, so the analysis must add no file at all, not even a temporary one.
    const auto filesBefore = f.dir.findChildFiles (juce::File::findFiles, true).size();
    const auto analysed = runTool (f.dir, "--analyse --album lib/A lib/loose.wav --json");
    ASSERT_EQ (analysed.exitCode, 0) << analysed.output;
    EXPECT_EQ (f.dir.findChildFiles (juce::File::findFiles, true).size(), filesBefore);

    const auto r = juce::JSON::parse (rendered.output), a = juce::JSON::parse (analysed.output);
    ASSERT_EQ (a["tracks"].size(), 3);
    EXPECT_TRUE (static_cast<bool> (a["run"]["analyseOnly"]));

    for (auto i = 0; i < 3; ++i)
    {
        EXPECT_EQ (a["tracks"][i]["input"].toString(), r["tracks"][i]["input"].toString());
        // The analysis's input measurements must match the render's exactly, as serialised JSON.
        EXPECT_EQ (juce::JSON::toString (a["tracks"][i]["loudness"]["input"]), juce::JSON::toString (r["tracks"][i]["loudness"]["input"]));
        // An analysis has no output path and no output loudness.
        EXPECT_TRUE (a["tracks"][i]["output"].isVoid() && a["tracks"][i]["loudness"]["output"].isVoid());
    }

    EXPECT_EQ (a["tracks"][0]["input"].toString(), "lib/loose.wav"); // IN... before --album
    EXPECT_EQ (a["tracks"][1]["album"].toString(), "lib/A");
    EXPECT_EQ (juce::JSON::toString (a["albums"][0]["input"]), juce::JSON::toString (r["albums"][0]["input"]));
    EXPECT_EQ (static_cast<int> (a["albums"][0]["tracks"]), 2);
    EXPECT_EQ (static_cast<int> (a["album"]["tracks"]), 1);
}

TEST (CatalogueCommand, ManifestFromStdinRendersAlbumsIntoFoldersAndResumes)
{
    Folder f;
    writeWav (f.dir.getChildFile ("lib/First/a.wav"), 0.5, 1);
    writeWav (f.dir.getChildFile ("lib/First/b.wav"), 0.5, 2);
    writeWav (f.dir.getChildFile ("lib/Second/a.wav"), 0.5, 3);
    f.file ("lib/broken.wav", "not audio");
    f.dir.getChildFile ("out").createDirectory();
    f.file ("list.txt", "# relative to the current folder when read from stdin\nlib/First\nlib/broken.wav\nlib/Second\n");

    // "-" reads the manifest from stdin, so its lines resolve against the current folder.
    const auto first = runTool (f.dir, "--files-from - --output-dir out --json < list.txt");
    // Exit 1 because broken.wav fails. It is index 2, since First's two tracks are 0 and 1.
    EXPECT_EQ (first.exitCode, 1) << first.output;
    const auto report = juce::JSON::parse (first.output);
    ASSERT_EQ (report["tracks"].size(), 3);
    EXPECT_EQ (report["failed"][0]["input"].toString(), "lib/broken.wav");
    EXPECT_EQ (static_cast<int> (report["failed"][0]["index"]), 2);

    for (const auto* path : { "out/First/a.wav", "out/First/b.wav", "out/Second/a.wav" })
        EXPECT_TRUE (f.dir.getChildFile (path).existsAsFile()) << path;

    // an interrupted run: one output gone; the re-run renders that one only
    const auto kept = f.dir.getChildFile ("out/First/a.wav");
    // The modification time proves later that the resumed run did not rewrite this file.
    const auto keptTime = kept.getLastModificationTime();
    ASSERT_TRUE (f.dir.getChildFile ("out/First/b.wav").deleteFile());

    // Read from a file this time; list.txt sits in the current folder, so its lines resolve the
    // same way as before.
    const auto again = runTool (f.dir, "--files-from list.txt --output-dir out --json --skip-existing");
    const auto resumed = juce::JSON::parse (again.output);
    ASSERT_EQ (resumed["tracks"].size(), 1) << again.output;
    EXPECT_EQ (resumed["tracks"][0]["output"].toString(), "out/First/b.wav");
    EXPECT_EQ (resumed["skipped"].size(), 2);
    // The album's entry counts its one skipped track.
    EXPECT_EQ (static_cast<int> (resumed["albums"][0]["skipped"]), 1);
    EXPECT_EQ (kept.getLastModificationTime(), keptTime);

    const auto text = runTool (f.dir, "--files-from list.txt --output-dir out --skip-existing");
    EXPECT_TRUE (text.output.contains ("lib/First/a.wav -> out/First/a.wav skipped: the output exists")) << text.output;
}

TEST (CatalogueCommand, RunWideMistakesStopEveryShard)
{
    Folder f;
    writeWav (f.dir.getChildFile ("x/Disc/a.wav"), 0.2, 1);
    writeWav (f.dir.getChildFile ("y/Disc/a.wav"), 0.2, 1);
    f.dir.getChildFile ("out").createDirectory();
    f.file ("clash.txt", "x/Disc\ny/Disc\n");
    f.file ("empty.txt", "# nothing\n\n");

    // Both albums are named Disc and would map to out/Disc. The run is refused before any
    // rendering, even for shard 2/2, which would not hold both.
    EXPECT_EQ (errorOf (f.dir, "--files-from clash.txt --output-dir out --shard 2/2"),
               "ondrel-render: x/Disc/a.wav and y/Disc/a.wav would both be written to out/Disc/a.wav");
    EXPECT_EQ (errorOf (f.dir, "--files-from empty.txt --output-dir out"), "ondrel-render: the manifest lists no inputs");
    // The length is given as 14 so the embedded NUL byte is written too.
    ASSERT_TRUE (f.dir.getChildFile ("nul.txt").replaceWithData ("x/Disc\0y/Disc\n", 14));
    EXPECT_EQ (errorOf (f.dir, "--files-from nul.txt --output-dir out"), "ondrel-render: manifest nul.txt is not a text file");
    EXPECT_EQ (errorOf (f.dir, "--files-from none.txt --output-dir out"), "ondrel-render: manifest none.txt does not exist");
    EXPECT_EQ (errorOf (f.dir, "--summarise none.json"), "ondrel-render: report none.json does not exist");
    // None of the refused runs created an output folder.
    EXPECT_FALSE (f.dir.getChildFile ("out/Disc").exists());

    // an album whose every track fails leaves no empty folder behind
    f.file ("bad/Broken/a.wav", "not audio");
    // Exit 1 because the album's only track fails.
    EXPECT_EQ (runTool (f.dir, "--album bad/Broken --output-dir out --quiet").exitCode, 1);
    EXPECT_FALSE (f.dir.getChildFile ("out/Broken").exists());
}

namespace
{
/** The file cut to `keep` bytes, as a broken download leaves it. */
void truncate (const juce::File& file, size_t keep)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    // Rewrites the file with only its first `keep` bytes.
    ASSERT_TRUE (file.replaceWithData (data.getData(), keep));
}

/** The line of the text that contains `part`, or an empty string. */
juce::String lineWith (const juce::String& text, const juce::String& part)
{
    // Returns the first matching line only.
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.contains (part))
            return line;

    return {};
}
} // namespace

TEST (CatalogueCommand, SummaryOfSkippedDamagedAndAnalysedTracks)
{
    Folder f;
    writeWav (f.dir.getChildFile ("lib/Album/01.wav"), 1.0, 1);
    writeWav (f.dir.getChildFile ("lib/Album/02.wav"), 1.5, 2);
    writeWav (f.dir.getChildFile ("lib/silent.wav"), 1.0, 0, 44100.0, 0.0f);
    writeWav (f.dir.getChildFile ("lib/cut.wav"), 1.0, 3);
    // A one-second 24-bit stereo WAV holds 264600 data bytes; keeping 100000 leaves a header that
    // claims more frames than remain.
    truncate (f.dir.getChildFile ("lib/cut.wav"), 100000);
    f.file ("lib/m.txt", "Album\nsilent.wav\ncut.wav\n");

    // a render, the same run again with every output there, and an analysis
    ASSERT_EQ (runTool (f.dir, "--files-from lib/m.txt --output-dir out --json > rendered.json").exitCode, 3);
    ASSERT_EQ (runTool (f.dir, "--files-from lib/m.txt --output-dir out --skip-existing --json > skipped.json").exitCode, 0);
    ASSERT_EQ (runTool (f.dir, "--analyse --files-from lib/m.txt --json > analysed.json").exitCode, 3);

    const auto skipped = juce::JSON::parse (f.dir.getChildFile ("skipped.json"));
    EXPECT_EQ (skipped["albums"][0]["name"].toString(), "Album");
    EXPECT_EQ (static_cast<int> (skipped["albums"][0]["skipped"]), 2);
    // Formatted as the summary prints it, so the text check at the end can find it.
    const auto analysedTruePeak = formatDecibels (static_cast<double> (juce::JSON::parse (f.dir.getChildFile ("analysed.json"))["albums"][0]["input"]["truePeakDbtp"]));
    const auto damage = "cut.wav: damaged file: header claims 44100 frames, ";

    struct Case
    {
        const char* report;
        int exitCode;
        // Each entry is the start of a line that must appear, matched against the first line that
        // contains it.
        std::vector<juce::String> textLines, csvLines; // the start of lines that must be there
        std::vector<juce::String> neverInText;
        juce::String firstError; // the exit status's reason on stderr
    };
    // Each report gives its own exit status, expected lines, text that must never appear and first
    // stderr line.
    const Case cases[] {
        { "skipped.json", 0, { "ondrel-render: summary of 1 report, 4 tracks in 1 shard: 4 skipped", "           -            -          -           -       0  Album, 2 skipped" }, { "album,0,Album,,,skipped,,,,,,,,,,0,,,2 skipped tracks not in the figures" }, { "-inf", "damaged" }, "" },
        { "rendered.json", 3, { "ondrel-render: summary of 1 report, 4 tracks in 1 shard: 3 rendered, 1 damaged", "     3  damaged ", "  damaged: rendered as far as they decode", juce::String ("     3  ") + damage }, { "track,2,,silent.wav,out/silent.wav,rendered,1.00,,0.00,,,", juce::String ("track,3,,cut.wav,out/cut.wav,damaged,") }, { "skipped" }, juce::String ("ondrel-render: warning: ") + damage },
        { "analysed.json", 3, { "     #  status    input LUFS  input LRA  input dBTP  input", "  album figures (analysed tracks only)", "  input LUFS  input LRA  input dBTP    spread  tracks  album", "  damaged: measured as far as they decode" }, { "track,2,,silent.wav,,analysed,1.00,,0.00,,,,,,,1,,,", "album,0,Album,,,analysed,," }, { "output", " - " }, juce::String ("ondrel-render: warning: ") + damage },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.report);
        // The CSV name is the report name with .json replaced by .csv.
        const auto csvName = juce::String (c.report).replace (".json", ".csv");
        const auto run = runTool (f.dir, juce::String ("--summarise ") + c.report + " --csv " + csvName);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        const auto csv = f.dir.getChildFile (csvName).loadFileAsString();

        for (const auto& line : c.textLines)
            EXPECT_TRUE (lineWith (run.output, line).startsWith (line)) << line << "\n"
                                                                        << run.output;

        for (const auto& line : c.csvLines)
            EXPECT_TRUE (lineWith (csv, line).startsWith (line)) << line << "\n"
                                                                 << csv;

        for (const auto& text : c.neverInText)
            EXPECT_FALSE (run.output.contains (text)) << text << "\n"
                                                      << run.output;

        // Silence has no loudness, which must become an empty cell and never an infinity.
        EXPECT_FALSE (csv.contains ("inf")) << "silence is an empty cell:\n"
                                            << csv;
        // Run a second time, to read stderr alone; an empty firstError means no stderr at all.
        const auto error = errorOf (f.dir, juce::String ("--summarise ") + c.report);
        EXPECT_TRUE (c.firstError.isEmpty() ? error.isEmpty() : error.startsWith (c.firstError)) << error;
    }

    // the album's input true peak is in the summary of an analysis
    const auto analysed = runTool (f.dir, "--summarise analysed.json");
    // The album's line (two tracks, "2  Album") must carry the album's input true peak.
    EXPECT_TRUE (lineWith (analysed.output, "2  Album").contains (" " + analysedTruePeak + " ")) << analysed.output;
}

TEST (CatalogueCommand, MessagesNameFilesAsTypedAndRefusalsLeaveNothing)
{
    Folder f;
    writeWav (f.dir.getChildFile ("lists/A/a.wav"), 0.2, 1);
    writeWav (f.dir.getChildFile ("lists/B/a.wav"), 0.2, 2);
    writeWav (f.dir.getChildFile ("other/A/a.wav"), 0.2, 3);
    f.file ("lists/missing.txt", "A\nmissing.wav\n");
    f.file ("lists/clash.txt", "A\n../other/A\n");
    f.file ("lists/ab.txt", "A\nB\n");

    // a manifest's line: in messages as the user would type it, in the report as written
    const auto report = juce::JSON::parse (runTool (f.dir, "--files-from lists/missing.txt --output-dir out --json").output);
    EXPECT_EQ (report["failed"][0]["input"].toString(), "missing.wav");
    // The message names the file as the user would type it from the current folder, while the
    // report keeps the manifest's own line.
    EXPECT_EQ (report["failed"][0]["error"].toString(), "cannot open lists/missing.wav: no such file");
    EXPECT_EQ (errorOf (f.dir, "--analyse --files-from lists/missing.txt --quiet"), "ondrel-render: cannot open lists/missing.wav: no such file");

    // a run refused makes no folder
    EXPECT_EQ (errorOf (f.dir, "--files-from lists/clash.txt --output-dir new/out"),
               "ondrel-render: lists/A/a.wav and lists/../other/A/a.wav would both be written to new/out/A/a.wav");
    EXPECT_FALSE (f.dir.getChildFile ("new").exists());

    // a folder that cannot be made: the system's reason; the album folder made before it is removed
    f.file ("out2/B", "a file where an album's folder would go");
    // A plain file named B blocks album B's folder, and the message carries the system's reason.
    EXPECT_EQ (errorOf (f.dir, "--files-from lists/ab.txt --output-dir out2"), "ondrel-render: cannot create folder out2/B: file exists");
    // Only that blocking file remains; album A's folder, made first, is removed.
    EXPECT_EQ (f.dir.getChildFile ("out2").findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1);
}

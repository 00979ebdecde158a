// The JSON report as the command writes it, read back with the report's own reader:
// every shape of report written again to the same bytes, the format's versions, and
// the field descriptions of docs/report-format.md.

#include "RenderTestSupport.h"

#include "render/report/ReportFormat.h"

#include <set>

using namespace ondrel::test;
namespace json = ondrel::render::json;

namespace
{
/** Reads the report and writes it again: the text written, or why it could not be read. */
juce::String readAndWrite (const juce::String& report)
{
    if (juce::JSON::parse (report)["run"].isObject())
    {
        const auto batch = json::readBatch (report);
        return batch.document.has_value() ? json::write (*batch.document) : batch.error.describe ("report");
    }

    const auto track = json::readTrack (report);
    return track.document.has_value() ? json::write (*track.document) : track.error.describe ("report");
}

/** The names of every field in the JSON value, at any depth. */
void collectFields (const juce::var& value, std::set<juce::String>& names)
{
    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            names.insert (property.name.toString());
            collectFields (property.value, names);
        }
    }

    if (auto* array = value.getArray())
        for (const auto& item : *array)
            collectFields (item, names);
}

/** The file cut to `keep` bytes, as a broken download leaves it. */
void truncate (const juce::File& file, size_t keep)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    ASSERT_TRUE (file.replaceWithData (data.getData(), keep));
}
} // namespace

/** A catalogue of every kind of track: an album, a loud and a silent track, a damaged, a broken and a too short one. */
class JsonReportTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ASSERT_TRUE (file ("Album").createDirectory());
        writeInt24 (file ("Album/01.wav"), quietLoudPassages (2, 44100, 44100.0, 1), 44100.0);
        writeInt24 (file ("Album/02.wav"), scaled (quietLoudPassages (2, 30000, 44100.0, 2), 0.1), 44100.0);
        writeInt24 (file ("loud.wav"), quietLoudPassages (1, 40000, 48000.0, 3), 48000.0);
        writeInt24 (file ("silent.wav"), IntChannels (2, std::vector<int> (30000)), 44100.0);
        writeInt24 (file ("short.wav"), quietLoudPassages (2, 8000, 44100.0, 4), 44100.0);
        writeInt24 (file ("cut.wav"), quietLoudPassages (2, 30000, 44100.0, 5), 44100.0);
        truncate (file ("cut.wav"), 100000);
        ASSERT_TRUE (file ("broken.wav").replaceWithText ("this is not audio\n"));
    }

    /** The JSON the command prints with these arguments. */
    juce::String reportOf (juce::StringArray args)
    {
        args.add ("--json");
        return runTool (args, true).output;
    }

    /** A batch of every track into out/, the album last. */
    juce::StringArray batch (const juce::String& extra = {})
    {
        juce::StringArray args { path ("loud.wav"), path ("silent.wav"), path ("broken.wav"), path ("cut.wav"), path ("short.wav"),
                                 "--album", path ("Album"), "--output-dir", path ("out") };
        args.addIfNotAlreadyThere (extra);
        args.removeEmptyStrings();
        return args;
    }
};

TEST_F (JsonReportTest, EveryShapeOfReportReadsBackToTheSameBytes)
{
    const auto rendered = reportOf (batch());
    ASSERT_TRUE (file ("out/Album/02.wav").deleteFile());
    const auto resumed = reportOf (batch ("--skip-existing"));

    struct Case
    {
        const char* name;
        juce::String report;
    };
    const Case cases[] {
        { "a render with a plot", reportOf ({ path ("loud.wav"), path ("a.wav"), "--plot", path ("a.png") }) },
        { "power off", reportOf ({ path ("loud.wav"), path ("b.flac"), "--power", "off", "--block", "100" }) },
        { "a clip too short to measure", reportOf ({ path ("short.wav"), path ("c.wav") }) },
        { "silence", reportOf ({ path ("silent.wav"), path ("d.wav") }) },
        { "a damaged input", reportOf ({ path ("cut.wav"), path ("e.wav") }) },
        { "a batch with an album and a failure", rendered },
        { "the batch resumed, with skipped tracks", resumed },
        { "an analysis", reportOf ({ "--analyse", path ("loud.wav"), path ("silent.wav"), path ("broken.wav"), "--album", path ("Album") }) },
        { "an empty shard", reportOf ({ path ("loud.wav"), "--output-dir", path ("out2"), "--shard", "2/2" }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.report.startsWith ("{\n  \"format\": \"ondrel-render report\",\n  \"version\": 1,\n")) << c.report;
        EXPECT_EQ (readAndWrite (c.report), c.report);
    }

    // the batches hold what the cases are named for
    const auto first = json::readBatch (rendered), again = json::readBatch (resumed);
    ASSERT_TRUE (first.document.has_value() && again.document.has_value());
    EXPECT_EQ (first.document->tracks.size(), 6u);
    EXPECT_EQ (first.document->failed.size(), 1u);
    EXPECT_EQ (again.document->skipped.size(), 5u);
    ASSERT_EQ (again.document->albums.size(), 1u);
    EXPECT_EQ (again.document->albums[0].skipped, 1);
    EXPECT_TRUE (first.document->tracks[2].warning.contains ("damaged")) << first.document->tracks[2].input;
    EXPECT_TRUE (first.document->tracks[3].loudnessNote.contains ("too short")) << first.document->tracks[3].input;
    EXPECT_TRUE (json::readBatch (cases[8].report).document->tracks.empty()) << cases[8].report;
}

TEST_F (JsonReportTest, EarlierReportsAreVersionOneAndLaterOnesAreRefused)
{
    const auto report = reportOf (batch());
    ASSERT_TRUE (file ("current.json").replaceWithText (report));
    const auto header = "  \"format\": \"ondrel-render report\",\n  \"version\": 1,\n";

    // as releases before the version wrote it: read as version 1, written with it
    const auto earlier = report.replace (header, "");
    ASSERT_NE (earlier, report);
    EXPECT_EQ (readAndWrite (earlier), report);

    const auto version = "\"version\": 1", format = "\"format\": \"ondrel-render report\"";
    const auto notABatch = "report is not the --json report of an ondrel-render batch";
    const std::vector<std::tuple<juce::String, juce::String, juce::String>> cases {
        { version, "\"version\": 2", "report is a version 2 report, from a newer ondrel-render (this one reads version 1)" },
        { version, "\"version\": 0", notABatch },
        { version, "\"version\": \"1\"", notABatch },
        { version, "\"version\": 1.5", notABatch },
        { format, "\"format\": \"another report\"", notABatch },
    };

    for (const auto& [from, to, message] : cases)
    {
        SCOPED_TRACE (to);
        const auto changed = report.replace (from, to);
        ASSERT_NE (changed, report);
        EXPECT_EQ (readAndWrite (changed), message);
    }

    // the summary refuses a newer report with that one line, and reads an earlier one
    ASSERT_TRUE (file ("newer.json").replaceWithText (report.replace ("\"version\": 1", "\"version\": 2")));
    const auto newer = runTool ({ "--summarise", path ("newer.json") });
    EXPECT_EQ (newer.exitCode, 1);
    EXPECT_EQ (newer.output, "ondrel-render: " + path ("newer.json") + " is a version 2 report, from a newer ondrel-render (this one reads version 1)\n");

    ASSERT_TRUE (file ("earlier.json").replaceWithText (earlier));
    const auto fromEarlier = runTool ({ "--summarise", path ("earlier.json") }, true);
    EXPECT_EQ (fromEarlier.output, runTool ({ "--summarise", path ("current.json") }, true).output);
    EXPECT_TRUE (fromEarlier.output.contains ("7 tracks in 1 shard")) << fromEarlier.output;
}

TEST_F (JsonReportTest, DocsDescribeEveryField)
{
    std::set<juce::String> fields;

    for (const auto& report : { reportOf ({ path ("loud.wav"), path ("a.wav"), "--plot", path ("a.png") }),
                                reportOf (batch()), reportOf (batch ("--skip-existing")),
                                reportOf ({ "--analyse", path ("loud.wav"), "--album", path ("Album") }) })
        collectFields (juce::JSON::parse (report), fields);

    const auto docs = juce::File (ONDREL_SOURCE_DIR "/docs/report-format.md").loadFileAsString();
    EXPECT_GE (fields.size(), 40u);

    for (const auto& field : fields)
        EXPECT_TRUE (docs.contains ("`" + field + "`")) << field << " is not described in docs/report-format.md";
}

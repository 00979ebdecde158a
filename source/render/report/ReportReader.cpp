/*
 * Turns the text of a --json report back into the plain data of ReportFormat.h, either a Track for
 * a single render or a Batch. readTrack and readBatch first run parse, which checks for a JSON
 * object of this format whose version is no newer than formatVersion. They then check the
 * top-level shape of the kind asked for, and readBatch also rejects any list entry without an
 * integer index before building anything. The field readers turn null and absent values into what
 * the writer prints as null again: -inf for a silent level, NaN for a missing figure, an empty
 * string or an empty optional.
 */
#include "render/report/ReportFormat.h"
#include "render/report/ReportKeys.h"

namespace ondrel::render::json
{

namespace
{
    using Kind = ReadError::Kind;

    // Only newerVersion uses version, and only withoutIndex uses entry; other kinds leave them at
    // their defaults.
    ReadError because (Kind kind, int version = 0, const juce::String& entry = {})
    {
        return { kind, version, entry };
    }

    // Any JSON number, whole or not, as a double. Null, an absent field, a string or a boolean
    // gives NaN, which the writer prints as null.
    double number (const juce::var& value)
    {
        return value.isDouble() || value.isInt() || value.isInt64() ? static_cast<double> (value)
                                                                    : std::numeric_limits<double>::quiet_NaN();
    }

    /** A loudness or a peak: null is silence. */
    double level (const juce::var& value)
    {
        const auto n = number (value);
        // An absent field counts as null too, so both become -inf, and -inf is written back as
        // null.
        return std::isnan (n) ? -HUGE_VAL : n;
    }

    // Only a value JUCE parsed as an integer counts. A number held as a double does not, so such
    // an index or version is treated as missing.
    bool isInteger (const juce::var& value)
    {
        return value.isInt() || value.isInt64();
    }

    std::optional<int> optionalInteger (const juce::var& value)
    {
        // Null, absent or any non-integer value gives none, which the writer prints as null.
        return isInteger (value) ? std::optional<int> (static_cast<int> (value)) : std::nullopt;
    }

    juce::String text (const juce::var& value)
    {
        // A non-string gives the empty string, and the writer prints an empty album, plot, warning
        // or note as null, so null survives a round trip.
        return value.isString() ? value.toString() : juce::String();
    }

    std::optional<juce::String> optionalText (const juce::var& value)
    {
        // Keeps none apart from an empty string: the writer prints none as null but an empty
        // output as "".
        return value.isString() ? std::optional<juce::String> (value.toString()) : std::nullopt;
    }

    std::optional<bool> optionalBoolean (const juce::var& value)
    {
        return value.isBool() ? std::optional<bool> (static_cast<bool> (value)) : std::nullopt;
    }

    /** The figures of an object; without one, none at all (NaN). */
    Loudness loudness (const juce::var& object)
    {
        // A whole object missing gives NaN for every figure, unlike a null figure inside an
        // object, which level reads as -inf.
        if (! object.isObject())
        {
            const auto none = std::numeric_limits<double>::quiet_NaN();
            return { none, none, none, none };
        }

        // The range goes through number, not level, so a null range reads as NaN while a null LUFS
        // or peak reads as -inf.
        return { level (object[key::integratedLufs]), number (object[key::loudnessRangeLu]),
                 level (object[key::samplePeakDbfs]), level (object[key::truePeakDbtp]) };
    }

    AlbumLoudness albumLoudness (const juce::var& object)
    {
        AlbumLoudness l;
        // Fills the four inherited figures through loudness, then the spread. On a non-object,
        // indexing yields a void var, so spreadLu comes out NaN as well.
        static_cast<Loudness&> (l) = loudness (object);
        l.spreadLu = number (object[key::spreadLu]);
        return l;
    }

    // Maps each element of a JSON array, keeping their order. Anything that is not an array,
    // including null and an absent field, gives an empty list.
    template <typename Entry, typename Read>
    std::vector<Entry> entries (const juce::var& array, Read read)
    {
        std::vector<Entry> list;

        if (array.isArray())
            for (const auto& item : *array.getArray())
                list.push_back (read (item));

        return list;
    }

    StreamingGain toStreamingGain (const juce::var& row)
    {
        // A missing referenceLufs reads as NaN, not the struct's -14 default, and a missing or
        // null downOnly casts to false.
        return { text (row[key::service]), number (row[key::referenceLufs]), static_cast<bool> (row[key::downOnly]),
                 number (row[key::inputGainDb]), number (row[key::outputGainDb]) };
    }

    std::optional<std::vector<StreamingGain>> toStreaming (const juce::var& array)
    {
        // Null or absent gives none, while an empty array gives an empty list; the writer prints
        // the two differently, as null and as an empty bracket pair.
        if (! array.isArray())
            return std::nullopt;

        return entries<StreamingGain> (array, toStreamingGain);
    }

    std::vector<double> levels (const juce::var& array)
    {
        return entries<double> (array, level);
    }

    std::optional<ShortTermPerSecond> toPerSecond (const juce::var& object)
    {
        if (! object.isObject())
            return std::nullopt;

        // An output that is not an array, such as the null written under --analyse, gives none.
        const auto output = object[key::output];
        return ShortTermPerSecond { levels (object[key::input]),
                                    output.isArray() ? std::optional<std::vector<double>> (levels (output)) : std::nullopt };
    }

    TrackLoudness trackLoudness (const juce::var& object)
    {
        // Output must be an object; null gives none. Input always goes through loudness, so a
        // missing one comes out as all NaN.
        const auto output = object[key::output];
        return { loudness (object[key::input]), output.isObject() ? std::optional<Loudness> (loudness (output)) : std::nullopt };
    }

    Track toTrack (const juce::var& t)
    {
        Track track;
        // A missing or non-integer index gives -1, which makes the writer leave out both index and
        // album, as for a single render.
        track.index = isInteger (t[key::index]) ? static_cast<int> (t[key::index]) : -1;
        track.album = text (t[key::album]);
        track.input = text (t[key::input]);
        track.output = optionalText (t[key::output]);
        track.plot = text (t[key::plot]);
        track.sampleRate = number (t[key::sampleRate]);
        // A missing channels or lengthSamples casts to 0.
        track.channels = static_cast<int> (t[key::channels]);
        track.lengthSamples = static_cast<juce::int64> (t[key::lengthSamples]);
        track.durationSeconds = number (t[key::durationSeconds]);
        track.power = optionalBoolean (t[key::power]);
        track.blockSize = optionalInteger (t[key::blockSize]);
        track.latencySamples = optionalInteger (t[key::latencySamples]);
        track.loudness = trackLoudness (t[key::loudness]);
        track.levelerGainDb = number (t[key::levelerGainDb]);
        track.limiterReductionMaxDb = number (t[key::limiterReductionMaxDb]);
        track.warning = text (t[key::warning]);
        track.loudnessNote = text (t[key::loudnessNote]);
        track.streaming = toStreaming (t[key::streaming]);
        track.shortTermPerSecond = toPerSecond (t[key::shortTermPerSecond]);
        return track;
    }

    Failure toFailure (const juce::var& f)
    {
        // readBatch has already turned away any entry whose index is not an integer, so this cast
        // and the one in toSkipped read a real index.
        return { static_cast<int> (f[key::index]), text (f[key::album]), text (f[key::input]), text (f[key::error]) };
    }

    Skipped toSkipped (const juce::var& k)
    {
        return { static_cast<int> (k[key::index]), text (k[key::album]), text (k[key::input]), text (k[key::output]) };
    }

    // Shared by a batch's own album figures and each named album, so it fills an AlbumFigures in
    // place. An absent object yields 0 tracks, NaN figures, no output and an empty streaming list.
    void readAlbumFigures (AlbumFigures& a, const juce::var& object)
    {
        const auto output = object[key::output];
        a.tracks = static_cast<int> (object[key::tracks]);
        a.input = albumLoudness (object[key::input]);
        a.output = output.isObject() ? std::optional<AlbumLoudness> (albumLoudness (output)) : std::nullopt;
        a.streaming = entries<StreamingGain> (object[key::streaming], toStreamingGain);
    }

    Album toAlbum (const juce::var& object)
    {
        Album a;
        readAlbumFigures (a, object);
        a.name = text (object[key::name]);
        a.skipped = static_cast<int> (object[key::skipped]);
        a.failed = static_cast<int> (object[key::failed]);
        return a;
    }

    Run toRun (const juce::var& object)
    {
        // Absent fields cast to 0 and false, so a run object without shard and shards reads them
        // as 0, not as the struct's 1.
        return { static_cast<int> (object[key::tracks]), static_cast<int> (object[key::shard]),
                 static_cast<int> (object[key::shards]), static_cast<bool> (object[key::analyseOnly]) };
    }

    /** The report as JSON, its format and version checked; `notIt` when it is not one of ours. */
    std::optional<ReadError> parse (const juce::String& text, juce::var& report, Kind notIt)
    {
        // Text that does not parse, or that parses to an array, number or string, is not a report
        // of this kind.
        if (juce::JSON::parse (text, report).failed() || ! report.isObject())
            return because (notIt);

        const auto format = report[key::format], version = report[key::version];

        // A report without "format" is accepted, but one naming another format is not.
        if (! format.isVoid() && format.toString() != formatName)
            return because (notIt);

        if (version.isVoid())
            return std::nullopt; // written before reports carried a version: version 1

        // Cast before the type check so the range test sees the full 64-bit value; a non-integer
        // fails the same condition. Example: 0 or the string "1" gives notIt, 2 gives newerVersion
        // carrying 2, and 1 passes.
        const auto number = static_cast<juce::int64> (version);

        if (! isInteger (version) || number < 1 || number > std::numeric_limits<int>::max())
            return because (notIt);

        if (number > formatVersion)
            return because (Kind::newerVersion, static_cast<int> (number));

        return std::nullopt;
    }

    /** The first entry of a batch's lists without an index, as the error that names it. */
    std::optional<ReadError> entryWithoutIndex (const juce::var& report)
    {
        // Checks tracks, then failed, then skipped, and stops at the first offender, so only one
        // entry is ever named. A list that is not an array is passed over.
        for (const auto& [list, entry] : { std::pair { key::tracks, "track" }, std::pair { key::failed, "failed track" },
                                           std::pair { key::skipped, "skipped track" } })
            if (const auto& items = report[list]; items.isArray())
                for (const auto& item : *items.getArray())
                    if (! isInteger (item[key::index]))
                        return because (Kind::withoutIndex, 0, entry);

        return std::nullopt;
    }
} // namespace

// Puts shownAs, such as a file name, ahead of one message per kind; for newerVersion it names both
// the report's version and formatVersion.
juce::String ReadError::describe (const juce::String& shownAs) const
{
    switch (kind)
    {
        case Kind::notABatch: return shownAs + " is not the --json report of an ondrel-render batch";
        case Kind::notATrack: return shownAs + " is not the --json report of one ondrel-render track";
        case Kind::withoutIndex: return shownAs + ": a " + entry + " without an index";
        case Kind::newerVersion:
            return shownAs + " is a version " + juce::String (version) + " report, from a newer ondrel-render (this one reads version "
                 + juce::String (formatVersion) + ")";
    }

    // Reached only for a kind value outside the enum.
    return {};
}

ReadResult<Track> readTrack (const juce::String& text)
{
    juce::var report;

    if (auto error = parse (text, report, Kind::notATrack))
        return { std::nullopt, *error };

    // A batch carries "run", so its text is turned away here even though it parses. A track needs
    // a string input and a loudness object.
    if (report.hasProperty (key::run) || ! report[key::input].isString() || ! report[key::loudness].isObject())
        return { std::nullopt, because (Kind::notATrack) };

    return { toTrack (report), {} };
}

ReadResult<Batch> readBatch (const juce::String& text)
{
    juce::var report;

    if (auto error = parse (text, report, Kind::notABatch))
        return { std::nullopt, *error };

    if (! report[key::run].isObject() || ! report[key::tracks].isArray())
        return { std::nullopt, because (Kind::notABatch) };

    // Checked before anything is built, so a batch with one unindexed entry yields no document at
    // all.
    if (auto error = entryWithoutIndex (report))
        return { std::nullopt, *error };

    Batch batch;
    batch.run = toRun (report[key::run]);
    batch.tracks = entries<Track> (report[key::tracks], toTrack);
    // Failed, skipped and albums may be absent, and entries then gives empty lists.
    batch.failed = entries<Failure> (report[key::failed], toFailure);
    batch.skipped = entries<Skipped> (report[key::skipped], toSkipped);
    readAlbumFigures (batch.album, report[key::album]);
    batch.albums = entries<Album> (report[key::albums], toAlbum);
    return { std::move (batch), {} };
}

} // namespace ondrel::render::json

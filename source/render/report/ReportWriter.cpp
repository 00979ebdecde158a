/*
 * Writes the report data of ReportFormat.h as JSON text by hand, with fixed two-space indentation,
 * fixed decimals per field and null for every missing or non-finite value. Small formatters
 * (number, text, orNull, line, list) produce values and lines, which trackObject, albumFields and
 * the row functions assemble into objects. write puts the header first and closes the outer
 * object. Each object's final field must be written with line's last flag, or the text would carry
 * a trailing comma. The values the reader maps from null are all printed as null here: -inf, NaN,
 * empty strings and empty optionals.
 */
#include "render/report/ReportFormat.h"
#include "render/report/ReportKeys.h"

namespace ondrel::render::json
{

namespace
{
    // JUCE's JSON writer prints doubles with up to 17 significant digits
    // ("-9.880000000000001"); the report is small enough to write by hand.
    juce::String number (double value, int decimals = 2)
    {
        // NaN for a missing figure and -inf for silence both become null; the reader tells them
        // apart by field.
        if (! std::isfinite (value))
            return "null";

        const auto scale = std::pow (10.0, decimals);
        // Rounding before formatting keeps noise digits out. At 2 decimals, -9.880000000000001 is
        // scaled to -988.0000000000001, rounded to -988 and divided back to -9.88.
        auto rounded = std::round (value * scale) / scale;

        // A small negative such as -0.004 rounds to -0.0, which compares equal to 0.0 and is
        // replaced by +0.0.
        if (rounded == 0.0)
            rounded = 0.0; // no "-0.0"

        return juce::String (rounded, decimals);
    }

    juce::String text (const juce::String& value)
    {
        // JUCE adds the quotes and escapes the string.
        return juce::JSON::toString (juce::var (value));
    }

    juce::String textOrNull (const juce::String& value)
    {
        // Empty becomes null, which the reader's text turns back into an empty string.
        return value.isNotEmpty() ? text (value) : juce::String ("null");
    }

    juce::String boolean (bool value)
    {
        return value ? "true" : "false";
    }

    template <typename Value, typename Format>
    juce::String orNull (const std::optional<Value>& value, Format format)
    {
        return value.has_value() ? format (*value) : juce::String ("null");
    }

    juce::String integer (juce::int64 value)
    {
        return juce::String (value);
    }

    /** `"key": ` */
    juce::String field (const char* key)
    {
        return "\"" + juce::String (key) + "\": ";
    }

    /** One field on a line of its own: `indent"key": value` and the comma unless it is the last. */
    juce::String line (const juce::String& indent, const char* key, const juce::String& value, bool last = false)
    {
        // Every caller must pass last for an object's final field; otherwise a comma comes before
        // the closing brace.
        return indent + field (key) + value + (last ? "\n" : ",\n");
    }

    /** A list whose entries each start on a line of their own; `close` ends a list that is not empty. */
    template <typename Entry, typename Format>
    juce::String list (const std::vector<Entry>& entries, const juce::String& lead, const juce::String& close, Format format)
    {
        // With entries A and B and lead "    ", this builds "[\n    A,\n    B" and then appends
        // close. With no entries it gives "[]", and close is not used.
        juce::String s ("[");

        for (size_t i = 0; i < entries.size(); ++i)
            s << (i == 0 ? "\n" : ",\n") << lead << format (entries[i]);

        return s + (entries.empty() ? "]" : close);
    }

    /** The format's name and version, first in a report. */
    juce::String header()
    {
        // Both lines end with a comma, since other fields always follow them.
        return line ("  ", key::format, text (formatName)) + line ("  ", key::version, integer (formatVersion));
    }

    /** Loudness as an object at the indent given; `extra` adds a field of its own. */
    juce::String loudnessObject (const Loudness& l, const juce::String& indent, const juce::String& extra = {})
    {
        const auto in = indent + "  ";
        // truePeakDbtp is the last field only when there is no extra; otherwise the extra line
        // follows it without a comma.
        return "{\n"
             + line (in, key::integratedLufs, number (l.integratedLufs))
             + line (in, key::loudnessRangeLu, number (l.loudnessRangeLu))
             + line (in, key::samplePeakDbfs, number (l.samplePeakDbfs))
             + line (in, key::truePeakDbtp, number (l.truePeakDbtp), extra.isEmpty())
             + (extra.isEmpty() ? juce::String() : in + extra + "\n")
             + indent + "}";
    }

    juce::String albumLoudnessObject (const AlbumLoudness& l, const juce::String& indent)
    {
        return loudnessObject (l, indent, field (key::spreadLu) + number (l.spreadLu));
    }

    juce::String streamingRow (const StreamingGain& g)
    {
        // referenceLufs has one decimal; the two gains have two.
        return "{ " + field (key::service) + text (g.service)
             + ", " + field (key::referenceLufs) + number (g.referenceLufs, 1)
             + ", " + field (key::downOnly) + boolean (g.downOnly)
             + ", " + field (key::inputGainDb) + number (g.inputGainDb)
             + ", " + field (key::outputGainDb) + number (g.outputGainDb) + " }";
    }

    juce::String streamingList (const std::vector<StreamingGain>& gains, const juce::String& indent)
    {
        // an empty list is closed on a line of its own too
        return gains.empty() ? "[\n" + indent + "]" : list (gains, indent + "  ", "\n" + indent + "]", streamingRow);
    }

    juce::String levels (const std::vector<double>& values)
    {
        // Short-term values get one decimal, silence prints as null, and all values stay on one
        // line however many there are.
        juce::StringArray items;

        for (const auto v : values)
            items.add (number (v, 1));

        return "[" + items.joinIntoString (", ") + "]";
    }

    /** `{ "input": [...], "output": [...] }` on one line. */
    juce::String perSecondObject (const ShortTermPerSecond& p)
    {
        return "{ " + field (key::input) + levels (p.input) + ", " + field (key::output) + orNull (p.output, levels) + " }";
    }

    /** The fields of a track that a render has and an analysis has not. */
    juce::String renderFields (const Track& t, const juce::String& in)
    {
        const auto whole = [] (int value) { return integer (value); };
        // With --analyse all three are none and print as null.
        return line (in, key::power, orNull (t.power, boolean))
             + line (in, key::blockSize, orNull (t.blockSize, whole))
             + line (in, key::latencySamples, orNull (t.latencySamples, whole));
    }

    juce::String loudnessFields (const TrackLoudness& l, const juce::String& in)
    {
        const auto inner = in + "  ";
        const auto object = [&inner] (const Loudness& side) { return loudnessObject (side, inner); };
        // Ends with "},\n" of its own, so loudness is never an object's last field; output is the
        // last field inside it.
        return in + field (key::loudness) + "{\n"
             + line (inner, key::input, object (l.input))
             + line (inner, key::output, orNull (l.output, object), true)
             + in + "},\n";
    }

    /** A track as an object at the indent given; `head` comes first in it. */
    juce::String trackObject (const Track& t, const juce::String& indent, const juce::String& head = {})
    {
        const auto in = indent + "  ";
        const auto streaming = [&in] (const std::vector<StreamingGain>& gains) { return streamingList (gains, in); };
        juce::String s ("{\n");
        // write(Track) passes the header here, so format and version lead a single render's object
        // at the same indent as its fields.
        s << head;

        // A single render's index of -1 drops both index and album, and the reader then reads the
        // missing index back as -1.
        if (t.index >= 0)
            s << line (in, key::index, integer (t.index)) << line (in, key::album, textOrNull (t.album));

        // Sample rate is rounded to whole units, duration to three decimals, and the other figures
        // to two.
        s << line (in, key::input, text (t.input))
          << line (in, key::output, orNull (t.output, text))
          << line (in, key::plot, textOrNull (t.plot))
          << line (in, key::sampleRate, number (t.sampleRate, 0))
          << line (in, key::channels, integer (t.channels))
          << line (in, key::lengthSamples, integer (t.lengthSamples))
          << line (in, key::durationSeconds, number (t.durationSeconds, 3))
          << renderFields (t, in)
          << loudnessFields (t.loudness, in)
          << line (in, key::levelerGainDb, number (t.levelerGainDb))
          << line (in, key::limiterReductionMaxDb, number (t.limiterReductionMaxDb))
          << line (in, key::warning, textOrNull (t.warning))
          << line (in, key::loudnessNote, textOrNull (t.loudnessNote))
          << line (in, key::streaming, orNull (t.streaming, streaming))
          << line (in, key::shortTermPerSecond, orNull (t.shortTermPerSecond, perSecondObject), true)
          << indent << "}";
        return s;
    }

    /** An album's figures: its "tracks", "input", "output" and "streaming" lines, the last without its line end. */
    juce::String albumFields (const AlbumFigures& a, const juce::String& in)
    {
        const auto object = [&in] (const AlbumLoudness& side) { return albumLoudnessObject (side, in); };
        // Streaming ends without a line end, so albumObject and write(Batch) can close the object
        // at their own indent.
        return line (in, key::tracks, integer (a.tracks))
             + line (in, key::input, object (a.input))
             + line (in, key::output, orNull (a.output, object))
             + in + field (key::streaming) + streamingList (a.streaming, in);
    }

    juce::String albumObject (const Album& a)
    {
        // Albums appear only in a batch's list, at four spaces, so their fields sit at six.
        const juce::String in ("      ");
        return "{\n"
             + line (in, key::name, text (a.name))
             + line (in, key::skipped, integer (a.skipped))
             + line (in, key::failed, integer (a.failed))
             + albumFields (a, in) + "\n"
             + "    }";
    }

    /** `"index": I, "album": A, ` of an entry on one line. */
    juce::String placeFields (int index, const juce::String& album)
    {
        return field (key::index) + integer (index) + ", " + field (key::album) + textOrNull (album) + ", ";
    }

    juce::String failureRow (const Failure& f)
    {
        // A failure whose index is negative is written with neither index nor album.
        return "{ " + (f.index >= 0 ? placeFields (f.index, f.album) : juce::String())
             + field (key::input) + text (f.input) + ", " + field (key::error) + text (f.error) + " }";
    }

    juce::String skippedRow (const Skipped& k)
    {
        return "{ " + placeFields (k.index, k.album)
             + field (key::input) + text (k.input) + ", " + field (key::output) + text (k.output) + " }";
    }

    juce::String runObject (const Run& r)
    {
        return "{ " + field (key::tracks) + integer (r.tracks) + ", " + field (key::shard) + integer (r.shard)
             + ", " + field (key::shards) + integer (r.shards) + ", " + field (key::analyseOnly) + boolean (r.analyseOnly) + " }";
    }
} // namespace

juce::String write (const Track& track)
{
    // A single render's object starts with no indent, and the report ends with a newline.
    return trackObject (track, {}, header()) + "\n";
}

juce::String write (const Batch& batch)
{
    // A batch's tracks sit at four spaces inside the tracks list.
    const auto track = [] (const Track& t) { return trackObject (t, "    "); };
    juce::String s ("{\n");
    s << header()
      << line ("  ", key::run, runObject (batch.run))
      << line ("  ", key::tracks, list (batch.tracks, "    ", "\n  ]", track))
      << line ("  ", key::failed, list (batch.failed, "    ", "\n  ]", failureRow))
      << line ("  ", key::skipped, list (batch.skipped, "    ", "\n  ]", skippedRow))
      << line ("  ", key::album, "{\n" + albumFields (batch.album, "    ") + "\n  }")
      << line ("  ", key::albums, list (batch.albums, "    ", "\n  ]", albumObject), true)
      << "}\n";
    return s;
}

} // namespace ondrel::render::json

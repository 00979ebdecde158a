/*
 * Turns the program's arguments into a CommandLine, or into a one-line error message. CLI11 parses
 * into a Parsed struct whose fields the options are bound to. parse then copies the plain options
 * and checks the HTML name, the streaming overrides, and the catalogue options and how they
 * combine. Last, it sorts the positional arguments into the summarise, batch, single-file or demo
 * form. The first rule that is broken supplies the returned message, and no later check runs.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <thread>

namespace ondrel::render
{

namespace
{
    // Fixed usage block that HelpFormatter returns in place of CLI11's generated usage line.
    constexpr auto usageLines =
        "usage: ondrel-render [options] IN OUT\n"
        "       ondrel-render [options] --demo OUT\n"
        "       ondrel-render [options] IN... --output-dir DIR\n"
        "       ondrel-render [options] --files-from FILE|--album DIR... --output-dir DIR\n"
        "       ondrel-render --analyse [options] IN...|--files-from FILE|--album DIR...\n"
        "       ondrel-render --summarise REPORT.json... [--csv FILE] [--html FILE]\n"
        "\n"
        "Masters audio files offline with the Zelvarin Ondrel 4.1 engine, exactly as\n"
        "the plug-in does in a host, and prints a loudness report of input and output;\n"
        "with several inputs, also of the album they make together.\n";

    // Help footer. makeApp appends one line per default streaming service, so the text ends where
    // that table begins.
    constexpr auto footer =
        "IN is a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file, mono or stereo (- reads\n"
        "stdin). OUT is 24-bit PCM, .wav or .flac (- writes WAV, or FLAC with --format,\n"
        "to stdout; the report then goes to stderr); it lines up with IN sample for\n"
        "sample and has the same length (for MP3, the length JUCE's decoder gives).\n"
        "With --output-dir (made if missing) each input gives DIR/<name>.wav (or\n"
        ".flac); a file that fails is reported and the others go on. Exit status: 0\n"
        "all rendered, 1 a file failed or bad usage, 3 all rendered but one with a\n"
        "warning about a damaged input, 130 / 143 stopped by SIGINT / SIGTERM.\n"
        "\n"
        "A manifest (--files-from) has one path a line, relative to its own folder;\n"
        "blank lines and lines starting with # are left out. A folder (a manifest line\n"
        "or --album) is an album: its audio files in name order, rendered into\n"
        "DIR/<folder name>/, with album figures of their own. Inputs come in this order:\n"
        "IN..., then --album folders, then the manifest. --shard I/N (I from 1 to N)\n"
        "renders the I-th of N slices of that list and never splits an album, so N\n"
        "runs cover it exactly once; --summarise merges their --json reports in list\n"
        "order. See /usr/share/doc/zelvarin-ondrel/docs/catalogue.md (the portable\n"
        "install.sh puts it in ~/.local/share/doc/zelvarin-ondrel/docs/).\n"
        "\n"
        "The report gives integrated loudness (LUFS), loudness range (LU), sample peak\n"
        "(dBFS) and true peak (dBTP) per EBU R 128 for input and output, the leveler's\n"
        "final gain, the deepest limiter gain reduction, and how loud each streaming\n"
        "service would play the file. Reference levels (typical published defaults;\n"
        "\"down\": the service turns loud tracks down but never quiet ones up):\n";

    /** The one-line message for each option whose value can be wrong. */
    const std::map<std::string, std::string>& valueMessages()
    {
        // Keyed by option name. describe returns the matching value when the parser's message
        // starts with the key followed by a colon or a space, so a bad value gets one fixed line.
        static const std::map<std::string, std::string> messages {
            { "--power", "--power takes on or off" },
            { "--block", "--block takes a number of samples from 1 to 65536" },
            { "--jobs", "--jobs takes a number of files at once from 1 to 256" },
            { "--format", "--format takes wav or flac" },
            { "--plot", "--plot takes a file name ending in .png" },
            { "--html", "--html takes a file name ending in .html" },
            { "--output-dir", "--output-dir takes a folder" },
            { "--reference", "--reference takes NAME=LUFS or NAME=LUFS:down, e.g. spotify=-14" },
            { "--files-from", "--files-from takes one manifest file (- for standard input)" },
            { "--album", "--album takes a folder of audio files" },
            { "--shard", "--shard takes I/N, shard I of N counted from 1, e.g. 2/8" },
            { "--csv", "--csv takes a file name ending in .csv" },
        };
        return messages;
    }

    // Accepts only plain digit strings of 1 to 6 characters whose value lies within [lo, hi]. For
    // --block, "0512" passes as 512, while "-1", "+3", "1e3" and "1234567" fail before getIntValue
    // is reached. Six digits at most keep the value within int range.
    CLI::Validator wholeNumber (int lo, int hi)
    {
        return CLI::Validator ([lo, hi] (std::string& text) -> std::string {
            const auto value = juce::String (text);

            if (value.isEmpty() || value.length() > 6 || ! value.containsOnly ("0123456789")
                || value.getIntValue() < lo || value.getIntValue() > hi)
                return "out of range";

            return {};
        },
                               "");
    }

    // The match is exact and case-sensitive, so "WAV" or "On" is refused.
    CLI::Validator oneOf (std::vector<std::string> choices)
    {
        return CLI::Validator ([choices] (std::string& text) -> std::string {
            return std::find (choices.begin(), choices.end(), text) != choices.end() ? std::string() : "not allowed";
        },
                               "");
    }

    // Drops the app description and replaces the usage line with usageLines.
    class HelpFormatter : public CLI::Formatter
    {
    public:
        std::string make_description (const CLI::App*) const override { return {}; }
        std::string make_usage (const CLI::App*, std::string) const override { return usageLines; }
    };

    /** Everything the parser fills in before the positional arguments are sorted out. */
    struct Parsed
    {
        std::vector<std::string> positional;
        std::string power = "on", plot, html, outputDir, format = "wav";
        std::vector<std::string> references, albums;
        std::string filesFrom, shard, csv;
        int blockSize = 512;
        // hardware_concurrency may return 0 when the count is unknown, so the default is at least
        // one job.
        int jobs = std::max (1, static_cast<int> (std::thread::hardware_concurrency()));
        bool demo = false, force = false, json = false, quiet = false, version = false;
        bool skipExisting = false, analyse = false, summarise = false;
    };

    // Each option writes straight into a field of `p`, so `p` must outlive the parse. Fields keep
    // their Parsed defaults for any option that is not given.
    std::unique_ptr<CLI::App> makeApp (Parsed& p)
    {
        auto app = std::make_unique<CLI::App> ("", "ondrel-render");
        app->formatter (std::make_shared<HelpFormatter>());
        app->get_formatter()->column_width (26);
        app->set_help_flag ("-h,--help", "show this help");
        app->add_flag ("--version", p.version, "show the version and source revision");

        app->add_option ("files", p.positional, "IN OUT, OUT (with --demo), or IN... (with --output-dir)");
        app->add_flag ("--demo", p.demo, "render a built-in 28 s demo programme (44100 Hz stereo) instead of IN");
        app->add_option ("--output-dir", p.outputDir, "render every IN into this folder, named after the input")
            ->type_name ("DIR");
        app->add_option ("--format", p.format, "output format with --output-dir or OUT - (default wav)")
            ->type_name ("wav|flac")
            ->check (oneOf ({ "wav", "flac" }));
        app->add_option ("-j,--jobs", p.jobs, "files rendered side by side (default: the machine's hardware threads)")
            ->type_name ("N")
            ->check (wholeNumber (1, 256));
        app->add_option ("--power", p.power, "the plug-in's power switch (default on); off passes the input "
                                             "through unchanged (rounded to 24 bits)")
            ->type_name ("on|off")
            ->check (oneOf ({ "on", "off" }));
        app->add_option ("--block", p.blockSize, "samples per processing block, 1 to 65536 (default 512)")
            ->type_name ("N")
            ->check (wholeNumber (1, 65536));
        app->add_option ("--plot", p.plot, "draw input and output short-term loudness, the leveler's gain and "
                                           "the limiter's gain reduction over time (one file only)")
            ->type_name ("FILE.png");
        app->add_option ("--html", p.html, "also write the report as one self-contained HTML page with the loudness "
                                           "pictures, printable on A4 (one file, a batch or --analyse); with --summarise, "
                                           "the catalogue's page: charts and a table to sort and filter")
            ->type_name ("FILE.html");
        app->add_option ("--reference", p.references, "override or add a streaming reference level, "
                                                      "e.g. spotify=-13 or radio=-18:down (repeatable)")
            ->type_name ("NAME=LUFS")
            ->allow_extra_args (false); // one value each time, never the files after it
        app->add_option ("--files-from", p.filesFrom, "read inputs from a manifest, one a line (- for standard input)")
            ->type_name ("FILE");
        // As with --reference, each occurrence takes one folder, so a positional file written
        // after it is not read as another album.
        app->add_option ("--album", p.albums, "render a folder's audio files as one album (repeatable)")
            ->type_name ("DIR")
            ->allow_extra_args (false);
        app->add_flag ("--skip-existing", p.skipExisting, "leave outputs that exist alone and report them as skipped");
        app->add_option ("--shard", p.shard, "take the I-th of N slices of the inputs (albums stay whole)")
            ->type_name ("I/N");
        app->add_flag ("--analyse,--analyze", p.analyse, "measure the inputs only: no rendering, nothing written");
        app->add_flag ("--summarise,--summarize", p.summarise, "merge the --json reports given as files into one table");
        app->add_option ("--csv", p.csv, "with --summarise, also write the table as CSV")
            ->type_name ("FILE");
        app->add_flag ("--force", p.force, "overwrite existing outputs (and the plot and page)");
        app->add_flag ("--json", p.json, "print the report as JSON (loudness -inf is null)");
        app->add_flag ("--quiet", p.quiet, "print nothing but errors (no progress, no text report; --json still prints)");

        // Each default streaming service adds one line: its name padded to 14 characters, its
        // reference level in LUFS, and "down" when it only turns loud tracks down.
        juce::String tableText (footer);

        for (const auto& s : defaultStreamingServices())
            tableText << "  " << s.name.paddedRight (' ', 14) << juce::String (s.referenceLufs, 0) << " LUFS"
                      << (s.downOnly ? "  down" : "") << "\n";

        app->footer (tableText.toStdString());
        return app;
    }

    /** The message for a parse error: one line naming what was wrong. */
    juce::String describe (const CLI::ParseError& error, const CLI::App& app)
    {
        // The value messages are tried first. Next, an unknown argument is named from what the
        // parser left unconsumed. Any other error keeps the parser's own text and points to
        // --help.
        const std::string text = error.what();

        for (const auto& [option, message] : valueMessages())
            if (text.rfind (option + ":", 0) == 0 || text.rfind (option + " ", 0) == 0)
                return message;

        if (dynamic_cast<const CLI::ExtrasError*> (&error) != nullptr)
        {
            const auto extra = app.remaining();

            if (! extra.empty())
                return "unknown option " + juce::String (extra.front()) + " (see --help)";
        }

        return juce::String (text) + " (see --help)";
    }

    /** The catalogue options (manifests, albums, shards, --analyse, --summarise) and how they combine. */
    juce::String readCatalogueOptions (CommandLine& cl, const Parsed& p, const CLI::App& app)
    {
        // Paths are read as UTF-8, so non-ASCII names come through the std::string values intact.
        for (const auto& album : p.albums)
            cl.albums.add (juce::CharPointer_UTF8 (album.c_str()));

        cl.filesFrom = juce::CharPointer_UTF8 (p.filesFrom.c_str());
        cl.skipExisting = p.skipExisting;
        cl.analyse = p.analyse;
        cl.summarise = p.summarise;
        cl.csv = juce::CharPointer_UTF8 (p.csv.c_str());

        // count tells a given but empty value from an absent option: --files-from "" is an error,
        // while leaving the option out is not.
        if (app.count ("--files-from") > 0 && cl.filesFrom.isEmpty())
            return valueMessages().at ("--files-from");

        // An empty folder name among the --album values, such as --album "", is refused.
        if (cl.albums.contains ({}))
            return valueMessages().at ("--album");

        if (app.count ("--shard") > 0)
            if (auto error = parseShard (p.shard, cl.shard); error.isNotEmpty())
                return error;

        if (app.count ("--csv") > 0 && ! cl.csv.endsWithIgnoreCase (".csv"))
            return valueMessages().at ("--csv");

        // Besides its report files, --summarise takes only --html, --csv, --force and --quiet.
        // Every other option in the list is refused by name, and the first match decides the
        // message.
        if (cl.summarise)
        {
            for (const auto* option : { "--output-dir", "--album", "--files-from", "--analyse", "--shard", "--skip-existing",
                                        "--demo", "--plot", "--format", "--power", "--block", "--reference", "--json", "--jobs" })
                if (app.count (option) > 0)
                    return "--summarise merges reports and does not go with " + juce::String (option) + " (see --help)";

            return {};
        }

        if (app.count ("--csv") > 0)
            return "--csv goes with --summarise (see --help)";

        // cl.force is already set here, because parse calls takeOptions before this function.
        if (cl.skipExisting && cl.force)
            return "--skip-existing and --force do not go together";

        // with --html, --analyse writes the page, which --force may replace
        if (cl.analyse)
            for (const auto* option : { "--output-dir", "--skip-existing", "--force", "--format" })
                if (app.count (option) > 0 && ! (app.count ("--html") > 0 && juce::String (option) == "--force"))
                    return "--analyse writes nothing and does not go with " + juce::String (option) + " (see --help)";

        return {};
    }
} // namespace

// Builds a throwaway parser on a default Parsed only to render its help, so the help lists the
// same options that parse accepts.
juce::String CommandLine::usage()
{
    Parsed p;
    const auto app = makeApp (p);
    return app->help();
}

namespace
{
    /** Runs the parser over the arguments; --help is said in `help`, a wrong command line in the result. */
    juce::String runParser (CLI::App& app, const juce::StringArray& args, bool& help)
    {
        std::vector<std::string> reversed;

        // CLI11's parse of a vector expects the arguments last first, so they are pushed in
        // reverse order.
        for (auto i = args.size(); --i >= 0;)
            reversed.push_back (args[i].toStdString());

        try
        {
            app.parse (reversed);
        }
        catch (const CLI::CallForHelp&)
        {
            // --help ends parsing without an error. parse then returns the empty result with
            // `help` set and skips every other check.
            help = true;
        }
        catch (const CLI::ParseError& e)
        {
            return describe (e, app);
        }

        return {};
    }

    /** The plain options, as the parser read them. */
    void takeOptions (CommandLine& cl, const Parsed& p)
    {
        cl.powerOn = p.power == "on";
        cl.blockSize = p.blockSize;
        cl.jobs = p.jobs;
        cl.plot = p.plot;
        cl.html = juce::CharPointer_UTF8 (p.html.c_str());
        cl.demo = p.demo;
        cl.force = p.force;
        cl.json = p.json;
        cl.quiet = p.quiet;
        cl.format = p.format;
        cl.outputDir = p.outputDir;
    }

    juce::StringArray toStringArray (const std::vector<std::string>& strings)
    {
        juce::StringArray array;

        for (const auto& s : strings)
            array.add (juce::CharPointer_UTF8 (s.c_str()));

        return array;
    }
} // namespace

juce::String CommandLine::parse (const juce::StringArray& args)
{
    Parsed p;
    const auto app = makeApp (p);

    if (auto error = runParser (*app, args, help); error.isNotEmpty() || help)
        return error;

    // --version returns before takeOptions and the later checks, so the fields of this CommandLine
    // keep their defaults.
    if (p.version)
    {
        version = true;
        return {};
    }

    takeOptions (*this, p);

    // Accepts .html or .htm in any letter case. Because count is used, an explicitly given empty
    // name is refused as well.
    if (app->count ("--html") > 0 && ! html.endsWithIgnoreCase (".html") && ! html.endsWithIgnoreCase (".htm"))
        return valueMessages().at ("--html");

    // Overrides are applied to the default service list in command-line order, and the first one
    // that fails ends parsing with its reason.
    for (const auto& reference : p.references)
        if (const auto applied = applyStreamingOverride (streaming, reference); applied.failed())
            return applied.getReason();

    if (auto error = readCatalogueOptions (*this, p, *app); error.isNotEmpty())
        return error;

    // Given records which options were typed, because a parsed value alone cannot tell --format
    // wav from the default "wav".
    return takeFiles (toStringArray (p.positional),
                      { app->count ("--output-dir") > 0, app->count ("--shard") > 0, app->count ("--format") > 0 });
}

// The order of the checks decides the form: summarise first, then the batch form, and only then
// the single-file form, which refuses the batch-only options.
juce::String CommandLine::takeFiles (const juce::StringArray& positional, Given given)
{
    if (summarise)
    {
        if (positional.isEmpty())
            return "--summarise needs at least one JSON report (see --help)";

        inputs = positional;
        return {};
    }

    // given.outputDir comes from count, so --output-dir "" still reaches takeBatchFiles, which
    // reports the empty folder.
    if (given.outputDir || analyse)
        return takeBatchFiles (positional);

    if (albums.size() > 0 || filesFrom.isNotEmpty())
        return juce::String (filesFrom.isNotEmpty() ? "--files-from" : "--album") + " goes with --output-dir DIR or --analyse (see --help)";

    if (skipExisting || given.shard)
        return juce::String (skipExisting ? "--skip-existing" : "--shard") + " goes with --output-dir DIR (see --help)";

    const auto error = takeSingleFiles (positional);

    // In the single form, --format only chooses the format written to stdout. "IN out.flac
    // --format flac" is refused, while "IN - --format flac" passes. With --demo, output is the one
    // positional argument, so the same rule applies.
    if (error.isEmpty() && given.format && output != "-")
        return "--format goes with --output-dir or OUT -; for IN OUT the extension of OUT sets the format";

    return error;
}

juce::String CommandLine::takeBatchFiles (const juce::StringArray& positional)
{
    const juce::String form (analyse ? "--analyse" : "--output-dir");

    if (! analyse && outputDir.isEmpty())
        return "--output-dir takes a folder";

    if (demo)
        return "--demo writes one file and does not go with " + form + " (see --help)";

    if (plot.isNotEmpty())
        return "--plot draws one render and does not go with " + form + " (see --help)";

    // Albums and the manifest are kept apart from `inputs`, so any one of the three sources is
    // enough, and `inputs` holds only the plain positional files.
    if (positional.isEmpty() && albums.isEmpty() && filesFrom.isEmpty())
        return form + " needs at least one input file (see --help)";

    inputs = positional;
    return {};
}

juce::String CommandLine::takeSingleFiles (const juce::StringArray& positional)
{
    if (demo)
    {
        // --demo needs exactly one positional argument, the output. None, or two or more, each get
        // their own message.
        if (positional.size() != 1)
            return positional.isEmpty() ? "--demo needs an output file (see --help)"
                                        : "--demo takes only an output file, no input (see --help)";
        output = positional[0];
        return {};
    }

    if (positional.size() < 2)
        return positional.isEmpty() ? "missing input and output files (see --help)"
                                    : "missing output file: use IN OUT, IN... --output-dir DIR, or --demo OUT (see --help)";

    // The third argument is named in the message, so "a.wav b.wav c.wav" reports c.wav.
    if (positional.size() > 2)
        return "too many arguments: " + positional[2] + " (use --output-dir DIR for several inputs; see --help)";

    inputs.add (positional[0]);
    output = positional[1];
    return {};
}

} // namespace ondrel::render

#include "CommandLine.h"

namespace ondrel::render
{

juce::String CommandLine::usage()
{
    return R"(usage: ondrel-render [options] IN OUT
       ondrel-render [options] --demo OUT

Masters an audio file offline with the Zelvarin Ondrel 4.1 engine, exactly as
the plug-in does in a host, and prints a loudness report of input and output.

  IN              WAV, AIFF, FLAC or Ogg Vorbis file, mono or stereo
  OUT             24-bit PCM output, .wav or .flac; it lines up with IN
                  sample for sample and has the same length
  --demo          render a built-in 28 s demo programme (44100 Hz stereo)
                  instead of reading IN

options:
  --power on|off  the plug-in's power switch (default on); off passes the
                  input through unchanged (rounded to 24 bits)
  --block N       samples per processing block, 1 to 65536 (default 512)
  --plot FILE.png draw input and output short-term loudness and the
                  limiter's gain reduction over time
  --force         overwrite OUT (and the plot) if they exist
  --json          print the report as JSON (loudness -inf is null)
  --quiet         print nothing but errors (no progress, no report)
  --help          show this help

The report gives integrated loudness (LUFS), loudness range (LU), sample
peak (dBFS) and true peak (dBTP) per EBU R 128 for input and output, the
leveler's final gain and the deepest limiter gain reduction.
)";
}

juce::String CommandLine::parse (const juce::StringArray& args)
{
    juce::StringArray positional;

    for (auto i = 0; i < args.size(); ++i)
    {
        auto arg = args[i];
        juce::String value;
        auto hasInlineValue = false;

        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            value = arg.fromFirstOccurrenceOf ("=", false, false);
            arg = arg.upToFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        auto takeValue = [&] (juce::String& dest) -> bool
        {
            if (hasInlineValue)
                dest = value;
            else if (i + 1 < args.size())
                dest = args[++i];
            else
                return false;

            return dest.isNotEmpty();
        };

        const auto takesValue = arg == "--power" || arg == "--block" || arg == "--plot";

        if (hasInlineValue && ! takesValue)
            return "option " + arg + " takes no value";

        if (arg == "--help" || arg == "-h")
        {
            help = true;
        }
        else if (arg == "--power")
        {
            juce::String v;

            if (! takeValue (v) || (v != "on" && v != "off"))
                return "--power takes on or off";

            powerOn = v == "on";
        }
        else if (arg == "--block")
        {
            juce::String v;

            if (! takeValue (v) || ! v.containsOnly ("0123456789") || v.length() > 6
                || v.getIntValue() < 1 || v.getIntValue() > 65536)
                return "--block takes a number of samples from 1 to 65536";

            blockSize = v.getIntValue();
        }
        else if (arg == "--plot")
        {
            if (! takeValue (plot))
                return "--plot takes a file name ending in .png";
        }
        else if (arg == "--demo")   demo = true;
        else if (arg == "--force")  force = true;
        else if (arg == "--json")   json = true;
        else if (arg == "--quiet")  quiet = true;
        else if (arg == "--")
        {
            for (++i; i < args.size(); ++i)
                positional.add (args[i]);
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            return "unknown option " + arg + " (see --help)";
        }
        else
        {
            positional.add (arg);
        }
    }

    if (help)
        return {};

    if (demo)
    {
        if (positional.size() != 1)
            return positional.isEmpty() ? "--demo needs an output file (see --help)"
                                        : "--demo takes only an output file, no input (see --help)";
        output = positional[0];
    }
    else
    {
        if (positional.size() < 2)
            return positional.isEmpty() ? "missing input and output files (see --help)"
                                        : "missing output file: use IN OUT, or --demo OUT (see --help)";

        if (positional.size() > 2)
            return "too many arguments: " + positional[2] + " (see --help)";

        input = positional[0];
        output = positional[1];
    }

    return {};
}

} // namespace ondrel::render

/*
 * Turns the desk's command line into an Arguments value, and makes the text printed for help,
 * version and a refused command line. parseArguments first looks for help or version, which win
 * wherever they stand before "--". Otherwise it walks the arguments once, taking at most one song
 * and one --save-master name, both resolved against the given folder. It stops at the first
 * problem and returns an Arguments that holds only that problem and its culprit.
 */
#include "DeskArguments.h"

#include <OndrelVersion.h>

namespace ondrel::desk
{

namespace
{
    const juce::String saveMasterOption ("--save-master");

    bool isOption (const juce::String& argument)
    {
        // A lone "-" is not an option, so it is taken as a song's name.
        return argument.startsWith ("-") && argument.length() > 1;
    }

    // A refused command line carries no song or master: every field other than problem and culprit
    // keeps its default.
    Arguments refused (Arguments::Problem problem, const juce::String& culprit)
    {
        Arguments a;
        a.problem = problem;
        a.culprit = culprit;
        return a;
    }

    /** The options that answer at once, wherever they stand (before "--"). */
    Arguments::Request requestIn (const juce::StringArray& arguments)
    {
        auto request = Arguments::Request::openDesk;

        for (const auto& argument : arguments)
        {
            if (argument == "--")
                break;

            // Help returns at once, so it beats version wherever either stands: "--version -h"
            // gives help.
            if (argument == "-h" || argument == "--help")
                return Arguments::Request::help;

            if (argument == "--version")
                request = Arguments::Request::version;
        }

        return request;
    }

    /** The file name of --save-master OUT or --save-master=OUT at `i`, moving `i` past it; empty when missing. */
    juce::String masterName (const juce::StringArray& arguments, int& i)
    {
        // "--save-master=out.wav" gives "out.wav" with i unchanged; "--save-master=" gives an
        // empty name, which the caller refuses.
        if (arguments[i].contains ("="))
            return arguments[i].fromFirstOccurrenceOf ("=", false, false);

        // The next argument is taken only when it is not an option, and i moves onto it so that
        // the loop skips it; "--save-master --" gives no name.
        if (i + 1 < arguments.size() && ! isOption (arguments[i + 1]))
            return arguments[++i];

        return {};
    }
} // namespace

Arguments parseArguments (const juce::StringArray& arguments, const juce::File& folder)
{
    if (const auto request = requestIn (arguments); request != Arguments::Request::openDesk)
    {
        Arguments a;
        a.request = request;
        return a;
    }

    Arguments a;
    auto optionsEnded = false;

    for (auto i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // After "--", every argument is taken as a song, even one that starts with "-" or a second
        // "--".
        if (! optionsEnded && argument == "--")
        {
            optionsEnded = true;
        }
        else if (! optionsEnded && (argument == saveMasterOption || argument.startsWith (saveMasterOption + "=")))
        {
            const auto name = masterName (arguments, i);

            if (name.isEmpty())
                return refused (Arguments::Problem::masterWithoutName, saveMasterOption);

            // This is checked after the name has been read, so the second name becomes the
            // culprit.
            if (a.master != juce::File())
                return refused (Arguments::Problem::secondMaster, name);

            a.master = folder.getChildFile (name);
        }
        else if (! optionsEnded && isOption (argument))
        {
            return refused (Arguments::Problem::unknownOption, argument);
        }
        else if (a.song == juce::File())
        {
            // The first argument that is not an option is the song; any later one is refused as a
            // second song.
            a.song = folder.getChildFile (argument);
        }
        else
        {
            return refused (Arguments::Problem::secondSong, argument);
        }
    }

    // This is checked only after the loop, because the song may come after the option.
    if (a.master != juce::File() && a.song == juce::File())
        return refused (Arguments::Problem::masterWithoutSong, saveMasterOption);

    return a;
}

juce::String describe (const Arguments& a)
{
    const auto text = [&a]() -> juce::String {
        switch (a.problem)
        {
            case Arguments::Problem::none:
                return {};
            case Arguments::Problem::unknownOption:
                return "unknown option " + a.culprit;
            case Arguments::Problem::secondSong:
                return "one song at a time: " + a.culprit + " is one too many";
            case Arguments::Problem::masterWithoutName:
                return "--save-master needs a file name, .wav or .flac";
            case Arguments::Problem::secondMaster:
                return "--save-master given twice: " + a.culprit;
            case Arguments::Problem::masterWithoutSong:
                return "--save-master needs a song to master";
        }

        return {};
    }();

    // " (see --help)" is added only to a real problem; Problem::none gives an empty string.
    return text.isEmpty() ? text : text + " (see --help)";
}

juce::String helpText()
{
    juce::String s;
    s << "usage: " << commandName << " [SONG]\n"
      << "       " << commandName << " SONG --save-master OUT\n"
      << "\n"
      << "The mastering desk of " << ondrel::version::productName << ": open a song, hear its master\n"
      << "at equal loudness and save it (24-bit WAV or FLAC, bit for bit what ondrel-render\n"
      << "writes). It needs a graphical session; without one, use ondrel-render SONG OUT.\n"
      << "\n"
      << "  SONG                  a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file to open\n"
      << "  --save-master OUT     save the master of SONG to OUT (.wav or .flac) at once\n"
      << "                        and show its report\n"
      << "  -h, --help            show this help\n"
      << "  --version             show the version and source revision\n"
      << "\n"
      << "Exit status: 1 when there is no display or --save-master fails (the song cannot\n"
      << "be opened or its master saved), 2 for a wrong command line, 3 when --save-master\n"
      << "saved the master of a damaged song as far as it reads. More: man " << commandName << "\n";
    return s;
}

juce::String versionLine()
{
    return juce::String (commandName) + " (" + ondrel::version::productName + ") " + ondrel::version::versionAndRevision;
}

} // namespace ondrel::desk

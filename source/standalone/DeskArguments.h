#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::desk
{

/** The name the packages install the app under, as its messages and help name it. */
constexpr const char* commandName = "zelvarin-ondrel";

/** What the command line asks of the app. */
struct Arguments
{
    enum class Request
    {
        openDesk,
        help,
        version
    };

    /** Why a command line is refused. */
    enum class Problem
    {
        none,
        unknownOption,
        secondSong,
        masterWithoutName,
        secondMaster,
        masterWithoutSong
    };

    Request request = Request::openDesk;
    Problem problem = Problem::none;
    juce::String culprit; // the argument at fault
    juce::File song, master;
};

/** Reads the arguments (without the program's own name); names are relative to `folder`. */
Arguments parseArguments (const juce::StringArray&, const juce::File& folder);

/** One line that says what is wrong with a refused command line. */
juce::String describe (const Arguments&);

/** The text of --help. */
juce::String helpText();

/** The line of --version: the command, the product, the release and the source revision. */
juce::String versionLine();

/** The exit status for a refused command line, as the manual page gives it. */
constexpr int exitUsage = 2;

/** The exit status when the app could not do what it was asked (no display, a failed save). */
constexpr int exitFailure = 1;

/** The exit status when --save-master saved the master of a damaged song, as far as it reads (as ondrel-render's). */
constexpr int exitDamaged = 3;

} // namespace ondrel::desk

// The standalone app: the mastering desk around the front panel, in place of the
// framework's default wrapper, with an entry point of its own that answers the
// command line before the framework starts.

#include "DeskArguments.h"
#include "MainWindow.h"

#include "OndrelProcessor.h"

#include <iostream>
#include <optional>

namespace ondrel::desk
{

namespace
{
    /** Settings live in the user's configuration folder (XDG_CONFIG_HOME or ~/.config). */
    juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "desk";
        options.filenameSuffix = ".settings";
        options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                 .getChildFile ("Halcyra Ondrel")
                                 .getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return options;
    }

    /** "zelvarin-ondrel: MESSAGE" on stderr. */
    void printError (const juce::String& message)
    {
        std::cerr << commandName << ": " << message.toStdString() << std::endl;
    }

    /** Writes the text on stdout; the exit status. */
    int printOut (const juce::String& text)
    {
        std::cout << text.toStdString() << std::flush;

        if (std::cout.good())
            return 0;

        printError ("cannot write to standard output");
        return exitFailure;
    }

    /** Why no window can be opened, or an empty string when the X display answers. */
    juce::String whyNoDisplay()
    {
#if JUCE_LINUX || JUCE_BSD
        const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

        if (name.isEmpty())
            return "no display (DISPLAY is not set)";

        // the library the framework opens for its windows; kept open for it
        static juce::DynamicLibrary x11;

        if (x11.getNativeHandle() == nullptr && ! x11.open ("libX11.so.6"))
            return "no display: cannot load libX11.so.6";

        using InitThreads = int (*)();
        using OpenDisplay = void* (*) (const char*);
        using CloseDisplay = int (*) (void*);
        const auto initThreads = reinterpret_cast<InitThreads> (x11.getFunction ("XInitThreads"));
        const auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
        const auto closeDisplay = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));

        if (initThreads == nullptr || openDisplay == nullptr || closeDisplay == nullptr)
            return "no display: libX11.so.6 is incomplete";

        initThreads(); // before any other call into the library, as the framework does
        auto* display = openDisplay (name.toRawUTF8());

        if (display == nullptr)
            return "no display: cannot open " + name;

        closeDisplay (display);
#endif
        return {};
    }

    /** The exit status when the command line is answered without a window: help,
    version, a wrong command line, no display. */
    std::optional<int> answerWithoutWindow (const Arguments& arguments)
    {
        if (arguments.request == Arguments::Request::help)
            return printOut (helpText());

        if (arguments.request == Arguments::Request::version)
            return printOut (versionLine() + "\n");

        if (arguments.problem != Arguments::Problem::none)
        {
            printError (describe (arguments));
            return exitUsage;
        }

        if (const auto why = whyNoDisplay(); why.isNotEmpty())
        {
            printError (why + "; the desk needs a graphical session (without one: ondrel-render SONG OUT)");
            return exitFailure;
        }

        return std::nullopt;
    }

    /** The arguments after the program's name. */
    juce::StringArray commandLineArguments ([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
    {
#if JUCE_WINDOWS
        return juce::JUCEApplicationBase::getCommandLineParameterArray();
#else
        juce::StringArray arguments;

        for (auto i = 1; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));

        return arguments;
#endif
    }
} // namespace

class DeskApplication : public juce::JUCEApplication
{
public:
    explicit DeskApplication (const Arguments& a) : arguments (a) {}

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look); // dialogs and message boxes too
        properties.setStorageParameters (settingsOptions());
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        processor = std::make_unique<OndrelProcessor>();

        // no input, two outputs; without any device the desk still opens and saves songs
        if (const auto error = devices.initialiseWithDefaultDevices (0, 2); error.isNotEmpty())
            printError ("no audio output (" + error + "); songs can still be opened and saved");

        window = std::make_unique<MainWindow> (*processor, devices, properties.getUserSettings());

        if (arguments.song != juce::File())
            openFromCommandLine (window->getDesk());
    }

    void shutdown() override
    {
        if (window != nullptr)
            window->getDesk().refresh(); // a save that has just finished counts

        if (awaitingSave)
            failSave ("the window was closed before it was saved");

        window.reset();
        devices.closeAudioDevice();
        processor.reset();
        properties.closeFiles();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void systemRequestedQuit() override { quit(); }

    void anotherInstanceStarted (const juce::String&) override {}

private:
    /** Opens the song named on the command line and, with --save-master, saves its
        master; what goes wrong is said on stderr too and, for --save-master, sets
        the exit status as ondrel-render's would be.
    */
    void openFromCommandLine (DeskView& desk)
    {
        const auto saving = arguments.master != juce::File();

        if (! desk.openSong (arguments.song))
        {
            if (saving)
                failSave (desk.getStatus());
            else
                printError (desk.getStatus());

            return;
        }

        if (desk.getSongWarning().isNotEmpty())
            printError ("warning: " + desk.getSongWarning());

        if (! saving)
            return;

        awaitingSave = true;
        desk.onSaveFinished = [this, &desk] (bool saved, const juce::String& reason) {
            if (! awaitingSave) // a later save, from the window
                return;

            awaitingSave = false;

            if (! saved)
                failSave (reason);
            else if (desk.getSongWarning().isNotEmpty())
                setApplicationReturnValue (exitDamaged);
        };
        desk.saveMaster (arguments.master);
    }

    void failSave (const juce::String& reason)
    {
        awaitingSave = false;
        printError ("master not saved: " + reason);
        setApplicationReturnValue (exitFailure);
    }

    const Arguments arguments;
    bool awaitingSave = false; // the save --save-master asked for has not finished yet

    DeskLook look;
    juce::ApplicationProperties properties;
    juce::AudioDeviceManager devices;
    std::unique_ptr<OndrelProcessor> processor;
    std::unique_ptr<MainWindow> window;
};

namespace
{
    Arguments commandLine; // read before the framework starts
}

} // namespace ondrel::desk

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new ondrel::desk::DeskApplication (ondrel::desk::commandLine);
}

extern "C" JUCE_MAIN_FUNCTION
{
#if JUCE_WINDOWS
    const int argc = 0;
    char** argv = nullptr;
#endif
    using namespace ondrel::desk;
    commandLine = parseArguments (commandLineArguments (argc, argv), juce::File::getCurrentWorkingDirectory());

    if (const auto status = answerWithoutWindow (commandLine))
        return *status;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}

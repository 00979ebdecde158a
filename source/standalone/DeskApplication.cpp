// The standalone app: the mastering desk around the front panel, in place of the
// framework's default wrapper.

#include "MainWindow.h"

#include "OndrelProcessor.h"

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

/** The song and, with --save-master, the master to save without asking, from the command line. */
struct Arguments
{
    juce::File song, master;
    juce::String error;
};

Arguments parseArguments (const juce::String& commandLine)
{
    const juce::ArgumentList list ("ondrel", commandLine);
    Arguments a;

    for (auto i = 0; i < list.size(); ++i)
    {
        const auto& argument = list[i];

        if (argument == "--save-master")
        {
            if (i + 1 >= list.size())
                return { {}, {}, "--save-master needs a file name" };

            a.master = list[++i].resolveAsFile();
        }
        else if (a.song == juce::File())
        {
            a.song = argument.resolveAsFile();
        }
    }

    if (a.master != juce::File() && a.song == juce::File())
        a.error = "--save-master needs a song to master";

    return a;
}
} // namespace

class DeskApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        const auto arguments = parseArguments (commandLine);

        if (arguments.error.isNotEmpty())
        {
            std::cerr << "ondrel: " << arguments.error << std::endl;
            setApplicationReturnValue (2);
            quit();
            return;
        }

        juce::LookAndFeel::setDefaultLookAndFeel (&look); // dialogs and message boxes too
        properties.setStorageParameters (settingsOptions());
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        processor = std::make_unique<ondrel::OndrelProcessor>();

        // no input, two outputs; without any device the desk still opens and saves songs
        if (const auto error = devices.initialiseWithDefaultDevices (0, 2); error.isNotEmpty())
            std::cerr << "ondrel: no audio output (" << error << "); songs can still be opened and saved" << std::endl;

        window = std::make_unique<MainWindow> (*processor, devices, properties.getUserSettings());
        auto& desk = window->getDesk();

        if (arguments.song != juce::File() && desk.openSong (arguments.song) && arguments.master != juce::File())
        {
            desk.onSaveFinished = [] (bool saved) {
                if (! saved)
                    getInstance()->setApplicationReturnValue (1);
            };
            desk.saveMaster (arguments.master);
        }
    }

    void shutdown() override
    {
        window.reset();
        devices.closeAudioDevice();
        processor.reset();
        properties.closeFiles();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void systemRequestedQuit() override { quit(); }

    void anotherInstanceStarted (const juce::String&) override {}

private:
    DeskLook look;
    juce::ApplicationProperties properties;
    juce::AudioDeviceManager devices;
    std::unique_ptr<ondrel::OndrelProcessor> processor;
    std::unique_ptr<MainWindow> window;
};

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new DeskApplication();
}

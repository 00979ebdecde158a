#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel::desk
{

/** The desk's file dialogs, a song to open, a file to save its master as and one
    for the master's report, starting in the folder used last (which the settings remember, when there are any).
*/
class FileDialogs
{
public:
    explicit FileDialogs (juce::PropertiesFile* settings);

    /** The song file types the command reads. */
    static const juce::StringArray& songExtensions();

    /** Whether the name has one of those types. */
    static bool isSongName (const juce::String&);

    /** Asks for a song, then calls `open` with it (not when the dialog is dismissed). */
    void chooseSong (std::function<void (const juce::File&)> open);

    /** Asks where to save the master of `song` (.wav unless .flac is chosen), then calls `save` with it. */
    void chooseMaster (const juce::File& song, std::function<void (const juce::File&)> save);

    /** Asks where to save the report of `master` (its name as .html beside it, the
        existing pages listed, replacing one only when confirmed), then calls `save` with it.
    */
    void chooseReport (const juce::File& master, std::function<void (const juce::File&)> save);

    /** The folder the next dialog starts in. */
    void rememberFolder (const juce::File&);

private:
    void chooseTarget (const juce::String& title, const juce::File& suggestion, const juce::String& patterns,
                       const juce::String& extensions, std::function<void (const juce::File&)> save);
    juce::File lastFolder() const;

    juce::PropertiesFile* settings;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (FileDialogs)
};

} // namespace ondrel::desk

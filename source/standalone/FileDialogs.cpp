/*
 * Wraps asynchronous file choosers for opening a song and for saving a master or a report. Each
 * dialog starts in the folder stored in the settings, or in the user's music folder. A single
 * chooser is kept, so launching a dialog replaces the previous one, and each callback runs only
 * when a file was actually chosen. Save dialogs add a missing extension and remember the chosen
 * folder before handing the file on.
 */
#include "FileDialogs.h"

namespace ondrel::desk
{

namespace
{
    const auto lastFolderKey = "lastFolder";
}

FileDialogs::FileDialogs (juce::PropertiesFile* s) : settings (s)
{
}

const juce::StringArray& FileDialogs::songExtensions()
{
    // These extensions are joined into the open dialog's pattern, "*.wav;*.wave;…".
    static const juce::StringArray extensions { ".wav", ".wave", ".aif", ".aiff", ".flac", ".ogg", ".mp3" };
    return extensions;
}

bool FileDialogs::isSongName (const juce::String& name)
{
    // A case-insensitive check on the end of the name: "Take.WAV" counts, "mix.wav.txt" does not.
    for (const auto& extension : songExtensions())
        if (name.endsWithIgnoreCase (extension))
            return true;

    return false;
}

void FileDialogs::chooseSong (std::function<void (const juce::File&)> open)
{
    // Held as a member because an asynchronous chooser must outlive its launchAsync call until the
    // callback has run.
    chooser = std::make_unique<juce::FileChooser> ("Open a song", lastFolder(),
                                                   "*" + songExtensions().joinIntoString (";*"));
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [open] (const juce::FileChooser& c) {
                              // An empty File means the dialog was dismissed.
                              if (c.getResult() != juce::File())
                                  open (c.getResult());
                          });
}

void FileDialogs::chooseMaster (const juce::File& song, std::function<void (const juce::File&)> save)
{
    // For "Song.flac" the suggestion is "Song master.wav" in the last folder.
    const auto suggestion = lastFolder().getChildFile (song.getFileNameWithoutExtension() + " master.wav");
    chooseTarget ("Save the master", suggestion, "*.wav;*.flac", "wav;flac", std::move (save));
}

void FileDialogs::chooseReport (const juce::File& master, std::function<void (const juce::File&)> save)
{
    chooseTarget ("Save the report", master.withFileExtension ("html"), "*.html", "html", std::move (save));
}

/** A save dialog; a name without one of `extensions` gets the first of them. */
void FileDialogs::chooseTarget (const juce::String& title, const juce::File& suggestion, const juce::String& patterns,
                                const juce::String& extensions, std::function<void (const juce::File&)> save)
{
    // Replaces any earlier chooser.
    chooser = std::make_unique<juce::FileChooser> (title, suggestion, patterns);
    // canSelectFiles lists the existing files too, not only the folders
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this, save, extensions] (const juce::FileChooser& c) {
                              auto target = c.getResult();

                              if (target == juce::File())
                                  return;

                              // With "wav;flac", "mix.flac" is kept as it is, while "mix" or
                              // "mix.mp3" becomes "mix.wav".
                              if (! target.hasFileExtension (extensions))
                                  target = target.withFileExtension (extensions.upToFirstOccurrenceOf (";", false, false));

                              // The folder is remembered before save runs, so the next dialog
                              // starts there.
                              rememberFolder (target.getParentDirectory());
                              save (target);
                          });
}

void FileDialogs::rememberFolder (const juce::File& folder)
{
    if (settings != nullptr)
        settings->setValue (lastFolderKey, folder.getFullPathName());
}

juce::File FileDialogs::lastFolder() const
{
    const auto path = settings != nullptr ? settings->getValue (lastFolderKey) : juce::String();

    // A stored path is used only if it is absolute and still names a folder.
    if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
        return juce::File (path);

    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

} // namespace ondrel::desk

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
    static const juce::StringArray extensions { ".wav", ".wave", ".aif", ".aiff", ".flac", ".ogg", ".mp3" };
    return extensions;
}

bool FileDialogs::isSongName (const juce::String& name)
{
    for (const auto& extension : songExtensions())
        if (name.endsWithIgnoreCase (extension))
            return true;

    return false;
}

void FileDialogs::chooseSong (std::function<void (const juce::File&)> open)
{
    chooser = std::make_unique<juce::FileChooser> ("Open a song", lastFolder(),
                                                   "*" + songExtensions().joinIntoString (";*"));
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [open] (const juce::FileChooser& c) {
                              if (c.getResult() != juce::File())
                                  open (c.getResult());
                          });
}

void FileDialogs::chooseMaster (const juce::File& song, std::function<void (const juce::File&)> save)
{
    const auto suggestion = lastFolder().getChildFile (song.getFileNameWithoutExtension() + " master.wav");
    chooser = std::make_unique<juce::FileChooser> ("Save the master", suggestion, "*.wav;*.flac");
    // canSelectFiles lists the existing masters too, not only the folders
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this, save] (const juce::FileChooser& c) {
                              auto target = c.getResult();

                              if (target == juce::File())
                                  return;

                              if (! target.hasFileExtension ("wav;flac"))
                                  target = target.withFileExtension ("wav");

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

    if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
        return juce::File (path);

    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

} // namespace ondrel::desk

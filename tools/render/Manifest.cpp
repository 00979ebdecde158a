/*
 * Builds a run's list of inputs: single files, folders taken as albums, and manifests whose lines
 * name either. addManifest hands each line to addPath, which sends folders to addAlbum and
 * anything else to addFile. Both append to the shared tracks vector. An album records the index of
 * its first track and its count, and its tracks are pushed in one loop, so they stay contiguous in
 * tracks. Errors come back as message strings, and an empty string means success.
 */
#include "Manifest.h"

#include <algorithm>

namespace ondrel::render
{

namespace
{
    // Extensions in the semicolon-separated list form that hasFileExtension takes.
    constexpr auto audioExtensions = "wav;wave;aif;aiff;aifc;flac;ogg;oga;mp3";

    /** Shown name of a path inside a folder shown as `folder`. */
    juce::String childName (const juce::String& folder, const juce::String& name)
    {
        // Adds a slash only when the folder lacks one: "a" with "x.wav" and "a/" with "x.wav" both
        // give "a/x.wav".
        return folder.endsWithChar ('/') ? folder + name : folder + "/" + name;
    }
} // namespace

bool isAudioFileName (const juce::String& fileName)
{
    // Names starting with a dot are refused even with an audio extension, so hidden files such as
    // ".x.wav" are left out.
    return juce::File::createFileWithoutCheckingPath (fileName).hasFileExtension (audioExtensions)
        && ! fileName.startsWithChar ('.');
}

juce::Array<juce::File> albumFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;

    // Not recursive and files only, so subfolders and their contents are skipped.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (isAudioFileName (entry.getFile().getFileName()))
            files.add (entry.getFile());

    // byte order of the names, so every machine and locale sorts alike
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().toStdString() < b.getFileName().toStdString();
    });
    return files;
}

void Catalogue::addFile (const juce::File& file, const juce::String& shownAs, const juce::String& typedAs)
{
    tracks.push_back ({ file, shownAs, -1, typedAs });
}

juce::String Catalogue::addAlbum (const juce::File& folder, const juce::String& shownAs, const juce::String& typedAs)
{
    // The message tells a missing path apart from an existing path that is not a folder.
    if (! folder.isDirectory())
        return "album " + shownAs + (folder.exists() ? " is not a folder" : " does not exist");

    const auto files = albumFiles (folder);

    if (files.isEmpty())
        return "album " + shownAs + " holds no audio files";

    // Runs after the scan, so an empty folder reports "holds no audio files" even when it repeats
    // an earlier album.
    for (const auto& other : albums)
        if (other.folder == folder)
            return "album " + shownAs + " is given twice";

    // firstTrack is the size of tracks before the pushes below, which is the index the album's
    // first file gets.
    CatalogueAlbum album { folder, shownAs, static_cast<int> (tracks.size()), files.size() };
    const auto albumIndex = static_cast<int> (albums.size());

    // When typedAs is empty, every track of the album gets an empty typed name, so nameInMessages
    // falls back to shownAs.
    for (const auto& file : files)
        tracks.push_back ({ file, childName (shownAs, file.getFileName()), albumIndex,
                            typedAs.isEmpty() ? juce::String() : childName (typedAs, file.getFileName()) });

    albums.push_back (album);
    return {};
}

juce::String Catalogue::addPath (const juce::File& file, const juce::String& shownAs, const juce::String& typedAs)
{
    if (file.isDirectory())
        return addAlbum (file, shownAs, typedAs);

    addFile (file, shownAs, typedAs);
    return {};
}

juce::String Catalogue::addManifest (const juce::String& text, const juce::File& base, const juce::String& manifestName,
                                     const juce::String& typedBase)
{
    juce::StringArray lines;
    lines.addLines (text);

    for (auto i = 0; i < lines.size(); ++i)
    {
        // Any carriage return left at the end of the line is removed before the line is used as a
        // path.
        const auto line = lines[i].trimCharactersAtEnd ("\r");

        // Blank and comment lines are skipped but still counted by i, so messages give the
        // manifest's own line numbers.
        if (line.trim().isEmpty() || line.trimStart().startsWithChar ('#'))
            continue;

        // Absolute lines get no typed form, because they are already typed as written.
        const auto typedAs = typedBase.isEmpty() || juce::File::isAbsolutePath (line) ? juce::String() : typedBase + line;

        // Relative lines resolve against base. The first failing line stops the manifest, giving a
        // message like "m.txt:3: album x does not exist", and tracks already added stay in the
        // catalogue.
        if (auto error = addPath (base.getChildFile (line), line, typedAs); error.isNotEmpty())
            return manifestName + ":" + juce::String (i + 1) + ": " + error;
    }

    return {};
}

} // namespace ondrel::render

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ondrel::render
{

/** One input of a run, in the order the user gave it (its index is its place in Catalogue::tracks). */
struct CatalogueTrack
{
    juce::File file;
    juce::String shownAs; // as the user (or the manifest) wrote it
    int album = -1;       // index into Catalogue::albums, or -1 for a track on its own
};

/** A folder whose audio files, in name order, make one album. */
struct CatalogueAlbum
{
    juce::File folder;
    juce::String shownAs;
    int firstTrack = 0, numTracks = 0;
};

/** Every input of a run before it is sliced into shards: single files and whole albums. */
struct Catalogue
{
    std::vector<CatalogueTrack> tracks;
    std::vector<CatalogueAlbum> albums;

    void addFile (const juce::File&, const juce::String& shownAs);

    /** Adds the folder's audio files as one album; returns an error message or an empty string. */
    juce::String addAlbum (const juce::File& folder, const juce::String& shownAs);

    /** Adds a file, or an album where the path names a folder. */
    juce::String addPath (const juce::File&, const juce::String& shownAs);

    /** Adds the manifest's lines: one path a line, relative to `base`; blank lines
        and lines starting with '#' are left out. `manifestName` names it in messages.
    */
    juce::String addManifest (const juce::String& text, const juce::File& base, const juce::String& manifestName);
};

/** The audio files of a folder (not its subfolders or hidden files), sorted by name. */
juce::Array<juce::File> albumFiles (const juce::File& folder);

/** True for the file name extensions the renderer reads. */
bool isAudioFileName (const juce::String& fileName);

} // namespace ondrel::render

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ondrel::render
{

/** One input of a run, in the order the user gave it (its index is its place in Catalogue::tracks). */
struct CatalogueTrack
{
    juce::File file;
    juce::String shownAs;    // as the user (or the manifest) wrote it: its name in reports
    int album = -1;          // index into Catalogue::albums, or -1 for a track on its own
    juce::String typedAs {}; // as the user would type it here, where that differs (a manifest in another folder)

    /** The name in messages: one the user can type to find the file. */
    const juce::String& nameInMessages() const noexcept { return typedAs.isNotEmpty() ? typedAs : shownAs; }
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

    /** `typedAs`: the name as the user would type it, where it differs from `shownAs`. */
    void addFile (const juce::File&, const juce::String& shownAs, const juce::String& typedAs = {});

    /** Adds the folder's audio files as one album; returns an error message or an empty string. */
    juce::String addAlbum (const juce::File& folder, const juce::String& shownAs, const juce::String& typedAs = {});

    /** Adds a file, or an album where the path names a folder. */
    juce::String addPath (const juce::File&, const juce::String& shownAs, const juce::String& typedAs = {});

    /** Adds the manifest's lines: one path a line, relative to `base`; blank lines
        and lines starting with '#' are left out. `manifestName` names it in messages;
        `typedBase` is `base` as the user would type it ("lists/" for lists/m.txt),
        which the tracks' names in messages start with.
    */
    juce::String addManifest (const juce::String& text, const juce::File& base, const juce::String& manifestName,
                              const juce::String& typedBase = {});
};

/** The audio files of a folder (not its subfolders or hidden files), sorted by name. */
juce::Array<juce::File> albumFiles (const juce::File& folder);

/** True for the file name extensions the renderer reads. */
bool isAudioFileName (const juce::String& fileName);

} // namespace ondrel::render

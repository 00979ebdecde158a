#pragma once

#include "render/core/Renderer.h"

#include <functional>

namespace ondrel::render
{

/** A file made from the finished render (a plot, a report), committed together with the audio. */
struct ExtraOutput
{
    juce::File file;
    juce::String kind; // what it is, in messages: "plot"
    juce::String name; // as the user wrote it

    /** Writes the file's content; false when the stream refused it. */
    std::function<bool (const RenderResult&, juce::OutputStream&)> write;
};

/** One render from a file (or a generated source) to a file, with optional extra outputs. */
struct FileTask
{
    juce::File input;       // ignored when `source` is set
    juce::String inputName; // as the user wrote it (or a description of the source)
    juce::File output;      // .wav or .flac
    juce::String outputName;
    std::vector<ExtraOutput> extras;
    bool force = false; // replace existing outputs
    SampleSource* source = nullptr;

    bool fromStandardInput = false; // `input` ignored
    bool toStandardOutput = false;  // `output` ignored; the format is `streamFormat`
    juce::String streamFormat = "wav";
};

/** Checks the paths, opens the input, renders it through a temporary file that
    is moved into place only when complete, together with the extra outputs. Nothing of a
    failed or cancelled render is left behind. A damaged input rendered as far
    as it decodes is done, and said in result.warning.
*/
RenderOutcome renderFile (const FileTask&, const RenderOptions&, RenderResult&);

/** True when both names lead to the same file (also through links and "..") or to the same new path. */
bool isSameFile (const juce::File&, const juce::File&);

} // namespace ondrel::render

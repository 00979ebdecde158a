// The render path on arbitrary bytes read as one container format (the format
// class comes from ONDREL_FUZZ_FORMAT): open and check the input, then render at
// most a few thousand frames into a writer that keeps nothing.

#include "render/core/AudioInput.h"
#include "render/core/NullAudioWriter.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{
/** The file each input is written to; AudioInput opens files by name. */
struct ScratchFile
{
    ScratchFile()
        : file (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("ondrel-fuzz-" + juce::String (getpid()) + ONDREL_FUZZ_EXTENSION))
    {
    }

    ~ScratchFile() { file.deleteFile(); }

    juce::File file;
};

constexpr juce::int64 maxRenderedFrames = 4096;

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "broken: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ScratchFile scratch;

    if (! scratch.file.replaceWithData (data, size))
        return 0;

    using namespace ondrel::render;
    ONDREL_FUZZ_FORMAT format;
    auto opened = openInput (scratch.file, "input", &format);

    if (opened.failed())
    {
        check (opened.getReason().isNotEmpty(), "a refused input without a reason");
        return 0;
    }

    auto& input = *opened;

    check (input.decodedLength >= 0 && input.decodedLength <= input.claimedLength, "decoded length outside the claim");
    check (input.damage.isEmpty() == (input.decodedLength == input.claimedLength), "damage note disagrees with the lengths");
    check (input.source.lengthInSamples == input.decodedLength, "the source runs past the decoded data");

    auto& source = input.source;
    source.lengthInSamples = std::min (source.lengthInSamples, maxRenderedFrames);

    NullAudioWriter writer (source.sampleRate, source.numChannels);
    RenderOptions options;
    options.blockSize = 1024;
    RenderResult result;

    if (render (source, writer, options, result) == RenderOutcome::Kind::done)
        check (writer.framesWritten == source.lengthInSamples, "output length differs from the input length");

    return 0;
}

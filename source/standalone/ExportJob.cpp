/*
 * Runs one master export at a time: start stops any earlier export and clears its result, then
 * launches; work passes both files, a progress callback and the cancel flag to saveMaster, keeping
 * its result.
 */
#include "ExportJob.h"

namespace ondrel::desk
{

void ExportJob::start (const juce::File& songFile, const juce::File& targetFile)
{
    stop();
    song = songFile;
    target = targetFile;
    result = {};
    launch();
}

juce::String ExportJob::work()
{
    result = saveMaster (
        song, target, [this] (juce::int64 done, juce::int64 total) { setProgress (done, total); }, cancelled);
    return result.error;
}

} // namespace ondrel::desk

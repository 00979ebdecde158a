/*
 * Finishes every output file before committing any, so a failed write leaves all targets as they
 * were. A failed commit stops the run, and its reason names which files were replaced and which
 * were not.
 */
#include "render/core/CommitAll.h"

namespace ondrel::render
{

namespace
{
    // Joins, in list order, the shown names of the files whose committed state equals `committed`,
    // with " and "; empty when none match.
    juce::String listNames (const std::vector<SafeOutputFile*>& files, bool committed)
    {
        juce::StringArray names;

        for (auto* file : files)
            if (file->isCommitted() == committed)
                names.add (file->getShownName());

        return names.joinIntoString (" and ");
    }

    /** A failed commit's reason, with which of the files were replaced when there are several. */
    Failure commitFailure (const std::vector<SafeOutputFile*>& files, const SafeOutputFile& file, const Status& commit)
    {
        auto reason = commit.getReason();

        if (! file.isCommitted())
            reason = "cannot move " + file.getShownName() + " into place: " + reason;

        const auto replaced = listNames (files, true), kept = listNames (files, false);

        if (files.size() > 1)
            reason << " (" << (replaced.isEmpty() ? "nothing" : replaced) << " replaced, "
                   << (kept.isEmpty() ? "nothing" : kept) << " not)";

        return { reason };
    }
} // namespace

Status finishAndCommitAll (const std::vector<SafeOutputFile*>& files)
{
    // Every file finishes before any commit, so a failure here returns while nothing has been
    // replaced.
    for (auto* file : files)
        if (auto finished = file->finish(); finished.failed())
            return finished;

    // Stops at the first failed commit. For A, B and C failing at B, the reason ends "(A replaced,
    // B and C not)".
    for (auto* file : files)
        if (const auto committed = file->commit(); committed.failed())
            return commitFailure (files, *file, committed);

    return {};
}

} // namespace ondrel::render

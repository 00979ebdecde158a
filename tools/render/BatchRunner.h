#pragma once

#include "JobPlan.h"

namespace ondrel::render
{

/** Renders the jobs, `jobCount` at a time, with a progress bar on a terminal and
    failures and warnings reported on stderr as they happen. Once the options'
    cancellation token is raised, no job starts and the running ones are waited for.
*/
void runJobs (std::vector<std::unique_ptr<Job>>& jobs, int jobCount, const RenderOptions& options, bool quiet);

} // namespace ondrel::render

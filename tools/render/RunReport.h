#pragma once

#include "CommandLine.h"
#include "JobPlan.h"

namespace ondrel::render
{

/** "ondrel-render: MESSAGE" on stderr. */
void printError (const juce::String& message);

/** "ondrel-render: warning: INPUT: WARNING" on stderr. */
void printWarning (const juce::String& input, const juce::String& warning);

/** Prints the report of a finished (or interrupted) run on stdout (the text report not with --quiet),
    and returns the exit status: 0 when every file was rendered, exitDamaged when
    one of them had a damaged input, 1 otherwise.
*/
int reportRun (const CommandLine&, const RunPlan&, bool interrupted);

} // namespace ondrel::render

#pragma once

#include "render/report/CatalogueSummary.h"

namespace ondrel::render
{

/** 0 when every track was rendered, analysed or skipped; exitDamaged when one warned of damage; 1 otherwise. */
int exitStatus (const CatalogueSummary&);

/** Why the exit status is not 0: a warning line for each damaged track and an error line for each failed one, on stderr. */
void printReasons (const CatalogueSummary&);

struct CommandLine;

/** --summarise: reads the reports named on the command line, prints the table
    (and writes the CSV), and returns the exit status (see exitStatus()).
*/
int summariseReports (const CommandLine&);

} // namespace ondrel::render

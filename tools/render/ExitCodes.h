#pragma once

namespace ondrel::render
{

/** The command's exit status. */
enum ExitCode : int
{
    exitSuccess = 0,
    exitFailure = 1,
    exitDamaged = 3 // every file rendered, but at least one input was damaged
    // a signal that stops the command gives 128 + its number (Interruption::exitStatus)
};

} // namespace ondrel::render

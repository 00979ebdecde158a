#pragma once

#include "render/core/SafeFile.h"

#include <vector>

namespace ondrel::render
{

/** Finishes every file, then commits them in order; nothing is moved into place
    unless all of them were written completely. On a failed move, the reason says
    which of them were and were not replaced.
*/
Status finishAndCommitAll (const std::vector<SafeOutputFile*>& files);

} // namespace ondrel::render

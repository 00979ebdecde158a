// Checks of the framework's private-data trailer at the end of a VST3 state, made
// before the framework reads it. The framework trusts the trailer's size field, and
// reads the private data as a value tree whose counts it also trusts: a damaged
// count makes it loop for minutes, allocate gigabytes or recurse until the stack
// runs out.

#pragma once

#include <cstddef>
#include <vector>

namespace ondrel::vst3
{

/** False when the state ends in the framework's private-data trailer and that
    trailer cannot be read safely: its size field claims more bytes than stand in
    front of it, or its value tree holds a count larger than the bytes left or nests
    deeper than any tree the framework writes. A state without the trailer passes. */
bool privateDataIsSafeToRead (const std::vector<char>& state);

} // namespace ondrel::vst3

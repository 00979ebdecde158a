// Runs a program as a user runs it, without a shell: its arguments as given, text on
// its standard input, its standard output and error captured apart, its exit status,
// and a time limit after which it is killed. POSIX only.

#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace ondrel::test
{

struct ChildRun
{
    enum class End
    {
        exited,     // status is the exit code
        signalled,  // status is the signal's number
        timedOut,   // killed at the time limit
        notStarted, // status is the errno of the failed start
    };

    End end = End::notStarted;
    int status = -1;
    std::string out, err;

    bool succeeded() const noexcept { return end == End::exited && status == 0; }
};

/** Runs the program (the first argument; looked up on PATH when it has no slash) with
    the input written to its standard input, which is then closed, and waits for its
    end, killing it at the time limit. */
ChildRun runChild (const std::vector<std::string>& arguments, const std::string& input = {},
                   std::chrono::milliseconds timeLimit = std::chrono::seconds (60));

/** What happened, for a test's failure message: how it ended and what it wrote to
    its standard error. */
std::string describe (const ChildRun& run);

} // namespace ondrel::test

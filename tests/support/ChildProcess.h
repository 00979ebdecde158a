// Runs a program as a user runs it, without a shell: its arguments as given, text on
// its standard input, its standard output and error captured apart (or sent where the
// test says), its exit status, and a time limit after which it is killed. runChild
// runs it to the end; a Child can be signalled and watched while it runs. POSIX only.

#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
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

/** Where a child's standard output or error goes. */
struct ChildStream
{
    enum class Kind
    {
        captured,   // into ChildRun::out or err
        file,       // a file, made or emptied
        descriptor, // a descriptor of the test's, such as a pseudo-terminal's
        intoOutput, // standard error only: mixed into the output, as a terminal shows both
    };

    Kind kind = Kind::captured;
    std::string path;
    int descriptor = -1;

    static ChildStream captured() { return {}; }
    static ChildStream toFile (std::string file) { return { Kind::file, std::move (file), -1 }; }
    static ChildStream discarded() { return toFile ("/dev/null"); }
    static ChildStream toDescriptor (int fd) { return { Kind::descriptor, {}, fd }; }
    static ChildStream intoOutput() { return { Kind::intoOutput, {}, -1 }; }
};

/** How a child starts. */
struct ChildSetup
{
    /** The program (looked up on PATH when it has no slash) and its arguments. */
    std::vector<std::string> arguments;

    /** Instead of a program: runs in a copy of this process; its result is the exit status. */
    std::function<int()> body;

    /** Written to the standard input, which is then closed. */
    std::string input;

    ChildStream output, errors;

    /** Changes to this process's environment: "NAME=value" sets, "NAME" removes. */
    std::vector<std::string> environment;

    /** RLIMIT_FSIZE, with SIGXFSZ ignored, so that writes past it fail with EFBIG. */
    std::optional<rlim_t> fileSizeLimit;
};

/** A child process from its start to its end; killed, if still running, when it goes. */
class Child
{
public:
    explicit Child (const ChildSetup& setup);
    ~Child();

    Child (const Child&) = delete;
    Child& operator= (const Child&) = delete;

    bool started() const noexcept { return pid > 0; }

    /** Sends the signal while the child runs. */
    void signal (int number);

    /** Takes what the child has written so far and looks whether it has ended (then
        result() says how; wait() gathers what is still in the pipes). */
    bool hasEnded();

    /** Waits until the child has written to its captured standard output; false when
        it closes it or the limit comes first. */
    bool waitForOutput (std::chrono::milliseconds limit);

    /** Feeds the input, gathers both outputs until the child closes them and waits for
        its end, killing it at the time limit. */
    const ChildRun& wait (std::chrono::milliseconds timeLimit = std::chrono::seconds (60));

    const ChildRun& result() const noexcept { return run; }

private:
    [[noreturn]] void becomeChild (const ChildSetup& setup, char* const* argv, char* const* envp);
    bool startFailed();
    void keepParentEnds (const ChildSetup& setup);
    bool exchange (int timeoutMilliseconds);
    bool reap (int options);
    void waitForEnd (std::chrono::steady_clock::time_point deadline);

    struct Streams;
    std::unique_ptr<Streams> streams;
    pid_t pid = -1; // stays once reaped
    bool reaped = false;
    ChildRun run;
};

/** Runs the program (the first argument) with the input on its standard input and waits
    for its end, killing it at the time limit. */
ChildRun runChild (const std::vector<std::string>& arguments, const std::string& input = {},
                   std::chrono::milliseconds timeLimit = std::chrono::seconds (60));

/** The same for a child set up in full. */
ChildRun runChild (const ChildSetup& setup, std::chrono::milliseconds timeLimit = std::chrono::seconds (60));

/** The exit code, or 128 + the signal that ended the child, as a shell tells it; -1 when
    it did not start or was killed at the time limit. */
int exitStatus (const ChildRun& run);

/** What happened, for a test's failure message: how it ended and what it wrote to
    its standard error. */
std::string describe (const ChildRun& run);

} // namespace ondrel::test

/*
 * Runs a program, or a function in place of one, in a forked child: it feeds the child's standard
 * input, collects its output and errors, and records how it ended. The constructor prepares
 * arguments and environment before the fork. becomeChild wires up the descriptors and execs, and a
 * close-on-exec status pipe carries the errno back when the start fails; a successful exec closes
 * that pipe, so the parent's read sees end of file. The parent then polls the pipes in exchange,
 * which wait, hasEnded and waitForOutput call in loops, and reap records the exit code or signal.
 * The destructor kills and reaps a child left running.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

// environmentWith reads the parent's environment through this to build the child's.
extern char** environ;

namespace ondrel::test
{
namespace
{
    using Clock = std::chrono::steady_clock;

    /** A pipe whose ends are closed on exec (the child gets its copies through dup2)
        and when it goes. */
    struct Pipe
    {
        Pipe()
        {
            // A failed pipe2 leaves both ends at -1; close then skips them, and the child's dup2
            // of such an end fails, which ends the start.
            if (::pipe2 (ends, O_CLOEXEC) != 0)
                ends[0] = ends[1] = -1;
        }

        ~Pipe()
        {
            close (0);
            close (1);
        }

        Pipe (const Pipe&) = delete;
        Pipe& operator= (const Pipe&) = delete;

        void close (int end)
        {
            if (ends[end] >= 0)
                ::close (ends[end]);

            // The end is marked -1, so a second close, e.g. from the destructor after
            // keepParentEnds, does nothing instead of closing a reused descriptor number.
            ends[end] = -1;
        }

        int ends[2] { -1, -1 };
    };

    /** Writing to a child that no longer reads raises SIGPIPE, which would end the test
        program: blocked in this thread for the write, and one that came is taken back. */
    class PipeSignalBlocked
    {
    public:
        PipeSignalBlocked()
        {
            sigemptyset (&pipeSignal);
            sigaddset (&pipeSignal, SIGPIPE);
            // The mask is per thread, so only this thread's write gets EPIPE instead of the
            // signal.
            pthread_sigmask (SIG_BLOCK, &pipeSignal, &previous);
        }

        ~PipeSignalBlocked()
        {
            const timespec now {};

            // A SIGPIPE raised while blocked stays pending; a zero timeout takes each pending one
            // away without waiting, so none is delivered once the old mask is back.
            while (sigtimedwait (&pipeSignal, nullptr, &now) > 0)
            {
            }

            pthread_sigmask (SIG_SETMASK, &previous, nullptr);
        }

        PipeSignalBlocked (const PipeSignalBlocked&) = delete;
        PipeSignalBlocked& operator= (const PipeSignalBlocked&) = delete;

    private:
        sigset_t pipeSignal {}, previous {};
    };

    /** The program as given when it has a slash, else the first executable of that name
        on PATH; empty when there is none. */
    std::string findProgram (const std::string& name)
    {
        if (name.find ('/') != std::string::npos)
            return name;

        const auto* path = std::getenv ("PATH");
        std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";

        // The loop also runs at start == size, so a trailing colon gives an empty entry, and an
        // empty entry means the current folder: "/bin::" tries "/bin", "." and ".".
        for (std::size_t start = 0; start <= folders.size();)
        {
            const auto end = std::min (folders.find (':', start), folders.size());
            const auto folder = end > start ? folders.substr (start, end - start) : std::string (".");
            const auto candidate = folder + "/" + name;

            if (::access (candidate.c_str(), X_OK) == 0)
                return candidate;

            start = end + 1;
        }

        return {};
    }

    /** This process's environment with the changes: "NAME=value" sets, "NAME" removes. */
    std::vector<std::string> environmentWith (const std::vector<std::string>& changes)
    {
        // A removal "NAME" has no '=', so all of it is the name. Every variable named by any
        // change is dropped, and then only the "NAME=value" changes are added back.
        const auto nameOf = [] (const std::string& entry) { return entry.substr (0, entry.find ('=')); };
        std::vector<std::string> variables;

        for (auto** v = environ; *v != nullptr; ++v)
        {
            const std::string entry (*v);
            const auto changed = std::any_of (changes.begin(), changes.end(), [&] (const auto& c) { return nameOf (c) == nameOf (entry); });

            if (! changed)
                variables.push_back (entry);
        }

        for (const auto& change : changes)
            if (change.find ('=') != std::string::npos)
                variables.push_back (change);

        return variables;
    }

    /** The strings as the null-terminated array that execve takes. */
    std::vector<char*> pointersTo (std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;

        for (auto& s : strings)
            pointers.push_back (s.data());

        // The pointers point into the strings, which must outlive and stay unchanged while execve
        // uses them; the constructor builds them before the fork.
        pointers.push_back (nullptr);
        return pointers;
    }

    /** Reads what there is; false once the stream has ended. */
    bool readSome (int fd, std::string& into)
    {
        char buffer[4096];
        const auto n = ::read (fd, buffer, sizeof (buffer));

        if (n > 0)
            into.append (buffer, static_cast<std::size_t> (n));

        // EINTR and EAGAIN count as "keep polling"; end of file or any other error returns false,
        // and exchange then closes that end.
        return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
    }

    /** Writes what the pipe takes; false once all is written or the child stopped reading. */
    bool writeSome (int fd, const std::string& input, std::size_t& written)
    {
        const PipeSignalBlocked blocked;
        const auto n = ::write (fd, input.data() + written, input.size() - written);

        if (n > 0)
            written += static_cast<std::size_t> (n);

        // A failure such as EPIPE after the child closed its input returns false, and so does a
        // finished write, so that exchange closes the pipe and the child reads end of file.
        return written < input.size() && (n >= 0 || errno == EINTR || errno == EAGAIN);
    }

    int millisecondsUntil (Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        // The clamp keeps poll's timeout between 0 and 1,000,000 ms, so a passed deadline gives 0
        // and a far one still fits an int.
        return static_cast<int> (std::clamp<decltype (left)> (left, 0, 1000 * 1000));
    }

    /** In the child: tells the parent why it could not start, and ends. */
    [[noreturn]] void failStart (int statusFd)
    {
        // errno is saved first because write may change it; only write and _exit are used, as only
        // calls that are safe in a signal handler may follow the fork. The parent expects exactly
        // sizeof (int) bytes.
        const auto error = errno;
        [[maybe_unused]] const auto n = ::write (statusFd, &error, sizeof (error));
        _exit (127);
    }

    /** In the child: points the standard stream `target` where the setup says. */
    void route (const ChildStream& stream, int target, int pipeEnd, int statusFd)
    {
        // A captured stream uses the pipe end, a file is opened truncated, a descriptor is used as
        // given, and intoOutput on stderr duplicates stdout, which is why stdout must be routed
        // first. The dup2 copy does not carry O_CLOEXEC, so the standard stream survives the exec.
        auto fd = pipeEnd;

        if (stream.kind == ChildStream::Kind::file)
            fd = ::open (stream.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        else if (stream.kind == ChildStream::Kind::descriptor)
            fd = stream.descriptor;
        else if (stream.kind == ChildStream::Kind::intoOutput && target == STDERR_FILENO)
            fd = STDOUT_FILENO;

        if (fd < 0 || ::dup2 (fd, target) < 0)
            failStart (statusFd);
    }
} // namespace

struct Child::Streams
{
    // polls holds the read ends of out and err at 0 and 1 and the write end of in at 2; a -1 there
    // is ignored by poll.
    Pipe in, out, err, status;
    std::string input;
    std::size_t written = 0;
    pollfd polls[3] {};

    /** What the child runs, made before the fork: after it, in a process with threads,
        only calls that are safe in a signal handler may be made. */
    std::string program;
    std::vector<std::string> arguments, environment;
};

Child::Child (const ChildSetup& setup) : streams (std::make_unique<Streams>())
{
    auto& s = *streams;
    s.input = setup.input;
    s.arguments = setup.arguments;
    s.environment = environmentWith (setup.environment);
    s.program = setup.arguments.empty() ? std::string() : findProgram (setup.arguments.front());

    // Without a body or a program, nothing is forked and the errno goes in run.status for
    // describe.
    if (! setup.body && s.program.empty())
    {
        run.status = setup.arguments.empty() ? EINVAL : ENOENT;
        return;
    }

    auto argv = pointersTo (s.arguments);
    auto envp = pointersTo (s.environment);
    pid = ::fork();

    // becomeChild never returns: it ends in execve or _exit.
    if (pid == 0)
        becomeChild (setup, argv.data(), envp.data());

    // Once the parent has closed its write end, the read in startFailed sees end of file as soon
    // as the child's copy closes on exec.
    s.status.close (1);

    if (pid < 0)
        run.status = errno;
    else if (! startFailed())
        keepParentEnds (setup);
}

void Child::becomeChild (const ChildSetup& setup, char* const* argv, char* const* envp)
{
    auto& s = *streams;
    const auto statusFd = s.status.ends[1];

    // stdin always comes from the pipe; with no input the parent closes its write end, so the
    // child reads end of file at once.
    if (::dup2 (s.in.ends[0], STDIN_FILENO) < 0)
        failStart (statusFd);

    route (setup.output, STDOUT_FILENO, s.out.ends[1], statusFd);
    route (setup.errors, STDERR_FILENO, s.err.ends[1], statusFd);

    // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of killing the
    // child.
    if (setup.fileSizeLimit)
    {
        const rlimit limit { *setup.fileSizeLimit, *setup.fileSizeLimit };

        if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
            failStart (statusFd);

        ::signal (SIGXFSZ, SIG_IGN);
    }

    // The status end is closed first, so the parent's startFailed returns while the body runs
    // instead of waiting for it to end.
    if (setup.body)
    {
        ::close (statusFd);
        ::close (s.in.ends[1]);
        _exit (setup.body());
    }

    ::close_range (3, ~0u, CLOSE_RANGE_CLOEXEC); // none of the test's descriptors goes with it
    ::execve (s.program.c_str(), argv, envp);
    // Reached only when execve itself failed.
    failStart (statusFd);
}

bool Child::startFailed()
{
    int error = 0;
    ssize_t n;

    // The read is repeated on EINTR; it blocks until the child either execs and the pipe closes,
    // giving 0 bytes, or writes its errno.
    while ((n = ::read (streams->status.ends[0], &error, sizeof (error))) < 0 && errno == EINTR)
    {
    }

    if (n != static_cast<ssize_t> (sizeof (error)))
        return false;

    ::waitpid (pid, nullptr, 0);
    // The failed child is already reaped, so pid -1 keeps the destructor, signal and reap away
    // from it.
    pid = -1;
    run.status = error;
    return true;
}

void Child::keepParentEnds (const ChildSetup& setup)
{
    auto& s = *streams;
    s.in.close (0);
    s.out.close (1);
    s.err.close (1);
    ::fcntl (s.in.ends[1], F_SETFL, O_NONBLOCK);

    if (s.input.empty())
        s.in.close (1);

    // Ends that carry nothing are closed, and their -1 in polls makes poll skip them.
    if (setup.output.kind != ChildStream::Kind::captured)
        s.out.close (0);

    if (setup.errors.kind != ChildStream::Kind::captured)
        s.err.close (0);

    s.polls[0] = { s.out.ends[0], POLLIN, 0 };
    s.polls[1] = { s.err.ends[0], POLLIN, 0 };
    s.polls[2] = { s.in.ends[1], POLLOUT, 0 };
}

Child::~Child()
{
    if (pid > 0 && ! reaped)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }
}

void Child::signal (int number)
{
    // The reaped check keeps a pid the system may have reused from being signalled.
    if (pid > 0 && ! reaped)
        ::kill (pid, number);
}

/** One round of feeding the input and reading the outputs; false once the child has
    closed them all. */
bool Child::exchange (int timeoutMilliseconds)
{
    auto& s = *streams;
    auto& polls = s.polls;

    if (polls[0].fd < 0 && polls[1].fd < 0 && polls[2].fd < 0)
        return false;

    // EINTR returns true so the caller polls again; any other poll failure ends the exchange.
    if (::poll (polls, 3, timeoutMilliseconds) < 0)
        return errno == EINTR;

    for (auto i = 0; i < 2; ++i)
    {
        // revents also reports hang-up, and the read then returns 0, which closes that end.
        if (polls[i].revents != 0 && ! readSome (polls[i].fd, i == 0 ? run.out : run.err))
        {
            (i == 0 ? s.out : s.err).close (0);
            polls[i].fd = -1;
        }
    }

    if (polls[2].revents != 0 && ! writeSome (polls[2].fd, s.input, s.written))
    {
        s.in.close (1);
        polls[2].fd = -1;
    }

    return true;
}

bool Child::reap (int options)
{
    if (pid <= 0 || reaped)
        return true;

    int status = 0;

    // With WNOHANG, waitpid returns 0 while the child runs, so this returns false. A missing or
    // already reaped child counts as ended.
    if (::waitpid (pid, &status, options) != pid)
        return false;

    reaped = true;
    run.end = WIFEXITED (status) ? ChildRun::End::exited : ChildRun::End::signalled;
    // The status holds the exit code for an exit and the signal number otherwise.
    run.status = WIFEXITED (status) ? WEXITSTATUS (status) : WTERMSIG (status);
    return true;
}

bool Child::hasEnded()
{
    // One non-waiting exchange drains the pipes, so a child blocked on a full pipe can go on and
    // end.
    if (pid > 0 && ! reaped)
        exchange (0);

    return reap (WNOHANG);
}

bool Child::waitForOutput (std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;

    while (run.out.empty() && Clock::now() < deadline && exchange (millisecondsUntil (deadline)))
    {
    }

    return ! run.out.empty();
}

/** Waits for the child's end; kills it when the deadline comes first. */
void Child::waitForEnd (Clock::time_point deadline)
{
    // The pipes are not read here; wait calls this once exchange has found every stream closed or
    // the deadline has passed.
    while (! reap (WNOHANG) && Clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

    if (! reap (WNOHANG))
    {
        ::kill (pid, SIGKILL);
        reap (0);
        // The end is overwritten after the reap, so a killed child reports timedOut with the
        // signal number still in status.
        run.end = ChildRun::End::timedOut;
    }
}

const ChildRun& Child::wait (std::chrono::milliseconds timeLimit)
{
    // A child that never forked or failed to start has no pid to wait for, and its run is returned
    // as it stands.
    if (pid <= 0)
        return run;

    const auto deadline = Clock::now() + timeLimit;

    while (Clock::now() < deadline && exchange (millisecondsUntil (deadline)))
    {
    }

    waitForEnd (deadline);
    return run;
}

ChildRun runChild (const std::vector<std::string>& arguments, const std::string& input, std::chrono::milliseconds timeLimit)
{
    ChildSetup setup;
    setup.arguments = arguments;
    setup.input = input;
    return runChild (setup, timeLimit);
}

ChildRun runChild (const ChildSetup& setup, std::chrono::milliseconds timeLimit)
{
    Child child (setup);
    return child.wait (timeLimit);
}

int exitStatus (const ChildRun& run)
{
    switch (run.end)
    {
        case ChildRun::End::exited:
            return run.status;
        case ChildRun::End::signalled:
            // As shells report it, e.g. SIGKILL (9) gives 137; a timeout or a failed start gives
            // -1.
            return 128 + run.status;
        case ChildRun::End::timedOut:
        case ChildRun::End::notStarted:
            break;
    }

    return -1;
}

std::string describe (const ChildRun& run)
{
    switch (run.end)
    {
        case ChildRun::End::exited:
            return "exited with " + std::to_string (run.status) + "; standard error:\n" + run.err;
        case ChildRun::End::signalled:
            return "ended by signal " + std::to_string (run.status) + "; standard error:\n" + run.err;
        case ChildRun::End::timedOut:
            return "killed at the time limit; standard error:\n" + run.err;
        case ChildRun::End::notStarted:
            break;
    }

    // For a start that failed, status holds the saved errno, e.g. ENOENT when the program is not
    // on PATH.
    return "could not start: " + std::string (std::strerror (run.status));
}

} // namespace ondrel::test

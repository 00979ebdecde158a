#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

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

            ends[end] = -1;
        }

        int ends[2] { -1, -1 };
    };

    /** Writing to a child that no longer reads raises SIGPIPE, which would end the test
        program: blocked in this thread while the child runs, and one that came is
        taken back. The child starts with the mask there was before. */
    class PipeSignalBlocked
    {
    public:
        PipeSignalBlocked()
        {
            sigemptyset (&pipeSignal);
            sigaddset (&pipeSignal, SIGPIPE);
            pthread_sigmask (SIG_BLOCK, &pipeSignal, &previous);
        }

        ~PipeSignalBlocked()
        {
            const timespec now {};

            while (sigtimedwait (&pipeSignal, nullptr, &now) > 0)
            {
            }

            pthread_sigmask (SIG_SETMASK, &previous, nullptr);
        }

        const sigset_t& maskBefore() const noexcept { return previous; }

    private:
        sigset_t pipeSignal {}, previous {};
    };

    /** Starts the program with the pipes as its standard streams: its pid, or -1 with
        the reason in error. */
    pid_t spawn (const std::vector<std::string>& arguments, Pipe& in, Pipe& out, Pipe& err, const sigset_t& mask, int& error)
    {
        std::vector<char*> argv;

        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));

        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, in.ends[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, out.ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, err.ends[1], STDERR_FILENO);

        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        posix_spawnattr_setsigmask (&attributes, &mask);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK);

        pid_t pid = -1;
        error = posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);
        return error == 0 ? pid : -1;
    }

    /** Reads what there is; false once the stream has ended. */
    bool readSome (int fd, std::string& into)
    {
        char buffer[4096];
        const auto n = ::read (fd, buffer, sizeof (buffer));

        if (n > 0)
            into.append (buffer, static_cast<std::size_t> (n));

        return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
    }

    /** Writes what the pipe takes; false once all is written or the child stopped reading. */
    bool writeSome (int fd, const std::string& input, std::size_t& written)
    {
        const auto n = ::write (fd, input.data() + written, input.size() - written);

        if (n > 0)
            written += static_cast<std::size_t> (n);

        return written < input.size() && (n >= 0 || errno == EINTR || errno == EAGAIN);
    }

    /** Feeds the input and gathers both outputs until the child has closed them or the
        deadline has come. */
    void exchange (Pipe& in, Pipe& out, Pipe& err, const std::string& input, ChildRun& run, Clock::time_point deadline)
    {
        ::fcntl (in.ends[1], F_SETFL, O_NONBLOCK);
        std::size_t written = 0;

        if (input.empty())
            in.close (1);

        pollfd polls[] { { out.ends[0], POLLIN, 0 }, { err.ends[0], POLLIN, 0 }, { in.ends[1], POLLOUT, 0 } };

        while (polls[0].fd >= 0 || polls[1].fd >= 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();

            if (left <= 0 || (::poll (polls, 3, static_cast<int> (left)) < 0 && errno != EINTR))
                return;

            for (auto i = 0; i < 2; ++i)
                if (polls[i].revents != 0 && ! readSome (polls[i].fd, i == 0 ? run.out : run.err))
                    polls[i].fd = -1;

            if (polls[2].revents != 0 && ! writeSome (polls[2].fd, input, written))
            {
                in.close (1);
                polls[2].fd = -1;
            }
        }
    }

    /** Waits for the child's end; kills it when the deadline comes first. */
    void waitForEnd (pid_t pid, ChildRun& run, Clock::time_point deadline)
    {
        int status = 0;
        pid_t ended;

        while ((ended = ::waitpid (pid, &status, WNOHANG)) == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));

        if (ended != pid)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            run.end = ChildRun::End::timedOut;
            return;
        }

        run.end = WIFEXITED (status) ? ChildRun::End::exited : ChildRun::End::signalled;
        run.status = WIFEXITED (status) ? WEXITSTATUS (status) : WTERMSIG (status);
    }
} // namespace

ChildRun runChild (const std::vector<std::string>& arguments, const std::string& input, std::chrono::milliseconds timeLimit)
{
    ChildRun run;

    if (arguments.empty())
    {
        run.status = EINVAL;
        return run;
    }

    const PipeSignalBlocked blocked;
    Pipe in, out, err;
    const auto pid = spawn (arguments, in, out, err, blocked.maskBefore(), run.status);

    if (pid < 0)
        return run;

    in.close (0);
    out.close (1);
    err.close (1);

    const auto deadline = Clock::now() + timeLimit;
    exchange (in, out, err, input, run, deadline);
    waitForEnd (pid, run, deadline);
    return run;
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

    return "could not start: " + std::string (std::strerror (run.status));
}

} // namespace ondrel::test

#include "Interruption.h"

#include "render/core/FileSystem.h"
#include "render/core/TemporaryFiles.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <semaphore.h>
#include <unistd.h>

#if _WIN32
#include <windows.h>
#endif

namespace ondrel::render
{

namespace
{
    std::atomic<bool> stopRequested { false };
    std::atomic<int> caughtSignal { 0 };
    std::atomic<bool> finishing { false };
    sem_t wake; // posted by the first signal and by the end of the command

    /** Leaves at once, without waiting for any thread: the temporary files go first. */
    [[noreturn]] void abandon (int signalNumber) noexcept
    {
        reportUnfinishedFiles (fs::standardError);
        removeAllTemporaryFiles();
        _exit (128 + signalNumber);
    }

    extern "C" void onStopSignal (int signalNumber)
    {
        auto first = 0;

        if (! caughtSignal.compare_exchange_strong (first, signalNumber))
            abandon (signalNumber); // the second one: no more waiting

        stopRequested.store (true);
        sem_post (&wake);
    }

    void waitFor (sem_t& semaphore)
    {
        while (sem_wait (&semaphore) != 0 && errno == EINTR)
        {
        }
    }

    /** False when the time ran out. */
    bool waitFor (sem_t& semaphore, int seconds)
    {
        timespec deadline {};
        clock_gettime (CLOCK_REALTIME, &deadline);
        deadline.tv_sec += seconds;

        for (;;)
        {
            if (sem_timedwait (&semaphore, &deadline) == 0)
                return true;

            if (errno != EINTR)
                return false;
        }
    }

#if _WIN32
    // Ctrl-C and Ctrl-Break reach a console program on a thread of their own.
    BOOL WINAPI onConsoleEvent (DWORD event)
    {
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
            return FALSE;

        onStopSignal (SIGINT);
        return TRUE;
    }

    void catchStopSignals()
    {
        SetConsoleCtrlHandler (onConsoleEvent, TRUE);
    }
#else
    void catchStopSignals()
    {
        struct sigaction action
        {};
        action.sa_handler = onStopSignal;
        sigemptyset (&action.sa_mask);
        sigaction (SIGINT, &action, nullptr);
        sigaction (SIGTERM, &action, nullptr);
    }
#endif
} // namespace

Interruption::Interruption()
{
    sem_init (&wake, 0, 0);
    watchdog = std::thread ([this] { watch(); });

    catchStopSignals();
}

Interruption::~Interruption()
{
    finishing.store (true);
    sem_post (&wake);
    watchdog.join();
}

void Interruption::watch()
{
    waitFor (wake);

    if (finishing.load())
        return;

    // a signal: the command has this long to stop by itself
    if (! waitFor (wake, graceSeconds) && ! finishing.load())
        abandon (caughtSignal.load());
}

const std::atomic<bool>& Interruption::stopFlag() noexcept
{
    return stopRequested;
}

bool Interruption::wasInterrupted() noexcept
{
    return caughtSignal.load() != 0;
}

int Interruption::exitStatus() noexcept
{
    return 128 + caughtSignal.load();
}

} // namespace ondrel::render

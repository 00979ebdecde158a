#pragma once

#include <atomic>
#include <thread>

namespace ondrel::render
{

/** SIGINT and SIGTERM (on Windows: Ctrl-C and Ctrl-Break) stop the command, for as
    long as an object of this class lives.

    The first signal raises the stop flag that the renders poll; they remove their
    temporary files and the command exits with 128 + the signal's number. Should a
    render not stop within `graceSeconds` (a decoder stuck in a library call), a
    watchdog names the files not written, removes every temporary file and ends the
    process at once; so does a second signal, from the handler itself.
*/
class Interruption
{
public:
    static constexpr int graceSeconds = 3;

    Interruption();
    ~Interruption();

    /** The flag the renders poll. */
    static const std::atomic<bool>& stopFlag() noexcept;

    static bool wasInterrupted() noexcept;

    /** 128 + the number of the signal that stopped the command (130 for SIGINT, 143 for SIGTERM). */
    static int exitStatus() noexcept;

private:
    std::thread watchdog;

    void watch();

    Interruption (const Interruption&) = delete;
    Interruption& operator= (const Interruption&) = delete;
};

} // namespace ondrel::render

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace ondrel::desk
{

/** One piece of work on a thread of its own, with progress and cancellation,
    watched from the message thread by polling.
*/
class BackgroundJob : private juce::Thread
{
public:
    enum class State
    {
        idle,
        running,
        finished,
        failed,
        cancelled
    };

    explicit BackgroundJob (const juce::String& name) : juce::Thread (name) {}
    ~BackgroundJob() override { stop(); }

    State getState() const noexcept { return state.load(); }
    bool isRunning() const noexcept { return getState() == State::running; }

    /** 0 to 1 while running. */
    double getProgress() const noexcept { return progress.load(); }

    /** Asks the work to stop and waits for it. */
    void stop()
    {
        cancelled.store (true);
        stopThread (-1);
    }

protected:
    /** Starts work() afresh (stopping a previous run first). */
    void launch()
    {
        stop();
        cancelled.store (false);
        progress.store (0.0);
        state.store (State::running);
        startThread();
    }

    /** Does the work; returns an error message, or an empty string on success. */
    virtual juce::String work() = 0;

    void setProgress (juce::int64 done, juce::int64 total) noexcept
    {
        progress.store (total > 0 ? static_cast<double> (done) / static_cast<double> (total) : 0.0);
    }

    std::atomic<bool> cancelled { false };

private:
    void run() override
    {
        const auto error = work();
        state.store (cancelled.load() ? State::cancelled : error.isEmpty() ? State::finished
                                                                           : State::failed);
    }

    std::atomic<State> state { State::idle };
    std::atomic<double> progress { 0.0 };
};

} // namespace ondrel::desk

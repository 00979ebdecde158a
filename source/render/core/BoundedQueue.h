#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace ondrel::render
{

/** A blocking first-in first-out queue of at most `capacity` items between two
    threads. close() lets the consumer drain what is left; abort() wakes
    everybody and makes every later push and pop fail.
*/
template <typename Item>
class BoundedQueue
{
public:
    explicit BoundedQueue (size_t maxItems) : capacity (maxItems) {}

    /** Waits for room; false when the queue was aborted (the item is dropped). */
    bool push (Item item)
    {
        std::unique_lock<std::mutex> lock (mutex);
        notFull.wait (lock, [this] { return aborted || items.size() < capacity; });

        if (aborted)
            return false;

        items.push_back (std::move (item));
        notEmpty.notify_one();
        return true;
    }

    /** Waits for an item; false when the queue was aborted, or closed and empty. */
    bool pop (Item& item)
    {
        std::unique_lock<std::mutex> lock (mutex);
        notEmpty.wait (lock, [this] { return aborted || closed || ! items.empty(); });

        if (aborted || items.empty())
            return false;

        item = std::move (items.front());
        items.pop_front();
        notFull.notify_one();
        return true;
    }

    void close()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        closed = true;
        notEmpty.notify_all();
    }

    void abort()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        aborted = true;
        notEmpty.notify_all();
        notFull.notify_all();
    }

private:
    const size_t capacity;
    std::mutex mutex;
    std::condition_variable notEmpty, notFull;
    std::deque<Item> items;
    bool closed = false, aborted = false;
};

} // namespace ondrel::render

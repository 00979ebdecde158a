#pragma once

#include <atomic>

namespace ondrel::render
{

/** What a render polls to know it should stop: a view of a flag that another
    thread or a signal handler raises. A default token is never cancelled.
*/
class CancellationToken
{
public:
    CancellationToken() = default;
    explicit CancellationToken (const std::atomic<bool>& flag) : source (&flag) {}

    bool isCancelled() const noexcept { return source != nullptr && source->load(); }

private:
    const std::atomic<bool>* source = nullptr;
};

} // namespace ondrel::render

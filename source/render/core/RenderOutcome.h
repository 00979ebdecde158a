#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::render
{

/** How a render ended, from the pipeline up to the exit status. A damaged input
    rendered as far as it decodes is done; the result's warning says what is damaged.
*/
struct [[nodiscard]] RenderOutcome
{
    enum class Kind
    {
        done,
        failed,
        cancelled
    };

    Kind kind = Kind::done;
    juce::String message; // why it failed

    static RenderOutcome success() { return {}; }
    static RenderOutcome failure (const juce::String& reason) { return { Kind::failed, reason }; }
    static RenderOutcome cancellation() { return { Kind::cancelled, {} }; }

    /** The output is complete and in place. */
    bool isRendered() const noexcept { return kind == Kind::done; }

    bool operator== (Kind k) const noexcept { return kind == k; }
    bool operator!= (Kind k) const noexcept { return kind != k; }
};

} // namespace ondrel::render

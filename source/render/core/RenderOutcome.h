#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::render
{

/** How a render ended, from the pipeline up to the exit status. */
struct RenderOutcome
{
    enum class Kind
    {
        done,
        damagedInput, // done, as far as the damaged input decodes
        failed,
        cancelled
    };

    Kind kind = Kind::done;
    juce::String message; // why it failed, or what is damaged about the input

    static RenderOutcome success() { return {}; }
    static RenderOutcome failure (const juce::String& reason) { return { Kind::failed, reason }; }
    static RenderOutcome cancellation() { return { Kind::cancelled, {} }; }
    static RenderOutcome damaged (const juce::String& damage) { return { Kind::damagedInput, damage }; }

    /** The output is complete and in place. */
    bool isRendered() const noexcept { return kind == Kind::done || kind == Kind::damagedInput; }

    bool operator== (Kind k) const noexcept { return kind == k; }
    bool operator!= (Kind k) const noexcept { return kind != k; }
};

} // namespace ondrel::render

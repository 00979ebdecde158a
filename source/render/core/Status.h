#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>

namespace ondrel::render
{

/** Why something could not be done: one line for the user. */
struct Failure
{
    juce::String reason;
};

/** Done, or the failure that stopped it: `return Failure { "..." };` or `return {};`. */
class [[nodiscard]] Status
{
public:
    Status() = default;
    Status (Failure f) : failure (std::move (f)) {}

    bool isOk() const noexcept { return ! failure.has_value(); }
    bool failed() const noexcept { return failure.has_value(); }

    /** The failure's reason; empty when done. */
    juce::String getReason() const { return failure.has_value() ? failure->reason : juce::String(); }

private:
    std::optional<Failure> failure;
};

/** A value, or the failure that kept it from being made. */
template <typename Value>
class [[nodiscard]] Expected
{
public:
    Expected (Value v) : value (std::move (v)) {}
    Expected (Failure f) : failure (std::move (f)) {}

    bool failed() const noexcept { return ! value.has_value(); }

    /** The failure's reason; empty when there is a value. */
    const juce::String& getReason() const noexcept { return failure.reason; }

    /** Done (there is a value), or the failure. */
    Status status() const { return failed() ? Status (failure) : Status(); }

    Value& operator*() noexcept
    {
        jassert (! failed());
        return *value;
    }

    const Value& operator*() const noexcept
    {
        jassert (! failed());
        return *value;
    }

    Value* operator->() noexcept { return &**this; }
    const Value* operator->() const noexcept { return &**this; }

private:
    std::optional<Value> value;
    Failure failure;
};

} // namespace ondrel::render

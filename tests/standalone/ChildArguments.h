/*
 * Holds a program name followed by its arguments as owned strings, plus a null-terminated array of
 * pointers into those strings, ready to pass as argv.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** A program and its arguments as the argv that posix_spawn takes. */
class ChildArguments
{
public:
    ChildArguments (const std::string& program, const juce::StringArray& arguments) : strings { program }
    {
        for (const auto& a : arguments)
            strings.push_back (a.toStdString());

        /* Pointers are taken only after every string has been pushed, because a push_back that
           reallocates would move the strings' buffers. */
        for (auto& s : strings)
            pointers.push_back (s.data());

        pointers.push_back (nullptr);
    }

    const std::string& program() const noexcept { return strings.front(); }
    char* const* argv() noexcept { return pointers.data(); }

private:
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

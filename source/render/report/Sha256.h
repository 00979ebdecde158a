#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace ondrel::render::html
{

/** SHA-256 (FIPS 180-4) of the bytes: what a content security policy's 'sha256-…' source names. */
std::array<juce::uint8, 32> sha256 (const void* data, size_t size);

/** `'sha256-BASE64'` of the text's UTF-8 bytes, the source that lets one inline script run. */
juce::String scriptHashSource (const juce::String& script);

} // namespace ondrel::render::html

/*
 * Makes arbitrary text fit to stand in an HTML page. validText walks the string's UTF-8 bytes one
 * code point at a time through nextCodePoint, which asks sequenceOf for each sequence's length and
 * lower bound, and puts U+FFFD for every rejected sequence or control character. escape runs
 * validText first and then swaps the five markup characters for the references that referenceFor
 * gives.
 */
#include "render/report/HtmlText.h"

namespace ondrel::render::html
{

namespace
{
    constexpr juce::juce_wchar replacement = 0xfffd;

    /** How many continuation bytes follow a lead byte, and the smallest code point such a sequence may hold; none for a byte that cannot lead. */
    bool sequenceOf (unsigned char lead, int& extra, juce::juce_wchar& minimum, juce::juce_wchar& value)
    {
        // Leads 0xc0, 0xc1 and 0xf5 upwards fall through to false, as do lone continuation bytes
        // 0x80 to 0xbf, so each such byte becomes one U+FFFD.
        if (lead < 0x80)
            extra = 0, minimum = 0, value = lead;
        else if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1, minimum = 0x80, value = lead & 0x1f;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2, minimum = 0x800, value = lead & 0x0f;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3, minimum = 0x10000, value = lead & 0x07;
        else
            return false;

        return true;
    }

    /** The code point starting at bytes[i], strictly decoded, and i moved past it; U+FFFD for one invalid byte. */
    juce::juce_wchar nextCodePoint (const unsigned char* bytes, size_t size, size_t& i)
    {
        int extra = 0;
        juce::juce_wchar minimum = 0, value = 0;

        // The last continuation byte sits at index i + extra, so the sequence fits only while that
        // index is below size; a truncated sequence at the end costs one byte and the bytes after
        // it are read again.
        if (! sequenceOf (bytes[i], extra, minimum, value) || i + static_cast<size_t> (extra) >= size)
        {
            ++i;
            return replacement;
        }

        for (auto k = 1; k <= extra; ++k)
        {
            const auto b = bytes[i + static_cast<size_t> (k)];

            if ((b & 0xc0) != 0x80)
            {
                ++i;
                return replacement;
            }

            value = (value << 6) | (b & 0x3f);
        }

        i += static_cast<size_t> (extra) + 1;
        const auto isSurrogate = value >= 0xd800 && value <= 0xdfff;
        // The minimum rejects overlong forms, e.g. E0 80 80 decodes to 0, below 0x800; surrogates
        // and values above U+10FFFF, reachable from an F4 lead, are refused as well.
        return value < minimum || value > 0x10ffff || isSurrogate ? replacement : value;
    }

    const char* referenceFor (juce::juce_wchar c)
    {
        switch (c)
        {
            case '&': return "&amp;";
            case '<': return "&lt;";
            case '>': return "&gt;";
            case '"': return "&quot;";
            case '\'': return "&#39;";
            default: return nullptr;
        }
    }

    bool isControl (juce::juce_wchar c)
    {
        // Carriage return falls in the first range and so becomes U+FFFD, as do DEL and the C1
        // range 0x80 to 0x9f.
        return (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7f && c < 0xa0);
    }
} // namespace

juce::String escape (const juce::String& text)
{
    // Validation comes first so that referenceFor only ever sees whole, allowed code points.
    const auto valid = validText (text);
    juce::String escaped;
    escaped.preallocateBytes (valid.getNumBytesAsUTF8() + 16);

    for (auto p = valid.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (const auto* reference = referenceFor (*p))
            escaped << reference;
        else
            escaped << juce::String::charToString (*p);
    }

    return escaped;
}

juce::String validText (const juce::String& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto size = text.getNumBytesAsUTF8();
    juce::String valid;
    valid.preallocateBytes (size + 4);

    for (size_t i = 0; i < size;)
    {
        const auto c = nextCodePoint (bytes, size, i);
        valid << juce::String::charToString (isControl (c) ? replacement : c);
    }

    return valid;
}

juce::String number (double value, int decimals)
{
    return juce::String (value, decimals);
}

} // namespace ondrel::render::html

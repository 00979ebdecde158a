// Escaping text for the HTML page: what names from files and tags become.

#include "render/report/HtmlText.h"
#include "render/report/Sha256.h"

#include <gtest/gtest.h>

namespace
{

/** Bytes as the command reads names from its command line and from files. */
juce::String utf8 (const char* bytes)
{
    // Reads the bytes as UTF-8 the same way the command does, so malformed bytes reach escape as
    // whatever this reader makes of them.
    return juce::String (juce::CharPointer_UTF8 (bytes));
}

// The UTF-8 encoding of U+FFFD, which stands in for every byte or character that escape refuses.
constexpr auto replacement = "\xef\xbf\xbd";

struct EscapeCase
{
    const char* what;
    const char* text;
    const char* escaped;
};

TEST (HtmlEscape, MarkupQuotesBadBytesAndControlsBecomeHarmless)
{
    // Markup characters become entities. Undecodable bytes, C0 and C1 controls and DEL become
    // U+FFFD, while tab, newline and valid multi-byte text pass unchanged. An existing reference
    // such as "&amp;" is escaped again and not kept as it was.
    const EscapeCase cases[] {
        { "plain text", "01 Opening.wav", "01 Opening.wav" },
        { "a script", "<script>alert(1)</script>.wav", "&lt;script&gt;alert(1)&lt;/script&gt;.wav" },
        { "quotes end no attribute", "a \"b\" 'c'", "a &quot;b&quot; &#39;c&#39;" },
        { "ampersands, also of references", "R&B &amp; &#60;", "R&amp;B &amp;amp; &amp;#60;" },
        { "valid UTF-8 stays", "caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb5" },
        { "a byte that cannot lead", "a\xff"
                                     "b",
          "a\xef\xbf\xbd"
          "b" },
        { "two bytes that cannot lead", "bad \xff\xfe bytes", "bad \xef\xbf\xbd\xef\xbf\xbd bytes" },
        { "control characters", "a\x01"
                                "b\x1b[31m\x7f",
          "a\xef\xbf\xbd"
          "b\xef\xbf\xbd[31m\xef\xbf\xbd" },
        { "a C1 control", "a\xc2\x85"
                          "b",
          "a\xef\xbf\xbd"
          "b" },
        { "tab and newline stay", "a\tb\nc", "a\tb\nc" },
    };

    for (const auto& c : cases)
    {
        const auto escaped = ondrel::render::html::escape (utf8 (c.text));
        EXPECT_EQ (escaped.toStdString(), std::string (c.escaped)) << c.what;
    }
}

// The exact count of U+FFFD depends on the reader, so each case checks only that at least one
// appears and that the result is stable.
TEST (HtmlEscape, MalformedSequencesBecomeReplacementCharactersInValidText)
{
    // how many U+FFFD each becomes depends on how far the string's reader takes the bytes
    const std::pair<const char*, const char*> cases[] {
        { "an overlong slash", "x\xc0\xafy" },
        { "a sequence cut short", "x\xe2\x82" },
        { "an encoded surrogate", "x\xed\xa0\x80y" },
        { "beyond U+10FFFF", "x\xf4\x90\x80\x80y" },
    };

    for (const auto& [what, bytes] : cases)
    {
        const auto escaped = ondrel::render::html::escape (utf8 (bytes));
        EXPECT_TRUE (escaped.startsWith ("x") && escaped.contains (replacement)) << what << ": " << escaped;
        // Escaping the output a second time must change nothing, so the output contains no markup
        // characters and no bytes that would be replaced.
        EXPECT_EQ (ondrel::render::html::escape (escaped), escaped) << what << ": valid UTF-8 without markup";
        // An overlong form of '/' must not decode to a real slash.
        EXPECT_FALSE (escaped.containsChar ('/')) << what << ": no character hides in an overlong form";
    }
}

} // namespace

// scriptHashSource must give the quoted "'sha256-…'" form holding the base64 of the SHA-256 digest
// of the text.
TEST (ScriptHash, IsSha256AsBrowsersCheckIt)
{
    // FIPS 180-4's examples, and a text longer than one block
    const struct
    {
        const char* text;
        const char* source;
    } cases[] {
        { "", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='" },
        { "abc", "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "'sha256-JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE='" },
    };

    // After padding, the 56-byte text needs two 64-byte blocks, because the 0x80 byte and the
    // 8-byte length do not fit in the first block.
    for (const auto& c : cases)
        EXPECT_EQ (ondrel::render::html::scriptHashSource (c.text), c.source) << c.text;
}

#pragma once
// UTF-8 decoding for text layout. Malformed input never stops a layout: each byte that does not
// start a well-formed sequence (overlong forms, surrogates and values past U+10FFFF included)
// reads as one U+FFFD, so every string lays out the same way everywhere.

#include <string>
#include <string_view>

namespace corvane {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

/// Decodes the code point that starts at byte `pos` of `text` and moves `pos` past it.
/// @pre pos < text.size()
char32_t DecodeUtf8(std::string_view text, size_t& pos);

/// Decodes the whole of `text`.
std::u32string DecodeUtf8(std::string_view text);

/// Appends the UTF-8 form of `codepoint` to `out` (invalid code points append U+FFFD).
void AppendUtf8(std::string& out, char32_t codepoint);

/// True when the whole of `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

/// `text` as DecodeUtf8 reads it: each byte that does not start a well-formed sequence becomes
/// U+FFFD, everything else stays as it is.
std::string ValidUtf8(std::string_view text);

} // namespace corvane

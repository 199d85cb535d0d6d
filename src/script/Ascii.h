#pragma once
// Character classes of the script language, which are ASCII ones whatever the host's locale:
// the <cctype> functions are calls into the C library that consult the locale, and the scanners
// ask them of every character.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane::script {

constexpr bool IsAsciiSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr bool IsAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAsciiAlpha(unsigned char c) {
    return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}
constexpr bool IsAsciiAlnum(unsigned char c) {
    return IsAsciiAlpha(c) || IsAsciiDigit(c);
}

/// The index of the first byte of `text` from `from` on that is one of `special`, or (with
/// `stopAtHigh`) not ASCII; `text.size()` when there is none. Eight bytes are tested at a time:
/// lines are mostly plain text, and a byte at a time was a large share of delivering one.
template <char... special>
inline size_t FindAsciiSpecial(std::string_view text, size_t from, bool stopAtHigh = false) {
    constexpr uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
    const char* data = text.data();
    size_t n = text.size(), i = from;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        // A byte of `word ^ c` is zero where the byte is `c`; (x - ONES) & ~x & HIGHS marks the
        // zero bytes of x (and may also mark a byte above a marked one, which is never first).
        uint64_t found = stopAtHigh ? word & HIGHS : 0;
        ((found |= ((word ^ (ONES * static_cast<unsigned char>(special))) - ONES) &
                   ~(word ^ (ONES * static_cast<unsigned char>(special))) & HIGHS),
         ...);
        if (found) {
            // Little-endian: the lowest marked byte comes first in the text.
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<size_t>(__builtin_ctzll(found)) / 8;
            else
                break;
        }
    }
    for (; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if ((stopAtHigh && c >= 0x80) || ((c == static_cast<unsigned char>(special)) || ...))
            return i;
    }
    return n;
}

} // namespace corvane::script

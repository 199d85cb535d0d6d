/*
 * Converts between UTF-8 bytes and code points. Checking and repairing both step through text with
 * the single-character DecodeUtf8, so they agree with it on what is malformed. They tell a bad
 * byte from a genuine U+FFFD by how far `pos` moved: one byte against three. No state outlives a
 * call.
 */
#include "engine/text/Utf8.h"

namespace corvane {

char32_t DecodeUtf8(std::string_view text, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length;
    char32_t value;
    char32_t smallest;
    // `smallest` is the first value that needs this length, which exposes overlong forms: C0 80
    // decodes to 0, below 0x80, and is refused.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    // Must come before the loop, as `byte` does not check its index. A text ending in E2 82 yields
    // two U+FFFD, one per byte.
    if (pos + length > text.size()) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            // Skips the lead alone, so the byte that broke the sequence is read afresh: C3 41
            // gives U+FFFD, then "A".
            ++pos;
            return REPLACEMENT_CHARACTER;
        }
        // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    pos += length;
    return value;
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is enough room.
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        out.push_back(DecodeUtf8(text, pos));
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Replaced before the length is chosen, so a surrogate comes out as the three bytes EF BF BD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = REPLACEMENT_CHARACTER;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsValidUtf8(std::string_view text) {
    // Most texts are plain ASCII, which one pass over the bytes with nothing to decide per byte
    // tells at once (the last valid save checks every text of the record after each line).
    unsigned char any = 0;
    for (char c : text)
        any = static_cast<unsigned char>(any | static_cast<unsigned char>(c));
    // The top bit survives the OR if one byte had it; empty text leaves 0 and counts as valid.
    if (any < 0x80)
        return true;
    for (size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const size_t at = pos;
        // U+FFFD itself is well-formed; a replacement for a bad byte moves on by one byte only.
        if (DecodeUtf8(text, pos) == REPLACEMENT_CHARACTER && pos == at + 1)
            return false;
    }
    return true;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    // Only a starting size: each bad byte grows to three.
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t at = pos;
        const char32_t c = DecodeUtf8(text, pos);
        if (c == REPLACEMENT_CHARACTER && pos == at + 1)
            AppendUtf8(out, c);
        else
            out.append(text.substr(at, pos - at));
    }
    return out;
}

} // namespace corvane

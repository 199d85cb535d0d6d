/*
 * Reads JSON step by step from a text held in memory, for callers that know which value to expect.
 * Each step starts at `p`, moves it past what it accepts, and on a mismatch returns the false that
 * Fail gives after turning the position into a line and column. The reading steps do not skip
 * leading blanks; the caller does that, as SkipValue does around its own calls. Strings with
 * escapes or non-ASCII bytes are built in the shared `scratch`, so a view from one ReadString has
 * to be used or copied before another string is read or skipped.
 */
#include "game/state/JsonCursor.h"

#include <charconv>
#include <cstring>

namespace corvane::game {

// The lead byte settles the length and, for a few leads, a narrower range for the second byte;
// later bytes are 0x80 to 0xBF. A sequence cut off by the end of `text` gives 0, because
// `continuation` checks the size before it looks at a byte.
std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    auto continuation = [&](std::size_t i, unsigned char low, unsigned char high) {
        return i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes. They, and stray
    // continuation bytes, fall through to the final 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1, 0x80, 0xBF) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After 0xE0 a second byte under 0xA0 would be an overlong form of a code point below
        // 0x800; after 0xED one above 0x9F would be a surrogate. So ED A0 80, which would be
        // U+D800, gives 0.
        unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After 0xF0 a second byte under 0x90 would encode something below 0x10000, and after 0xF4
        // one above 0x8F would pass U+10FFFF. Leads from 0xF5 up are past that limit whatever
        // follows.
        unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2, 0x80, 0xBF) &&
                       continuation(3, 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

bool JsonCursor::Fail(const char* what) {
    std::size_t line = 1;
    const char* lineStart = begin;
    for (const char* c = begin; c < p; ++c) {
        if (*c == '\n') {
            ++line;
            lineStart = c + 1;
        }
    }
    error = "not valid JSON at line " + std::to_string(line) + ", column " +
            std::to_string(p - lineStart + 1) + ": " + what;
    return false;
}

bool JsonCursor::ReadLiteral(std::string_view word) {
    // The length is compared first so that the view never reaches past `end`. On a mismatch `p`
    // stays at the start of the word, which is where the error then points.
    if (static_cast<std::size_t>(end - p) < word.size() ||
        std::string_view(p, word.size()) != word) {
        return Fail("a value was expected");
    }
    p += word.size();
    return true;
}

// Must be called with `p` on the opening quote, which is stepped over unchecked. A plain string
// comes back as a view into the input without copying; any other is unescaped into `scratch`, and
// the view points there.
bool JsonCursor::ReadString(std::string_view& value) {
    ++p; // the opening quote
    const char* start = p;
    // Most texts hold no escapes and no bytes beyond ASCII: then the value is the input itself.
    p += PlainStringPrefix(std::string_view(p, static_cast<std::size_t>(end - p)));
    if (p != end && *p == '"') {
        value = std::string_view(start, static_cast<std::size_t>(p - start));
        ++p;
        return true;
    }
    // The plain part already passed is kept, and the loop goes on from the byte that stopped the
    // scan. `assign` also drops what an earlier string left in `scratch`.
    scratch.assign(start, static_cast<std::size_t>(p - start));
    while (p != end) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"') {
            value = scratch;
            ++p;
            return true;
        }
        if (c == '\\') {
            if (!ReadEscape()) {
                return false;
            }
        } else if (c < 0x20) {
            return Fail("a control character must be escaped inside a string");
        } else if (c >= 0x80) {
            // The view ends at `end`, so a sequence cut short by the end of the text is refused as
            // malformed instead of being read beyond it.
            std::size_t length = Utf8SequenceLength(std::string_view(p, end - p));
            if (length == 0) {
                return Fail("the string holds bytes that are not UTF-8");
            }
            scratch.append(p, length);
            p += length;
        } else {
            // `c` is plain here, since every byte that stops the prefix scan was handled above.
            // The prefix is therefore at least one byte long and the loop always advances.
            std::size_t plain = PlainStringPrefix(std::string_view(p, end - p));
            scratch.append(p, plain);
            p += plain;
        }
    }
    return Fail("the text ends inside a string");
}

bool JsonCursor::ReadEscape() {
    ++p; // the backslash
    if (p == end) {
        return Fail("the text ends inside a string");
    }
    char c = *p++;
    switch (c) {
    case '"':
        scratch += '"';
        return true;
    case '\\':
        scratch += '\\';
        return true;
    case '/':
        scratch += '/';
        return true;
    case 'b':
        scratch += '\b';
        return true;
    case 'f':
        scratch += '\f';
        return true;
    case 'n':
        scratch += '\n';
        return true;
    case 'r':
        scratch += '\r';
        return true;
    case 't':
        scratch += '\t';
        return true;
    case 'u':
        break;
    default:
        // Steps back so that the reported column is that of the unknown letter, not of the byte
        // after it.
        --p;
        return Fail("unknown escape in a string");
    }
    // Reads exactly four digits, shifting the earlier ones up by four bits each time: "00e9" gives
    // 0xE9. Both letter cases are accepted.
    auto hex = [&](std::uint32_t& unit) {
        if (end - p < 4) {
            return false;
        }
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            char d = *p++;
            unit <<= 4;
            if (d >= '0' && d <= '9') {
                unit |= static_cast<std::uint32_t>(d - '0');
            } else if (d >= 'a' && d <= 'f') {
                unit |= static_cast<std::uint32_t>(d - 'a' + 10);
            } else if (d >= 'A' && d <= 'F') {
                unit |= static_cast<std::uint32_t>(d - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    };
    std::uint32_t code = 0;
    if (!hex(code)) {
        return Fail("\\u must be followed by four hexadecimal digits");
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
        return Fail("a low surrogate without a high surrogate before it");
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
        std::uint32_t low = 0;
        if (end - p < 2 || p[0] != '\\' || p[1] != 'u') {
            return Fail("a high surrogate must be followed by a low surrogate");
        }
        p += 2;
        if (!hex(low) || low < 0xDC00 || low > 0xDFFF) {
            return Fail("a high surrogate must be followed by a low surrogate");
        }
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    // Writes the code point as UTF-8, six bits to each continuation byte: 0xE9 becomes C3 A9.
    // Surrogates cannot get here, so the result is well-formed like the bytes copied straight from
    // the input.
    if (code < 0x80) {
        scratch += static_cast<char>(code);
    } else if (code < 0x800) {
        scratch += static_cast<char>(0xC0 | (code >> 6));
        scratch += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        scratch += static_cast<char>(0xE0 | (code >> 12));
        scratch += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        scratch += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        scratch += static_cast<char>(0xF0 | (code >> 18));
        scratch += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        scratch += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        scratch += static_cast<char>(0x80 | (code & 0x3F));
    }
    return true;
}

// Judges by the first byte and does not move `p`, so a kind is no promise that the value is
// well-formed: "tru" is still Boolean here and fails in ReadBoolean. At the end of the text Peek
// gives '\0', hence Invalid.
JsonKind JsonCursor::PeekKind() const {
    switch (Peek()) {
    case '"':
        return JsonKind::String;
    case '{':
        return JsonKind::Object;
    case '[':
        return JsonKind::Array;
    case 't':
    case 'f':
        return JsonKind::Boolean;
    case 'n':
        return JsonKind::Null;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
        // Only the form of the number counts, not its size. An integer too large for uint64_t is
        // Integer here, while ReadNumber reports it as a Fraction.
        for (const char* c = p + 1; c != end; ++c) {
            if (*c == '.' || *c == 'e' || *c == 'E') {
                return JsonKind::Fraction;
            }
            if (*c < '0' || *c > '9') {
                break;
            }
        }
        return JsonKind::Integer;
    }
    default:
        return JsonKind::Invalid;
    }
}

bool JsonCursor::ReadNumber(JsonNumber& number) {
    const char* start = p;
    auto digits = [&] {
        const char* first = p;
        while (p != end && *p >= '0' && *p <= '9') {
            ++p;
        }
        return p != first;
    };
    if (p != end && *p == '-') {
        ++p;
    }
    // A leading zero stands alone, as JSON demands. For "012" the number read is 0 and `p` stops
    // at the 1, which the caller then meets where a comma or closing bracket should be.
    if (p != end && *p == '0') {
        ++p;
    } else if (!digits()) {
        return Fail("a digit was expected");
    }
    bool whole = true;
    if (p != end && *p == '.') {
        ++p;
        whole = false;
        if (!digits()) {
            return Fail("a digit was expected after the decimal point");
        }
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        whole = false;
        if (p != end && (*p == '+' || *p == '-')) {
            ++p;
        }
        if (!digits()) {
            return Fail("a digit was expected in the exponent");
        }
    }
    // The spelling points into the input text, not into `scratch`, so reading further strings does
    // not disturb it.
    number.spelling = std::string_view(start, static_cast<std::size_t>(p - start));
    if (whole) {
        // from_chars reports an overflow through `ec`, which leads to the next wider choice:
        // 9223372036854775808 is one too large for int64_t and becomes Unsigned, while
        // -9223372036854775809 fits neither type and ends as a Fraction.
        if (std::from_chars(start, p, number.signedValue).ec == std::errc()) {
            number.kind = JsonNumber::Kind::Signed;
            return true;
        }
        if (*start != '-' && std::from_chars(start, p, number.unsignedValue).ec == std::errc()) {
            number.kind = JsonNumber::Kind::Unsigned;
            return true;
        }
    }
    number.kind = JsonNumber::Kind::Fraction;
    return true;
}

// Whatever does not start with 't' is tried as "false", so ReadLiteral reports any other value.
// `value` is already written when that fails and means something only on success.
bool JsonCursor::ReadBoolean(bool& value) {
    if (Peek() == 't') {
        value = true;
        return ReadLiteral("true");
    }
    value = false;
    return ReadLiteral("false");
}

// Stops right after the value; blanks or text behind it are left for the caller. It reads strings
// through ReadString, so it overwrites `scratch` too.
bool JsonCursor::SkipValue() {
    // Containers not yet closed are kept in `open`, so nesting never deepens the call stack.
    open.clear();
    for (;;) {
        SkipBlanks();
        bool opened = false;
        switch (Peek()) {
        case '{':
            ++p;
            SkipBlanks();
            if (!Consume('}')) {
                // Only a container with contents is pushed; an empty one is already complete.
                // `opened` tells the loop below that the first entry comes next, with no comma
                // before it.
                open.push_back('{');
                opened = true;
            }
            break;
        case '[':
            ++p;
            SkipBlanks();
            if (!Consume(']')) {
                open.push_back('[');
                opened = true;
            }
            break;
        case '"': {
            std::string_view ignored;
            if (!ReadString(ignored)) {
                return false;
            }
            break;
        }
        case 't':
        case 'f': {
            bool ignored = false;
            if (!ReadBoolean(ignored)) {
                return false;
            }
            break;
        }
        case 'n':
            if (!ReadLiteral("null")) {
                return false;
            }
            break;
        default: {
            if (PeekKind() == JsonKind::Invalid) {
                return Fail(p == end ? "the text ends where a value was expected"
                                     : "a value was expected");
            }
            JsonNumber ignored;
            if (!ReadNumber(ignored)) {
                return false;
            }
        }
        }

        // After a value: the key of the next member, the next entry, or the end of containers.
        for (bool next = false; !next;) {
            // With no container open, the value just passed was the outermost one.
            if (open.empty()) {
                return true;
            }
            if (!opened) {
                SkipBlanks();
                char closing = open.back() == '{' ? '}' : ']';
                // A closed container is itself a finished value, so the loop goes round again for
                // the one around it. In "[1,{}]" the comma leads to {}, which is never pushed, and
                // ']' then empties `open`. In "[1,]" the comma is taken first, so ']' is met as a
                // value and refused.
                if (Consume(closing)) {
                    open.pop_back();
                    continue;
                }
                if (!Consume(',')) {
                    if (p == end) {
                        return Fail("the text ends inside an object or array");
                    }
                    return Fail(closing == '}' ? "',' or '}' was expected"
                                               : "',' or ']' was expected");
                }
            }
            // A member's key and colon are passed here, so the outer loop only ever has to deal
            // with values. A comma before '}' fails at the quote check.
            if (open.back() == '{') {
                SkipBlanks();
                std::string_view key;
                if (Peek() != '"') {
                    return Fail("a key in double quotes was expected");
                }
                if (!ReadString(key)) {
                    return false;
                }
                SkipBlanks();
                if (!Consume(':')) {
                    return Fail("':' was expected after the key");
                }
            }
            next = true;
        }
    }
}

} // namespace corvane::game

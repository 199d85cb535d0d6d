#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::game {

/// Length of the well-formed UTF-8 sequence at the start of `text` (1 to 4), or 0 when the bytes
/// there are not well-formed UTF-8 (overlong forms, surrogates and code points past U+10FFFF
/// included).
std::size_t Utf8SequenceLength(std::string_view text);

/// Number of bytes at the start of `text` that stand in a JSON string as they are: printable
/// ASCII other than '"' and '\\'. Looks at eight bytes at a time, since texts are read and
/// written after every line of dialogue.
inline std::size_t PlainStringPrefix(std::string_view text) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull;
    constexpr std::uint64_t HIGHS = 0x8080808080808080ull;
    const char* data = text.data();
    std::size_t size = text.size();
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            std::uint64_t quote = word ^ (ONES * '"');
            std::uint64_t backslash = word ^ (ONES * '\\');
            // The high bit of a byte ends up set when the byte is '"' or '\\' (zero after the
            // xor), below 0x20 or above 0x7F. Borrows only run upwards, so the lowest marked
            // byte is exact.
            std::uint64_t special = (((quote - ONES) & ~quote) | ((backslash - ONES) & ~backslash) |
                                     (word - ONES * 0x20) | word) &
                                    HIGHS;
            if (special != 0) {
                return i + static_cast<std::size_t>(std::countr_zero(special) / 8);
            }
        }
    }
    while (i < size) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
            break;
        }
        ++i;
    }
    return i;
}

/// The kinds of JSON value, as the first bytes of a value tell them.
enum class JsonKind { Null, Boolean, Integer, Fraction, String, Object, Array, Invalid };

/// A JSON number as written: an integer that fits int64_t or uint64_t comes with its value;
/// anything else (fraction, exponent, or too large) as a Fraction with its spelling only.
struct JsonNumber {
    enum class Kind { Signed, Unsigned, Fraction } kind = Kind::Signed;
    std::int64_t signedValue = 0;
    std::uint64_t unsignedValue = 0;
    std::string_view spelling;
};

/// A position in a JSON text (RFC 8259, read strictly) with the steps that a reader which knows
/// the shape of its data needs: it reads the values it expects straight into its fields and
/// skips, while still checking, the ones it does not know. Every failing step returns false and
/// leaves a reason naming line and column in Error().
class JsonCursor {
public:
    explicit JsonCursor(std::string_view text)
        : begin(text.data()), p(text.data()), end(text.data() + text.size()) {}

    void SkipBlanks() {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
            ++p;
        }
    }
    bool AtEnd() const { return p == end; }
    /// The next byte, or '\0' at the end.
    char Peek() const { return p == end ? '\0' : *p; }
    /// Steps over `c` when it is the next byte.
    bool Consume(char c) {
        if (p != end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    /// Steps over `bytes` when the text goes on with exactly them.
    bool ConsumeExactly(std::string_view bytes) {
        // Keys are a few bytes long: comparing in place beats calling out to memcmp.
        if (static_cast<std::size_t>(end - p) < bytes.size()) {
            return false;
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (p[i] != bytes[i]) {
                return false;
            }
        }
        p += bytes.size();
        return true;
    }
    /// What kind of value starts at the next byte.
    JsonKind PeekKind() const;

    /// Reads the string that starts here. The view is valid until the next string is read.
    bool ReadString(std::string_view& value);
    bool ReadNumber(JsonNumber& number);
    /// Reads `true` or `false`.
    bool ReadBoolean(bool& value);
    /// Steps over one whole value of any kind, checking its syntax.
    bool SkipValue();

    /// Records a syntax failure at the current position; always false.
    bool Fail(const char* what);
    const std::string& Error() const { return error; }

private:
    bool ReadEscape();
    bool ReadLiteral(std::string_view word);

    const char* begin;
    const char* p;
    const char* end;
    std::string scratch;
    std::vector<char> open;
    std::string error;
};

} // namespace corvane::game

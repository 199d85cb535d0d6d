#pragma once

#include <charconv>
#include <cstdint>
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
std::size_t PlainStringPrefix(std::string_view text);

/// A strict JSON reader (RFC 8259) that hands what it reads to a handler as events instead of
/// building a document, so a record can be filled in one pass. It exists because the save text
/// is read after every line of dialogue; general-purpose readers spend most of that time
/// building strings character by character.
///
/// The handler provides, each returning false to stop the reading:
///   Null(), Boolean(bool), Integer(int64_t), Unsigned(uint64_t), Fraction(string_view spelling),
///   String(string_view), Key(string_view), StartObject(), EndObject(), StartArray(), EndArray().
/// Integers that fit neither int64_t nor uint64_t arrive as Fraction. Views are valid only
/// during the call.
class JsonEvents {
public:
    /// Reads `text` whole. False when the handler stopped, or when the text is not one JSON value
    /// (then `error` tells what and where, by line and column).
    template <class Handler> bool Read(std::string_view text, Handler& handler);

    /// Why the text was refused; empty when the handler stopped the reading.
    const std::string& Error() const { return error; }

private:
    bool Fail(const char* what);
    void SkipBlanks() {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
            ++p;
        }
    }
    bool Expect(char c, const char* what) {
        if (p == end || *p != c) {
            return Fail(what);
        }
        ++p;
        return true;
    }
    bool ReadString(std::string_view& value);
    bool ReadEscape();
    bool ReadLiteral(std::string_view word);
    template <class Handler> bool ReadNumber(Handler& handler);

    const char* begin = nullptr;
    const char* p = nullptr;
    const char* end = nullptr;
    std::string scratch;
    std::vector<char> open;
    std::string error;
};

template <class Handler> bool JsonEvents::ReadNumber(Handler& handler) {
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
    std::string_view spelling(start, static_cast<std::size_t>(p - start));
    if (whole) {
        std::int64_t integer = 0;
        auto signedResult = std::from_chars(start, p, integer);
        if (signedResult.ec == std::errc()) {
            return handler.Integer(integer);
        }
        std::uint64_t unsignedInteger = 0;
        if (*start != '-' && std::from_chars(start, p, unsignedInteger).ec == std::errc()) {
            return handler.Unsigned(unsignedInteger);
        }
    }
    return handler.Fraction(spelling);
}

template <class Handler> bool JsonEvents::Read(std::string_view text, Handler& handler) {
    begin = p = text.data();
    end = text.data() + text.size();
    open.clear();
    error.clear();

    // Each turn reads one value; a container's contents are read on later turns, with `open`
    // holding the containers not yet closed, so nesting never deepens the call stack.
    for (;;) {
        SkipBlanks();
        if (p == end) {
            return Fail("the text ends where a value was expected");
        }
        bool ok = true;
        bool opened = false;
        switch (*p) {
        case '{':
            ++p;
            if (!handler.StartObject()) {
                return false;
            }
            SkipBlanks();
            if (p != end && *p == '}') {
                ++p;
                ok = handler.EndObject();
            } else {
                open.push_back('{');
                opened = true;
            }
            break;
        case '[':
            ++p;
            if (!handler.StartArray()) {
                return false;
            }
            SkipBlanks();
            if (p != end && *p == ']') {
                ++p;
                ok = handler.EndArray();
            } else {
                open.push_back('[');
                opened = true;
            }
            break;
        case '"': {
            std::string_view value;
            if (!ReadString(value)) {
                return false;
            }
            ok = handler.String(value);
            break;
        }
        case 't':
            if (!ReadLiteral("true")) {
                return false;
            }
            ok = handler.Boolean(true);
            break;
        case 'f':
            if (!ReadLiteral("false")) {
                return false;
            }
            ok = handler.Boolean(false);
            break;
        case 'n':
            if (!ReadLiteral("null")) {
                return false;
            }
            ok = handler.Null();
            break;
        default:
            if (*p == '-' || (*p >= '0' && *p <= '9')) {
                if (!ReadNumber(handler)) {
                    return false;
                }
                break;
            }
            return Fail("a value was expected");
        }
        if (!ok) {
            return false;
        }

        // After a value: the key of the next member, the next entry, or the end of containers.
        for (bool next = false; !next;) {
            if (open.empty()) {
                SkipBlanks();
                if (p != end) {
                    return Fail("the text goes on after the value");
                }
                return true;
            }
            if (!opened) {
                SkipBlanks();
                if (p == end) {
                    return Fail("the text ends inside an object or array");
                }
                char closing = open.back() == '{' ? '}' : ']';
                if (*p == closing) {
                    ++p;
                    open.pop_back();
                    if (!(closing == '}' ? handler.EndObject() : handler.EndArray())) {
                        return false;
                    }
                    continue;
                }
                if (!Expect(',', open.back() == '{' ? "',' or '}' was expected"
                                                    : "',' or ']' was expected")) {
                    return false;
                }
            }
            if (open.back() == '{') {
                SkipBlanks();
                std::string_view key;
                if (p == end || *p != '"') {
                    return Fail("a key in double quotes was expected");
                }
                if (!ReadString(key)) {
                    return false;
                }
                if (!handler.Key(key)) {
                    return false;
                }
                SkipBlanks();
                if (!Expect(':', "':' was expected after the key")) {
                    return false;
                }
            }
            next = true;
        }
    }
}

} // namespace corvane::game

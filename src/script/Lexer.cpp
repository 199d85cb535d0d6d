/*
 * Two independent scanners over script text, neither keeping state between calls. `SplitLines`
 * counts newlines to size its result, then `SplitLinesInto` cuts the lines and has `MeasureLine`
 * record indentation and blankness. `TokenizeExpression` moves the caller's `pos` through one
 * expression, sorting words with the identifier predicates and `KeywordKind`. Bad input is added
 * to the caller's error list and scanning goes on, so one call can report several errors.
 */
#include "script/Lexer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "script/Ascii.h"

namespace corvane::script {

namespace {

/// The line of `text` from `start` to `end` (its "\n" or the end of the text).
SourceLine MeasureLine(std::string_view text, size_t start, size_t end, int number) {
    SourceLine line;
    line.number = number;
    line.text = text.substr(start, end - start);
    // Drops the "\r" of a "\r\n" ending, so a line holding nothing else counts as empty and not as
    // white space.
    if (!line.text.empty() && line.text.back() == '\r')
        line.text.remove_suffix(1);
    size_t i = 0;
    // `indent` is a width while `i` counts bytes: a tab and two spaces give an indent of 6 but a
    // `contentStart` of 3.
    while (i < line.text.size() && (line.text[i] == ' ' || line.text[i] == '\t')) {
        line.indent += line.text[i] == '\t' ? 4 : 1;
        ++i;
    }
    line.contentStart = i;
    bool empty = i == line.text.size();
    line.whitespaceOnly = empty && i > 0;
    line.comment = HasPair(line.text, i, '/', '/');
    line.blank = empty || line.comment;
    return line;
}

} // namespace

size_t CountLines(std::string_view text, size_t begin, size_t end) {
    size_t count = 0;
    // The step past each match keeps `memchr` from finding the same newline again. Once no newline
    // is left it returns null, which ends the loop.
    for (const char* at = text.data() + begin;
         (at = static_cast<const char*>(std::memchr(at, '\n', text.data() + end - at))); ++at)
        ++count;
    return count;
}

void SplitLinesInto(std::string_view text, size_t begin, size_t end, int firstNumber,
                    SourceLine* out) {
    size_t start = begin;
    int number = firstNumber;
    // The second condition writes an empty last line: in "a\n", of size 2, `start` and `end` are
    // both 2 after "a", so an empty line follows. When `end` is a line's start further up, the
    // loop stops before that line.
    while (start < end || (start == end && end == text.size())) {
        size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos)
            stop = text.size();
        *out++ = MeasureLine(text, start, stop, number++);
        if (stop == text.size())
            break;
        start = stop + 1;
    }
}

std::vector<SourceLine> SplitLines(const std::string& text) {
    // A text with n newlines has n + 1 lines, even when it is empty, so the vector is filled
    // exactly.
    std::vector<SourceLine> lines(CountLines(text, 0, text.size()) + 1);
    SplitLinesInto(text, 0, text.size(), 1, lines.data());
    return lines;
}

// Bytes from 0x80 up are accepted undecoded, which keeps multi-byte UTF-8 characters whole. The
// parameter is unsigned because a plain `char` may be negative and fail that comparison.
static bool IsIdentifierStart(unsigned char c) {
    return IsAsciiAlpha(c) || c == '_' || c >= 0x80;
}
// The dot may occur inside a word, so `A.B` is one token and not three.
static bool IsIdentifierPart(unsigned char c) {
    return IsAsciiAlnum(c) || c == '_' || c == '.' || c >= 0x80;
}

// The match is exact, so "True" stays an identifier. Word operators share the kinds of their
// symbols: "is" and "==" are both `Equal`, "to" and "=" both `Assign`.
static TokenKind KeywordKind(std::string_view word) {
    static constexpr struct {
        std::string_view word;
        TokenKind kind;
    } keywords[] = {
        {"true", TokenKind::True},     {"false", TokenKind::False},
        {"and", TokenKind::And},       {"or", TokenKind::Or},
        {"xor", TokenKind::Xor},       {"not", TokenKind::Not},
        {"is", TokenKind::Equal},      {"eq", TokenKind::Equal},
        {"neq", TokenKind::NotEqual},  {"gt", TokenKind::Greater},
        {"lt", TokenKind::Less},       {"gte", TokenKind::GreaterEqual},
        {"lte", TokenKind::LessEqual}, {"to", TokenKind::Assign},
        {"as", TokenKind::As},
    };
    for (const auto& keyword : keywords)
        if (word == keyword.word)
            return keyword.kind;
    return TokenKind::Identifier;
}

// Tokens carry the given `line`, and columns are 1-based byte offsets in `text`, not in the
// expression. For `{$x}` with `pos` 1 in `Brace` mode, the variable gets column 2, `pos` ends at 4
// and the `End` token gets column 5.
void TokenizeExpression(std::string_view text, size_t& pos, ExpressionEnd end, int line,
                        const std::string& file, Diagnostics& errors, std::vector<Token>& tokens) {
    tokens.clear();
    auto error = [&](size_t at, const std::string& message) {
        errors.push_back({file, line, static_cast<int>(at) + 1, message});
    };
    // `at` is a copy because operators pass `pos` itself. Setting `pos` moves the scan past an
    // operator; for words, already scanned, it changes nothing.
    auto add = [&](TokenKind kind, size_t at, size_t length) {
        Token token;
        token.kind = kind;
        token.text = text.substr(at, length);
        token.line = line;
        token.column = static_cast<int>(at) + 1;
        tokens.push_back(std::move(token));
        pos = at + length;
    };
    bool closed = false;
    while (pos < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c == ' ' || c == '\t') {
            ++pos;
            continue;
        }
        // Tested only between tokens, so a "}" inside a string literal does not end the
        // expression.
        if (end == ExpressionEnd::Brace && c == '}') {
            ++pos;
            closed = true;
            break;
        }
        // Must come before the operators, or ">>" would become two `Greater` tokens, as it does in
        // `Brace` mode.
        if (end == ExpressionEnd::Statement && HasPair(text, pos, '>', '>')) {
            closed = true;
            break;
        }
        auto next = [&](size_t offset) -> char {
            return pos + offset < text.size() ? text[pos + offset] : '\0';
        };
        // A sign is a separate token, and a dot counts only with a digit after it: "1.2.3" gives
        // 1.2 and .3, while "1e5" gives 1 and the identifier `e5`.
        if (IsAsciiDigit(c) || (c == '.' && IsAsciiDigit(static_cast<unsigned char>(next(1))))) {
            size_t start = pos;
            while (pos < text.size() && IsAsciiDigit(static_cast<unsigned char>(text[pos])))
                ++pos;
            if (pos < text.size() && text[pos] == '.' &&
                IsAsciiDigit(static_cast<unsigned char>(next(1)))) {
                ++pos;
                while (pos < text.size() && IsAsciiDigit(static_cast<unsigned char>(text[pos])))
                    ++pos;
            }
            Token token;
            token.kind = TokenKind::Number;
            token.text = text.substr(start, pos - start);
            token.line = line;
            token.column = static_cast<int>(start) + 1;
            float value = 0;
            auto result = std::from_chars(token.text.data(), token.text.data() + token.text.size(),
                                          value, std::chars_format::fixed);
            // `from_chars` leaves `value` untouched when the number is out of range, so the token
            // is still added, with number 0.
            if (result.ec != std::errc())
                error(start, "the number " + token.text + " is out of range");
            token.number = value;
            tokens.push_back(std::move(token));
            continue;
        }
        if (c == '"') {
            size_t start = pos++;
            std::string value;
            bool terminated = false;
            while (pos < text.size()) {
                char ch = text[pos];
                // The character after a backslash loses its special meaning, so an escaped quote
                // does not end the string. A backslash that ends the text is kept as it is.
                if (ch == '\\' && pos + 1 < text.size()) {
                    char escaped = text[pos + 1];
                    value += escaped == 'n' ? '\n' : escaped;
                    pos += 2;
                    continue;
                }
                if (ch == '"') {
                    ++pos;
                    terminated = true;
                    break;
                }
                value += ch;
                ++pos;
            }
            // The scan has then reached the end of the text, so the missing end marker is reported
            // as well.
            if (!terminated) {
                error(start, "this string has no closing \"");
            }
            Token token;
            token.kind = TokenKind::String;
            token.text = std::move(value);
            token.line = line;
            token.column = static_cast<int>(start) + 1;
            tokens.push_back(std::move(token));
            continue;
        }
        if (c == '$') {
            size_t start = pos++;
            while (pos < text.size() && IsIdentifierPart(static_cast<unsigned char>(text[pos])))
                ++pos;
            if (pos == start + 1) {
                error(start, "expected a variable name after $");
                continue;
            }
            add(TokenKind::Variable, start, pos - start);
            continue;
        }
        if (IsIdentifierStart(c) ||
            (c == '.' && IsIdentifierStart(static_cast<unsigned char>(next(1))))) {
            // ".Case" is an enum case whose enum the context decides.
            size_t start = pos++;
            while (pos < text.size() && IsIdentifierPart(static_cast<unsigned char>(text[pos])))
                ++pos;
            std::string_view word = text.substr(start, pos - start);
            add(KeywordKind(word), start, pos - start);
            continue;
        }
        auto two = [&](const char* symbol) { return HasPair(text, pos, symbol[0], symbol[1]); };
        // Two-character operators are tried before the single ones, or "<=" would come out as
        // `Less` and `Assign`.
        if (two("==")) {
            add(TokenKind::Equal, pos, 2);
            continue;
        }
        if (two("!=")) {
            add(TokenKind::NotEqual, pos, 2);
            continue;
        }
        if (two("<=")) {
            add(TokenKind::LessEqual, pos, 2);
            continue;
        }
        if (two(">=")) {
            add(TokenKind::GreaterEqual, pos, 2);
            continue;
        }
        if (two("&&")) {
            add(TokenKind::And, pos, 2);
            continue;
        }
        if (two("||")) {
            add(TokenKind::Or, pos, 2);
            continue;
        }
        if (two("+=")) {
            add(TokenKind::PlusAssign, pos, 2);
            continue;
        }
        if (two("-=")) {
            add(TokenKind::MinusAssign, pos, 2);
            continue;
        }
        if (two("*=")) {
            add(TokenKind::StarAssign, pos, 2);
            continue;
        }
        if (two("/=")) {
            add(TokenKind::SlashAssign, pos, 2);
            continue;
        }
        if (two("%=")) {
            add(TokenKind::PercentAssign, pos, 2);
            continue;
        }
        switch (c) {
        case '+':
            add(TokenKind::Plus, pos, 1);
            continue;
        case '-':
            add(TokenKind::Minus, pos, 1);
            continue;
        case '*':
            add(TokenKind::Star, pos, 1);
            continue;
        case '/':
            add(TokenKind::Slash, pos, 1);
            continue;
        case '%':
            add(TokenKind::Percent, pos, 1);
            continue;
        case '(':
            add(TokenKind::LeftParen, pos, 1);
            continue;
        case ')':
            add(TokenKind::RightParen, pos, 1);
            continue;
        case ',':
            add(TokenKind::Comma, pos, 1);
            continue;
        case '<':
            add(TokenKind::Less, pos, 1);
            continue;
        case '>':
            add(TokenKind::Greater, pos, 1);
            continue;
        case '!':
            add(TokenKind::Not, pos, 1);
            continue;
        case '^':
            add(TokenKind::Xor, pos, 1);
            continue;
        case '=':
            add(TokenKind::Assign, pos, 1);
            continue;
        default:
            break;
        }
        // A lone "&" or "|" ends up here. Bytes from 0x80 up were taken as identifiers, so the
        // quoted character is never part of a multi-byte one.
        error(pos, std::string("unexpected character '") + text[pos] + "' in an expression");
        ++pos;
    }
    if (!closed)
        error(pos, end == ExpressionEnd::Brace ? "this expression has no closing }"
                                               : "this statement has no closing >>");
    // Added after errors too, so a reader can stop at `End`; an empty expression yields just this
    // token.
    Token last;
    last.kind = TokenKind::End;
    last.line = line;
    last.column = static_cast<int>(pos) + 1;
    tokens.push_back(last);
}

} // namespace corvane::script

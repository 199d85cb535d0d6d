#pragma once
// Splits script text into source lines and expression text into tokens.

#include <string>
#include <string_view>
#include <vector>

#include "script/Diagnostic.h"

namespace corvane::script {

/// Whether `text` holds the characters `a`, `b` at `at`.
inline bool HasPair(std::string_view text, size_t at, char a, char b) {
    return at + 1 < text.size() && text[at] == a && text[at + 1] == b;
}

/// One line of a script file.
struct SourceLine {
    int number = 0;
    /// The line without its end, pointing into the text that was split.
    std::string_view text;
    /// Width of the leading white space (a tab counts as 4).
    int indent = 0;
    /// Byte offset of the first character that is not white space.
    size_t contentStart = 0;
    /// Nothing but white space or a comment.
    bool blank = false;
    /// A comment and nothing else.
    bool comment = false;
    /// Nothing at all but white space, and at least one white space character.
    bool whitespaceOnly = false;
};

/// Splits `text` into lines ("\n" or "\r\n"), measuring indentation and blankness. The lines
/// point into `text`, which must outlive them.
std::vector<SourceLine> SplitLines(const std::string& text);
/// The number of "\n" in `text` from `begin` to `end`.
size_t CountLines(std::string_view text, size_t begin, size_t end);
/// Writes the lines that start from `begin` (a line's start) to `end` (a line's start, or the
/// end of the text, whose last line is then written too) to `out`, numbered from `firstNumber`:
/// a share of `SplitLines`, whose lines they are.
void SplitLinesInto(std::string_view text, size_t begin, size_t end, int firstNumber,
                    SourceLine* out);

enum class TokenKind {
    Number,
    String,
    Variable,
    Identifier,
    True,
    False,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    LeftParen,
    RightParen,
    Comma,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    And,
    Or,
    Xor,
    Not,
    Assign,
    PlusAssign,
    MinusAssign,
    StarAssign,
    SlashAssign,
    PercentAssign,
    As,
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    /// The token as written; for a string literal its unescaped contents.
    std::string text;
    float number = 0;
    int line = 0;
    int column = 0;
};

/// How an expression ends in the surrounding text.
enum class ExpressionEnd {
    /// At a "}" (inline expression); the "}" is consumed.
    Brace,
    /// At ">>" (statement); the ">>" is not consumed.
    Statement,
};

/// Tokenizes the expression that starts at `pos` of `text` (line `line`), up to its end marker,
/// into `tokens` (emptied first, so that one list serves a whole file without reallocating).
/// On return `pos` is just past the expression (past the "}" for `Brace`). Appends errors to
/// `errors` for unknown characters, unterminated strings and a missing end; the list always ends
/// with an `End` token.
void TokenizeExpression(std::string_view text, size_t& pos, ExpressionEnd end, int line,
                        const std::string& file, Diagnostics& errors, std::vector<Token>& tokens);

} // namespace corvane::script

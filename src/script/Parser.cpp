/*
 * Builds the syntax tree of a script: nodes with their headers, and bodies of lines, options and
 * statements with the expressions in them. `Parse` splits the text into lines and gives them to a
 * `FileParser`, or, when there is a crew and enough lines, cuts them at node starts and joins the
 * partial trees and errors in file order. `ParseBlock` walks a body through the shared line
 * position `pos` and calls itself, through the option, if and once parsers, for nested bodies.
 * Expressions are tokenized into one reused list and read by a short-lived `ExpressionParser`.
 * Problems are added to the diagnostics and reading goes on, so a tree may come with errors and
 * with placeholder expressions.
 */
#include "script/Parser.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "script/Ascii.h"
#include "script/Lexer.h"
#include "script/SharedWork.h"

namespace corvane::script {

namespace {

// Bounds two recursions: the depth of parentheses, prefix operators and call arguments in an
// expression, and the depth of blocks within blocks in a node's body.
constexpr int MAX_NESTING = 200;
// Counted over a whole expression, together with its parentheses and call arguments.
constexpr int MAX_OPERATORS = 2000;

// The result points into the argument's characters, so it must not outlive them.
std::string_view TrimView(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsAsciiSpace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && IsAsciiSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) {
    return std::string(TrimView(text));
}

/// The characters that a line's text reader looks at one by one: escapes, inline
/// expressions, comments, hashtags, statements, quotes and markup brackets.
constexpr auto LINE_TEXT_SPECIAL = [] {
    // A character that `ParseLineContent` is to treat specially must be listed here too, or its
    // plain run copies it unseen.
    std::array<bool, 256> special{};
    for (unsigned char c : std::string_view("\\{/#<\"[]"))
        special[c] = true;
    return special;
}();

bool IsLineTextSpecial(char c) {
    // A char may be signed; without the cast, a byte of a non-ASCII character could index before
    // the table.
    return LINE_TEXT_SPECIAL[static_cast<unsigned char>(c)];
}

/// Parses a token list into an expression tree (precedence climbing).
class ExpressionParser {
public:
    // The list must end with an End token: `Peek` does not check its index, and `Advance` stops at
    // End. The tokens are held by reference, so the shared token list must not be refilled while a
    // parser still reads from it.
    ExpressionParser(const std::vector<Token>& tokens, const std::string& file, Diagnostics& errors,
                     ExprPool& pool)
        : tokens(tokens), file(file), errors(errors), pool(pool) {}

    // Returns null once an error has been reported. It stops at the first token that cannot
    // continue the expression, so the caller has to check whether `Peek` is at End.
    ExprPtr ParseExpression() {
        // A lone value (as in "{$count}") needs no climb through the operator levels.
        if (pos + 1 < tokens.size() && tokens[pos + 1].kind == TokenKind::End) {
            switch (tokens[pos].kind) {
            case TokenKind::Number:
            case TokenKind::String:
            case TokenKind::True:
            case TokenKind::False:
            case TokenKind::Variable:
                return ParsePrimary(0);
            default:
                break;
            }
        }
        return ParseOr(0);
    }
    const Token& Peek() const { return tokens[pos]; }
    size_t Position() const { return pos; }
    void Advance() {
        if (tokens[pos].kind != TokenKind::End)
            ++pos;
    }
    // Set by the first error, after which this parser reports no more: later ones would mostly be
    // results of the first.
    bool failed = false;

    void Error(const Token& at, const std::string& message) {
        if (!failed)
            errors.push_back({file, at.line, at.column, message});
        failed = true;
    }

private:
    const std::vector<Token>& tokens;
    const std::string& file;
    Diagnostics& errors;
    ExprPool& pool;
    size_t pos = 0;
    int operators = 0;

    ExprPtr Make(ExprKind kind, const Token& at) {
        ExprPtr expr(pool.Make());
        expr->kind = kind;
        expr->line = at.line;
        expr->column = at.column;
        return expr;
    }

    // The operands go into `args` as left, then right.
    ExprPtr Binary(ExprPtr left, const Token& op, OpCode code, ExprPtr right) {
        // Chains of operators build trees as deep as they are long; later stages walk them
        // recursively, so their length is bounded.
        if (++operators > MAX_OPERATORS) {
            Error(op, "this expression has too many operators");
            return nullptr;
        }
        auto expr = Make(ExprKind::Binary, op);
        expr->op = code;
        expr->SetOpText(op.text);
        expr->args.reserve(2);
        expr->args.push_back(std::move(left));
        expr->args.push_back(std::move(right));
        return expr;
    }

    // Depth 200 is still accepted and 201 is reported. Null results then carry the failure up
    // through the callers.
    bool TooDeep(int depth) {
        if (depth > MAX_NESTING) {
            Error(Peek(), "this expression is nested too deeply");
            return true;
        }
        return false;
    }

    /// How tightly a binary operator binds (0: not a binary operator), and its opcode.
    static int Precedence(TokenKind kind, OpCode& code) {
        // From loosest to tightest: or and xor, and, equality, comparison, sums, products. `code`
        // is left alone when the result is 0.
        switch (kind) {
        case TokenKind::Or:
            code = OpCode::Or;
            return 1;
        case TokenKind::Xor:
            code = OpCode::Xor;
            return 1;
        case TokenKind::And:
            code = OpCode::And;
            return 2;
        case TokenKind::Equal:
            code = OpCode::Equal;
            return 3;
        case TokenKind::NotEqual:
            code = OpCode::NotEqual;
            return 3;
        case TokenKind::Less:
            code = OpCode::Less;
            return 4;
        case TokenKind::Greater:
            code = OpCode::Greater;
            return 4;
        case TokenKind::LessEqual:
            code = OpCode::LessEqual;
            return 4;
        case TokenKind::GreaterEqual:
            code = OpCode::GreaterEqual;
            return 4;
        case TokenKind::Plus:
            code = OpCode::Add;
            return 5;
        case TokenKind::Minus:
            code = OpCode::Subtract;
            return 5;
        case TokenKind::Star:
            code = OpCode::Multiply;
            return 6;
        case TokenKind::Slash:
            code = OpCode::Divide;
            return 6;
        case TokenKind::Percent:
            code = OpCode::Modulo;
            return 6;
        default:
            return 0;
        }
    }

    // Reads a full expression from the lowest precedence. Parentheses and call arguments come back
    // here with a greater depth.
    ExprPtr ParseOr(int depth) {
        if (TooDeep(depth))
            return nullptr;
        return ParseBinary(depth, 1);
    }

    /// Operators of at least `lowest` precedence, each level grouping from the left: one loop
    /// per level reached, rather than a call through every level for every operand.
    ExprPtr ParseBinary(int depth, int lowest) {
        // For "1 - 2 - 3 * 4", the first minus (5) reads its right side with `lowest` 6, which
        // takes 2 and stops at the second minus. The loop joins 1 - 2 and goes on; the next right
        // side takes 3 * 4, as 6 is allowed. The result is (1 - 2) - (3 * 4).
        ExprPtr left = ParseUnary(depth);
        // `left` is null when an operand failed or `Binary` hit its limit; the loop then ends and
        // passes the null on.
        while (left) {
            OpCode code = OpCode::Add;
            int precedence = Precedence(Peek().kind, code);
            if (precedence == 0 || precedence < lowest)
                return left;
            const Token& op = Peek();
            Advance();
            // The + 1 keeps an operator of the same precedence out of the right side, which makes
            // the grouping go from the left. `depth` stays the same because these calls go no
            // deeper than the six levels.
            ExprPtr right = ParseBinary(depth, precedence + 1);
            if (!right)
                return nullptr;
            left = Binary(std::move(left), op, code, std::move(right));
        }
        return left;
    }

    ExprPtr ParseUnary(int depth) {
        if (TooDeep(depth))
            return nullptr;
        // A prefix operator takes just the operand next to it, so "-$a * 2" is (-$a) * 2. Repeated
        // prefixes recurse and count towards the depth limit.
        if (Peek().kind == TokenKind::Minus || Peek().kind == TokenKind::Not) {
            const Token& op = Peek();
            Advance();
            ExprPtr operand = ParseUnary(depth + 1);
            if (!operand)
                return nullptr;
            auto expr = Make(ExprKind::Unary, op);
            expr->op = op.kind == TokenKind::Minus ? OpCode::Negate : OpCode::Not;
            expr->SetOpText(op.text);
            expr->args.push_back(std::move(operand));
            return expr;
        }
        return ParsePrimary(depth);
    }

    // Reads one value, call or parenthesis and leaves the position just behind it.
    ExprPtr ParsePrimary(int depth) {
        const Token& token = Peek();
        switch (token.kind) {
        case TokenKind::Number: {
            Advance();
            auto expr = Make(ExprKind::Number, token);
            expr->number = token.number;
            return expr;
        }
        case TokenKind::String: {
            Advance();
            auto expr = Make(ExprKind::String, token);
            expr->text = token.text;
            return expr;
        }
        case TokenKind::True:
        case TokenKind::False: {
            Advance();
            auto expr = Make(ExprKind::Bool, token);
            expr->flag = token.kind == TokenKind::True;
            return expr;
        }
        case TokenKind::Variable: {
            Advance();
            auto expr = Make(ExprKind::Variable, token);
            expr->text = token.text;
            return expr;
        }
        case TokenKind::LeftParen: {
            Advance();
            // Parentheses leave no mark in the tree: the inner expression is returned as it is,
            // and its place in the tree shows the grouping.
            ExprPtr inner = ParseOr(depth + 1);
            if (!inner)
                return nullptr;
            if (Peek().kind != TokenKind::RightParen) {
                Error(Peek(), "expected ) to close the ( here");
                return nullptr;
            }
            Advance();
            return inner;
        }
        case TokenKind::Identifier: {
            Advance();
            // A word with a dot inside it and no "(" after it, such as Mood.Calm, names an enum's
            // case. With "(" it is read as a call, dot or not.
            if (Peek().kind != TokenKind::LeftParen && token.text.find('.') != std::string::npos &&
                token.text.back() != '.') {
                auto member = Make(ExprKind::EnumMember, token);
                member->text = token.text;
                return member;
            }
            if (Peek().kind != TokenKind::LeftParen) {
                Error(token, "unknown word '" + token.text +
                                 "' in an expression (variables start with $, texts are quoted)");
                return nullptr;
            }
            Advance();
            auto call = Make(ExprKind::Call, token);
            call->text = token.text;
            // "name()" skips the loop. After a comma an argument must follow, so "name(1,)" fails
            // when `ParseOr` meets the ")".
            if (Peek().kind != TokenKind::RightParen) {
                while (true) {
                    ExprPtr argument = ParseOr(depth + 1);
                    if (!argument)
                        return nullptr;
                    call->args.push_back(std::move(argument));
                    if (Peek().kind == TokenKind::Comma) {
                        Advance();
                        continue;
                    }
                    break;
                }
            }
            if (Peek().kind != TokenKind::RightParen) {
                Error(Peek(), "expected , or ) in the call of " + token.text);
                return nullptr;
            }
            Advance();
            return call;
        }
        case TokenKind::End:
            Error(token, "expected an expression");
            return nullptr;
        default:
            Error(token, "unexpected '" + token.text + "' in an expression");
            return nullptr;
        }
    }
};

/// Parses one file: headers, then bodies line by line, indentation deciding option bodies.
class FileParser {
public:
    // Copies the file name but refers to `lines` and `errors`, which must outlive the parser.
    FileParser(const std::string& fileName, const std::vector<SourceLine>& lines,
               Diagnostics& errors)
        : file(fileName), lines(lines), errors(errors) {}

    /// Parses the nodes that start at or after line index `begin` and before `end` (a node's
    /// start, or the end of the file).
    FileAst Run(size_t begin, size_t end) {
        FileAst ast;
        ast.name = file;
        // Must be set before a node is read, since its expressions are made in this pool. The pool
        // is held through a pointer, so its address stays the same when `ast` is moved.
        pool = ast.expressions.get();
        size_t i = begin;
        while (i < end) {
            if (lines[i].blank) {
                ++i;
                continue;
            }
            NodeAst node;
            // A node that fails is left out of the tree, but its errors stay. `ParseNode` takes at
            // least the line it starts on, so the loop moves forward. It reads on to its own end
            // whatever `end` is, which is why `end` has to be a node's start or the end of the
            // file.
            if (ParseNode(i, node))
                ast.nodes.push_back(std::move(node));
        }
        return ast;
    }

private:
    std::string file;
    const std::vector<SourceLine>& lines;
    Diagnostics& errors;
    /// Where the file's expressions and the node's statements are made.
    ExprPool* pool = nullptr;
    // Points to the pool of the node being read; `ParseNode` sets it anew for each node.
    StatementPool* statements = nullptr;
    /// The tokens of the expression being read; one list reused for every expression.
    std::vector<Token> tokenBuffer;
    /// The statements of the block being read at each depth of nesting (sized once: the blocks
    /// being read hold on to their lists).
    std::vector<Block> gathering = std::vector<Block>(MAX_NESTING + 2);
    // `pos` is the next line to read and `bodyEnd` the index of the closing "===" line or the end
    // of the lines. Block readers must not look at a line from `bodyEnd` on.
    size_t pos = 0;
    size_t bodyEnd = 0;
    int nesting = 0;

    // Takes a column counted from 0 and stores it counted from 1. Token columns count from 1
    // already, so callers subtract 1 before passing one.
    void Error(int line, size_t column, const std::string& message) {
        errors.push_back({file, line, static_cast<int>(column) + 1, message});
    }

    // Reads the headers up to "---", then finds the "===" line, then parses the lines between. `i`
    // ends behind the node. The result is false when the node has no body or its title is empty.
    bool ParseNode(size_t& i, NodeAst& node) {
        statements = node.statements.get();
        node.line = lines[i].number;
        bool hasBody = false;
        while (i < lines.size()) {
            const SourceLine& line = lines[i];
            std::string_view content = TrimView(line.text);
            ++i;
            if (line.blank)
                continue;
            if (content == "---") {
                hasBody = true;
                break;
            }
            // Splits at the first colon, so a value may hold more of them: "note: a: b" gives the
            // key "note" and the value "a: b".
            size_t colon = line.text.find(':');
            if (colon == std::string::npos) {
                Error(line.number, line.contentStart,
                      "expected a header such as 'title: Name', or --- to start the node's body");
                continue;
            }
            std::string key = Trim(std::string_view(line.text).substr(0, colon));
            std::string value = Trim(std::string_view(line.text).substr(colon + 1));
            if (key.empty() || key.find_first_of(" \t") != std::string::npos) {
                Error(line.number, line.contentStart, "'" + key + "' is not a header name");
                continue;
            }
            // Goes to `node.when` and not into the headers. A node may have several such lines,
            // and each valid one adds an entry.
            if (key == "when") {
                ParseWhen(line, colon + 1, node);
                continue;
            }
            if (key == "title") {
                // A title with a blank in it is reported but still stored, so that the node stays
                // in the tree and later messages can name it.
                if (value.empty() || value.find_first_of(" \t") != std::string::npos)
                    Error(line.number, colon + 1,
                          "a node title must be one word without spaces, not '" + value + "'");
                node.title = value;
            } else if (key == "tags") {
                size_t start = 0;
                // Cuts the value at blanks. Where two blanks stand together, `space` equals
                // `start` and no empty tag is added.
                while (start < value.size()) {
                    size_t space = value.find_first_of(" \t", start);
                    if (space == std::string::npos)
                        space = value.size();
                    if (space > start)
                        node.tags.push_back(value.substr(start, space - start));
                    start = space + 1;
                }
            }
            // A header given twice keeps its last value here, while tags from several "tags" lines
            // add up in `node.tags`.
            node.headers[key] = value;
        }
        // An empty "title:" line has been reported above and is in the headers, so this speaks up
        // just when there was no such line.
        if (node.title.empty() && node.headers.count("title") == 0)
            Error(node.line, 0, "this node has no 'title:' header");
        if (!hasBody) {
            Error(node.line, 0, "the node '" + node.title + "' has no body (expected ---)");
            return false;
        }
        size_t bodyStart = i;
        bool closed = false;
        while (i < lines.size()) {
            // The end of the body is looked up before its statements are read, so an unfinished
            // statement or block cannot run into the next node.
            if (TrimView(lines[i].text) == "===") {
                closed = true;
                break;
            }
            ++i;
        }
        // The body then runs to the end of the file. `bodyStart - 1` is the "---" line, where the
        // error is placed.
        if (!closed)
            Error(lines[bodyStart - 1].number, 0,
                  "the node '" + node.title + "' has no closing === line");
        pos = bodyStart;
        bodyEnd = i;
        statements->FirstBlock(bodyEnd - bodyStart);
        // With -1 as the parent's indentation no line can end the block by being indented too
        // little, so it runs to `bodyEnd`.
        node.body = ParseBlock(-1, false);
        if (closed)
            ++i;
        // The body of a node without a title is parsed all the same, so that its errors are
        // reported too.
        return !node.title.empty();
    }

    /// A node-group member's condition: "always", "once", "once if EXPR" or EXPR.
    void ParseWhen(const SourceLine& line, size_t from, NodeAst& node) {
        // The condition is read as if it were a statement's, so it is given the end a statement
        // has.
        std::string text(line.text.substr(0, from));
        bool inString = false;
        size_t end = line.text.size();
        // A comment must be cut off before the ">>" is added, or that end would become part of the
        // comment. Two slashes in quotes are text, and a backslash there skips the next character.
        for (size_t k = from; k < line.text.size(); ++k) {
            char c = line.text[k];
            if (inString) {
                if (c == '\\')
                    ++k;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (HasPair(line.text, k, '/', '/')) {
                end = k;
                break;
            }
        }
        text += line.text.substr(from, end - from);
        text += ">>";
        // Reading starts behind the header's name, which was copied along so that offsets in
        // `text` equal those in the source line.
        size_t i = from;
        std::vector<Token>& tokens = tokenBuffer;
        TokenizeExpression(text, i, ExpressionEnd::Statement, line.number, file, errors, tokens);
        WhenHeader header;
        header.line = line.number;
        size_t first = 0;
        auto isWord = [&](size_t k, const char* word) {
            return tokens[k].kind == TokenKind::Identifier && tokens[k].text == word;
        };
        // Two tokens are the word and the End token, so "always" with something after it is read
        // as a condition.
        if (tokens.size() == 2 && isWord(0, "always")) {
            header.kind = WhenHeader::Kind::Always;
            node.when.push_back(std::move(header));
            return;
        }
        if (isWord(0, "once")) {
            if (tokens.size() == 2) {
                header.kind = WhenHeader::Kind::Once;
                node.when.push_back(std::move(header));
                return;
            }
            if (!isWord(1, "if")) {
                Error(line.number, static_cast<size_t>(tokens[1].column - 1),
                      "expected 'if' after 'when: once'");
                return;
            }
            header.kind = WhenHeader::Kind::OnceIf;
            // Skips "once" and "if", so that the condition starts at the third token.
            first = 2;
        } else {
            header.kind = WhenHeader::Kind::Condition;
        }
        // Copied because an `ExpressionParser` starts at the first token of its list. A size of 1
        // means that nothing but End is left.
        std::vector<Token> rest(tokens.begin() + static_cast<long>(first), tokens.end());
        if (rest.size() == 1) {
            Error(line.number, from, "'when:' needs a condition, 'always' or 'once'");
            return;
        }
        ExpressionParser parser(rest, file, errors, *pool);
        header.condition = parser.ParseExpression();
        // The parser has reported the error already. The entry is dropped, as it would have no
        // condition to test.
        if (!header.condition)
            return;
        if (parser.Peek().kind != TokenKind::End) {
            parser.Error(parser.Peek(), "unexpected '" + parser.Peek().text + "' in 'when:'");
            return;
        }
        node.when.push_back(std::move(header));
    }

    /// Whether the line's content starts with the two characters of `prefix`.
    static bool StartsWith(const SourceLine& line, const char* prefix) {
        return HasPair(line.text, line.contentStart, prefix[0], prefix[1]);
    }

    /// The keyword right after "<<", or "".
    static std::string_view StatementKeyword(const SourceLine& line) {
        if (!StartsWith(line, "<<"))
            return {};
        // Reads the whole word before comparing it: "<<setup>>" gives "setup", which is not "set",
        // so the line is taken as a command.
        size_t i = line.contentStart + 2;
        while (i < line.text.size() && (line.text[i] == ' ' || line.text[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < line.text.size() &&
               (IsAsciiAlnum(static_cast<unsigned char>(line.text[i])) || line.text[i] == '_'))
            ++i;
        std::string_view word = line.text.substr(start, i - start);
        static constexpr std::string_view keywords[] = {
            "if",   "elseif",  "else", "endif",  "set",    "declare", "jump", "stop",
            "once", "endonce", "call", "detour", "return", "enum",    "case", "endenum"};
        if (word.empty())
            return {};
        // Returns the entry of the static list, not the piece of the line, so the result does not
        // depend on the line's text staying alive.
        for (std::string_view keyword : keywords)
            if (word == keyword)
                return keyword;
        return {};
    }

    // Keywords that end a block within an if or once. `ParseBlock` leaves such a line unread for
    // `ParseIf` or `ParseOnce`.
    static bool IsClauseKeyword(std::string_view keyword) {
        return keyword == "elseif" || keyword == "else" || keyword == "endif" ||
               keyword == "endonce";
    }

    // Reads statements from `pos` until `bodyEnd`, a line indented no deeper than `parentIndent`,
    // or, with `insideIf`, a clause keyword. The line that ends the block is left for the caller.
    Block ParseBlock(int parentIndent, bool insideIf) {
        // The statements are gathered in a list kept for this depth, so that the block is made
        // once at its exact size.
        Block& block = gathering[static_cast<size_t>(nesting)];
        // Nested blocks use the lists at greater depths, and `gathering` is not resized, so this
        // reference holds through the recursion.
        block.clear();
        if (++nesting > MAX_NESTING) {
            Error(lines[pos < bodyEnd ? pos : bodyEnd - 1].number, 0,
                  "the statements here are nested too deeply");
            // Moving to the end of the body also ends the blocks around this one, which gives up
            // on the rest of the node.
            pos = bodyEnd;
            --nesting;
            return {};
        }
        while (pos < bodyEnd) {
            const SourceLine& line = lines[pos];
            if (line.blank) {
                ++pos;
                continue;
            }
            // The body of an option at indentation 0 takes lines of indentation 1 and up; a line
            // back at 0 ends it.
            if (parentIndent >= 0 && line.indent <= parentIndent)
                break;
            std::string_view keyword = StatementKeyword(line);
            if (!keyword.empty() && IsClauseKeyword(keyword)) {
                if (insideIf)
                    break;
                Error(line.number, line.contentStart,
                      "<<" + std::string(keyword) + ">> without a matching " +
                          (keyword == "endonce" ? "<<once>>" : "<<if>>"));
                // The stray line is stepped over, as the loop would otherwise meet it again
                // without end.
                ++pos;
                continue;
            }
            // Most lines are text: no keyword to tell apart.
            if (keyword.empty() && !StartsWith(line, "->") && !StartsWith(line, "=>") &&
                !StartsWith(line, "<<")) {
                block.push_back(ParseLine(line));
                ++pos;
            } else if (keyword == "if") {
                // An if keeps the limit of the block around it, so its contents need no extra
                // indentation. Like the once, enum and option readers, it moves `pos` itself;
                // one-line statements are stepped over here.
                block.push_back(ParseIf(parentIndent));
            } else if (keyword == "once") {
                block.push_back(ParseOnce(parentIndent));
            } else if (keyword == "enum") {
                if (auto statement = ParseEnum())
                    block.push_back(std::move(statement));
            } else if (keyword == "case" || keyword == "endenum") {
                Error(line.number, line.contentStart,
                      "<<" + std::string(keyword) + ">> outside an <<enum>>");
                ++pos;
            } else if (StartsWith(line, "->")) {
                block.push_back(ParseOptionGroup(insideIf, "->"));
            } else if (StartsWith(line, "=>")) {
                block.push_back(ParseOptionGroup(insideIf, "=>"));
            } else if (StartsWith(line, "<<")) {
                auto statement = ParseStatementLine(line, keyword);
                ++pos;
                // Null means that the line was reported and is left out of the block.
                if (statement)
                    block.push_back(std::move(statement));
            } else {
                block.push_back(ParseLine(line));
                ++pos;
            }
        }
        --nesting;
        // Moves the statements out; the gathering list keeps its storage for the next block at
        // this depth.
        return Block(std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    }

    /// Reads the text after "<<keyword" up to ">>", returning the position of ">>" or npos.
    size_t FindStatementEnd(const SourceLine& line, size_t from) {
        bool inString = false;
        for (size_t i = from; i + 1 < line.text.size() + 1; ++i) {
            char c = line.text[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
                continue;
            }
            if (c == '"')
                inString = true;
            else if (c == '>' && i + 1 < line.text.size() && line.text[i + 1] == '>')
                return i;
        }
        return std::string::npos;
    }

    /// Hashtags and a comment are all that may follow a statement, line or option.
    void ParseTrailer(const SourceLine& line, size_t i, std::vector<std::string>& tags,
                      std::string* lineID, std::string* shadowOf = nullptr) {
        // `lineID` is null where a line ID is not allowed. When `shadowOf` is given, `lineID` must
        // be too, since the shadow check reads it.
        std::string_view text = line.text;
        while (i < text.size()) {
            char c = text[i];
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
            // A comment takes the rest of the line.
            if (HasPair(text, i, '/', '/'))
                return;
            if (c != '#') {
                // Reported once for the line; what follows the wrong character is not looked at.
                Error(line.number, i, "only hashtags or a comment may follow here");
                return;
            }
            // `start` is behind the "#", so the errors below point at `start - 1`, the "#" itself.
            // A tag runs to a blank or a comment, so "#a#b" is the single tag "a#b".
            size_t start = ++i;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' &&
                   !HasPair(text, i, '/', '/'))
                ++i;
            std::string tag(text.substr(start, i - start));
            if (tag.empty()) {
                Error(line.number, start - 1, "a hashtag needs a name after #");
                continue;
            }
            // "#shadow:ab12" stores "line:ab12", the same form a line ID has, so that the two can
            // be compared; 7 is the length of "shadow:". Where `shadowOf` is null, the tag is an
            // ordinary one.
            if (tag.rfind("shadow:", 0) == 0 && shadowOf) {
                if (!lineID->empty() || !shadowOf->empty())
                    Error(line.number, start - 1,
                          "a line takes one #line: or #shadow: ID, not two");
                else if (tag.size() == 7)
                    Error(line.number, start - 1, "the line ID after #shadow: is empty");
                else
                    *shadowOf = "line:" + tag.substr(7);
                continue;
            }
            // The ID keeps its "line:" prefix and goes to `lineID` instead of the tag list.
            if (tag.rfind("line:", 0) == 0) {
                if (shadowOf && !shadowOf->empty()) {
                    Error(line.number, start - 1,
                          "a line takes one #line: or #shadow: ID, not two");
                } else if (!lineID) {
                    Error(line.number, start - 1, "only lines and options can have a line ID");
                } else if (!lineID->empty()) {
                    Error(line.number, start - 1, "this line has two line IDs");
                } else if (tag.size() == 5) {
                    Error(line.number, start - 1, "the line ID after #line: is empty");
                } else {
                    *lineID = tag;
                }
                continue;
            }
            tags.push_back(std::move(tag));
        }
    }

    /// Reads the text of a line or an option from `i`: text with inline expressions, then an
    /// optional <<if condition>>, then hashtags.
    void ParseLineContent(const SourceLine& line, size_t i, FormattedText& out, ExprPtr& condition,
                          std::vector<std::string>& tags, std::string& lineID, bool* once,
                          std::string* shadowOf) {
        // Inline expressions leave numbered markers in the text: "You have {$n} coins" gives the
        // text "You have {0} coins" and puts `$n` at index 0 of `out.expressions`. `once` must not
        // be null, and `condition` stays as it was when the line has none.
        std::string_view text = line.text;
        // Inside markup brackets "#", two slashes and "<<" are text, so "[color=#ff0000]" does not
        // start a hashtag. `inQuote` keeps brackets in a quoted property from being counted.
        int bracketDepth = 0;
        bool inQuote = false;
        // The length up to which the trimming of blanks must leave the text alone, so that an
        // escaped space at the end stays.
        size_t kept = 0;
        if (i < text.size())
            out.text.reserve(text.size() - i);
        while (i < text.size()) {
            // Plain characters, the most of a line, are copied a run at a time.
            size_t run = i;
            while (run < text.size() && !IsLineTextSpecial(text[run]))
                ++run;
            if (run > i) {
                out.text.append(text.substr(i, run - i));
                i = run;
                continue;
            }
            char c = text[i];
            if (c == '\\' && i + 1 < text.size()) {
                // The backslash is kept with its character. An escaped "{" thus stays different
                // from the "{" of a marker.
                out.text += c;
                out.text += text[i + 1];
                i += 2;
                kept = out.text.size();
                continue;
            }
            if (c == '{') {
                ++i;
                TokenizeExpression(text, i, ExpressionEnd::Brace, line.number, file, errors,
                                   tokenBuffer);
                ExpressionParser parser(tokenBuffer, file, errors, *pool);
                ExprPtr expr = parser.ParseExpression();
                if (expr && parser.Peek().kind != TokenKind::End)
                    parser.Error(parser.Peek(),
                                 "unexpected '" + parser.Peek().text + "' after the expression");
                // The marker takes its number from the count of expressions, so it has to be
                // written before the expression is added.
                AppendMarker(out);
                // A failed expression is replaced by a dummy, which keeps the markers and the list
                // in step.
                out.expressions.push_back(expr ? std::move(expr) : MakeDummy(line.number));
                continue;
            }
            if (bracketDepth == 0) {
                // Outside brackets these end the text. A single "/" or "<" passes both pair tests
                // and is copied below.
                if (HasPair(text, i, '/', '/') || c == '#' || HasPair(text, i, '<', '<'))
                    break;
            } else if (c == '"') {
                // Quotes count just inside brackets; in the spoken text they are ordinary
                // characters.
                inQuote = !inQuote;
            }
            if (!inQuote) {
                // A "]" without an open bracket is copied but does not take the depth below 0.
                if (c == '[')
                    ++bracketDepth;
                else if (c == ']' && bracketDepth > 0)
                    --bracketDepth;
            }
            out.text += c;
            ++i;
        }
        // Drops the blanks between the text and the hashtag, comment or statement after it, but
        // nothing before `kept`.
        while (out.text.size() > kept && (out.text.back() == ' ' || out.text.back() == '\t'))
            out.text.pop_back();
        if (HasPair(text, i, '<', '<')) {
            size_t start = i;
            i += 2;
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            auto word = [&](const char* keyword) {
                // The keyword must be followed by a blank, ">" or the end of the line, so "iffy"
                // is not taken for "if".
                size_t length = std::char_traits<char>::length(keyword);
                return text.compare(i, length, keyword) == 0 &&
                       (i + length >= text.size() ||
                        IsAsciiSpace(static_cast<unsigned char>(text[i + length])) ||
                        text[i + length] == '>');
            };
            if (word("once")) {
                *once = true;
                i += 4;
                while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                    ++i;
                // A plain once has no condition, so hashtags can follow directly.
                if (HasPair(text, i, '>', '>')) {
                    ParseTrailer(line, i + 2, tags, &lineID, shadowOf);
                    return;
                }
                if (!word("if")) {
                    Error(line.number, start, "expected >> or 'if' after <<once");
                    return;
                }
            } else if (!word("if")) {
                Error(line.number, start,
                      "only <<if condition>>, <<once>> or <<once if condition>> may follow a "
                      "line's text");
                return;
            }
            // Steps over "if", whether it came first or after "once".
            i += 2;
            std::vector<Token>& tokens = tokenBuffer;
            TokenizeExpression(text, i, ExpressionEnd::Statement, line.number, file, errors,
                               tokens);
            // The End token alone: nothing stood between "if" and ">>".
            if (tokens.size() == 1) {
                Error(line.number, start, "<<if>> needs a condition");
            } else {
                ExpressionParser parser(tokens, file, errors, *pool);
                condition = parser.ParseExpression();
                if (condition && parser.Peek().kind != TokenKind::End)
                    parser.Error(parser.Peek(),
                                 "unexpected '" + parser.Peek().text + "' after the condition");
            }
            // Without the closing ">>" it is not clear where hashtags would begin, so the rest of
            // the line is not read.
            if (HasPair(text, i, '>', '>'))
                i += 2;
            else
                return;
        }
        ParseTrailer(line, i, tags, &lineID, shadowOf);
    }

    // Writes "{0}" for the first expression, "{1}" for the second and so on. Call it before adding
    // the expression.
    static void AppendMarker(FormattedText& text) {
        text.text += '{';
        text.text += std::to_string(text.expressions.size());
        text.text += '}';
    }

    StmtPtr NewStatement() { return StmtPtr(statements->Make()); }

    // Stands in for an expression that could not be read, so that the tree has a node in its
    // place. The error itself has been reported by then.
    ExprPtr MakeDummy(int line) {
        ExprPtr expr(pool->Make());
        expr->kind = ExprKind::String;
        expr->line = line;
        return expr;
    }

    // Does not move `pos`; `ParseBlock` steps to the next line afterwards.
    StmtPtr ParseLine(const SourceLine& line) {
        auto statement = NewStatement();
        statement->kind = StmtKind::Line;
        statement->line = line.number;
        statement->column = static_cast<int>(line.contentStart) + 1;
        std::string shadowOf;
        ParseLineContent(line, line.contentStart, statement->text, statement->condition,
                         statement->tags, statement->lineID, &statement->once, &shadowOf);
        if (!shadowOf.empty())
            statement->Parts().shadowOf = std::move(shadowOf);
        return statement;
    }

    /// Options ("->") or line-group items ("=>"): consecutive lines at one indentation.
    StmtPtr ParseOptionGroup(bool insideIf, const char* marker) {
        // Both kinds share this reader and differ in their marker and in the kind of statement
        // made; the marker must be two characters long.
        bool items = marker[0] == '=';
        auto group = NewStatement();
        group->kind = items ? StmtKind::LineGroup : StmtKind::OptionGroup;
        const SourceLine& first = lines[pos];
        group->line = first.number;
        group->column = static_cast<int>(first.contentStart) + 1;
        // An option's body must be indented deeper than this, and the next option of the group
        // exactly this far.
        int groupIndent = first.indent;
        while (pos < bodyEnd) {
            const SourceLine& line = lines[pos];
            OptionAst option;
            option.line = line.number;
            option.column = static_cast<int>(line.contentStart) + 1;
            // Skips the marker's two characters, then the blanks before the text.
            size_t start = line.contentStart + 2;
            while (start < line.text.size() &&
                   (line.text[start] == ' ' || line.text[start] == '\t'))
                ++start;
            ParseLineContent(line, start, option.text, option.condition, option.tags, option.lineID,
                             &option.once, &option.shadowOf);
            if (option.text.text.empty())
                Error(line.number, start,
                      std::string(items ? "a line-group item" : "an option") +
                          " needs a text after " + marker);
            ++pos;
            // Remembers a line of mere white space under the option that is indented like a body.
            // It is an error just when no real body follows, which is known after `ParseBlock`.
            const SourceLine* emptyIndented = nullptr;
            if (pos < bodyEnd && lines[pos].whitespaceOnly && lines[pos].indent > groupIndent)
                emptyIndented = &lines[pos];
            // `insideIf` is passed on so that an endif indented under the last option still ends
            // this body and reaches the if around the group.
            option.body = ParseBlock(groupIndent, insideIf);
            if (option.body.empty() && emptyIndented)
                Error(emptyIndented->number, 0,
                      "an indented line after an option must hold the option's body");
            group->Parts().options.push_back(std::move(option));
            size_t next = pos;
            // A blank line (not a mere comment) before the next option starts a new set.
            bool sawBlank = false;
            // `ParseBlock` has moved past the blank lines by now, so they are looked for backwards
            // from `pos`. A line holding just a comment counts as blank but does not split the
            // group.
            for (size_t back = pos; back > 0 && lines[back - 1].blank; --back)
                if (!lines[back - 1].comment)
                    sawBlank = true;
            while (next < bodyEnd && lines[next].blank) {
                if (!lines[next].comment)
                    sawBlank = true;
                ++next;
            }
            // Two options on consecutive lines form one group. With an empty line between them the
            // group ends here, and `ParseBlock` starts a second one.
            if (next < bodyEnd && !sawBlank && lines[next].indent == groupIndent &&
                StartsWith(lines[next], marker)) {
                pos = next;
                continue;
            }
            break;
        }
        return group;
    }

    // Makes one clause for the if and one for each branch after it. The if and elseif clauses have
    // a condition, a dummy if need be; an else clause has none.
    StmtPtr ParseIf(int parentIndent) {
        auto statement = NewStatement();
        statement->kind = StmtKind::If;
        const SourceLine& first = lines[pos];
        statement->line = first.number;
        statement->column = static_cast<int>(first.contentStart) + 1;
        IfClause clause;
        clause.line = first.number;
        clause.condition = ParseCondition(first, "if");
        ++pos;
        clause.body = ParseBlock(parentIndent, true);
        statement->Parts().clauses.push_back(std::move(clause));
        bool sawElse = false;
        while (true) {
            // The block may also have ended at `bodyEnd` or at a line indented too little. The
            // clauses read so far are kept.
            if (pos >= bodyEnd || !IsClauseKeyword(StatementKeyword(lines[pos]))) {
                Error(first.number, first.contentStart, "this <<if>> has no <<endif>>");
                return statement;
            }
            const SourceLine& line = lines[pos];
            std::string_view keyword = StatementKeyword(line);
            if (keyword == "endif") {
                ExpectEmptyStatement(line, keyword);
                ++pos;
                return statement;
            }
            // The branch is reported but still read as a clause, so that the search for the endif
            // goes on behind it.
            if (sawElse)
                Error(line.number, line.contentStart,
                      "<<" + std::string(keyword) + ">> after <<else>>");
            IfClause next;
            next.line = line.number;
            if (keyword == "elseif") {
                next.condition = ParseCondition(line, "elseif");
            } else {
                ExpectEmptyStatement(line, keyword);
                sawElse = true;
            }
            ++pos;
            next.body = ParseBlock(parentIndent, true);
            statement->Parts().clauses.push_back(std::move(next));
        }
    }

    /// Skips "<<keyword" and returns the index after it.
    static size_t AfterKeyword(const SourceLine& line, std::string_view keyword) {
        // `keyword` must be what `StatementKeyword` gave for this same line, as its length is
        // added without comparing the text. The 2 skips "<<".
        size_t i = line.contentStart + 2;
        while (i < line.text.size() && (line.text[i] == ' ' || line.text[i] == '\t'))
            ++i;
        return i + keyword.size();
    }

    /// Tokenizes the rest of a statement up to ">>", checking what follows. The tokens are the
    /// parser's one list, good until the next statement or expression is read.
    const std::vector<Token>& StatementTokens(const SourceLine& line, std::string_view keyword,
                                              bool& ok) {
        size_t i = AfterKeyword(line, keyword);
        // The tokenizer reports through the shared error list, so a longer list is the sign that
        // it failed.
        size_t errorsBefore = errors.size();
        std::vector<Token>& tokens = tokenBuffer;
        TokenizeExpression(line.text, i, ExpressionEnd::Statement, line.number, file, errors,
                           tokens);
        // Taken before the trailer is read: a bad hashtag is reported but does not make the
        // statement's tokens unusable.
        ok = errors.size() == errorsBefore;
        if (HasPair(line.text, i, '>', '>')) {
            // Hashtags are checked for their form here and then dropped.
            std::vector<std::string> tags;
            ParseTrailer(line, i + 2, tags, nullptr);
        }
        return tokens;
    }

    void ExpectEmptyStatement(const SourceLine& line, std::string_view keyword) {
        bool ok = false;
        const auto& tokens = StatementTokens(line, keyword, ok);
        // The End token counts as one, so more than one means that something follows the keyword.
        // After a failed read nothing is added to the errors already there.
        if (ok && tokens.size() > 1)
            Error(line.number, tokens[0].column - 1,
                  "<<" + std::string(keyword) + ">> takes nothing more");
    }

    // Returns a dummy instead of null on failure, so that the clause keeps a condition and is not
    // mistaken for an else.
    ExprPtr ParseCondition(const SourceLine& line, std::string_view keyword) {
        bool ok = false;
        const auto& tokens = StatementTokens(line, keyword, ok);
        if (!ok)
            return MakeDummy(line.number);
        if (tokens.size() == 1) {
            Error(line.number, line.contentStart,
                  "<<" + std::string(keyword) + ">> needs a condition");
            return MakeDummy(line.number);
        }
        ExpressionParser parser(tokens, file, errors, *pool);
        ExprPtr expr = parser.ParseExpression();
        if (expr && parser.Peek().kind != TokenKind::End)
            parser.Error(parser.Peek(), "unexpected '" + parser.Peek().text + "' in the condition");
        return expr ? std::move(expr) : MakeDummy(line.number);
    }

    // Handles the statements that fit on one line. Null means that an error was reported and the
    // statement is to be left out.
    StmtPtr ParseStatementLine(const SourceLine& line, std::string_view keyword) {
        auto statement = NewStatement();
        statement->line = line.number;
        statement->column = static_cast<int>(line.contentStart) + 1;
        if (keyword.empty())
            return ParseCommand(line, std::move(statement));
        if (keyword == "stop") {
            statement->kind = StmtKind::Stop;
            ExpectEmptyStatement(line, keyword);
            return statement;
        }
        if (keyword == "jump" || keyword == "detour")
            return ParseJump(line, std::move(statement), keyword);
        if (keyword == "return") {
            statement->kind = StmtKind::Return;
            ExpectEmptyStatement(line, keyword);
            return statement;
        }
        if (keyword == "call")
            return ParseCall(line, std::move(statement));
        // Just "set" and "declare" get this far: the cases above return, and `ParseBlock` deals
        // with the if, once and enum keywords.
        bool ok = false;
        const auto& tokens = StatementTokens(line, keyword, ok);
        if (!ok)
            return nullptr;
        ExpressionParser parser(tokens, file, errors, *pool);
        statement->kind = keyword == "set" ? StmtKind::Set : StmtKind::Declare;
        if (parser.Peek().kind != TokenKind::Variable) {
            parser.Error(parser.Peek(),
                         "<<" + std::string(keyword) + ">> needs a variable, such as $name");
            return nullptr;
        }
        statement->name = parser.Peek().text;
        parser.Advance();
        TokenKind op = parser.Peek().kind;
        switch (op) {
        case TokenKind::Assign:
            // `Stop` marks a plain assignment here, one without arithmetic. "$n += 2" instead
            // stores `Add` with the value 2.
            statement->assign = OpCode::Stop;
            break;
        // A comparison sign is accepted as a plain assignment as well.
        case TokenKind::Equal:
            statement->assign = OpCode::Stop;
            break;
        case TokenKind::PlusAssign:
            statement->assign = OpCode::Add;
            break;
        case TokenKind::MinusAssign:
            statement->assign = OpCode::Subtract;
            break;
        case TokenKind::StarAssign:
            statement->assign = OpCode::Multiply;
            break;
        case TokenKind::SlashAssign:
            statement->assign = OpCode::Divide;
            break;
        case TokenKind::PercentAssign:
            statement->assign = OpCode::Modulo;
            break;
        default:
            parser.Error(parser.Peek(), "expected = or 'to' after " + statement->name);
            return nullptr;
        }
        // A declaration gives a first value, so there is nothing yet that "+=" could add to.
        if (keyword == "declare" && statement->assign != OpCode::Stop) {
            parser.Error(parser.Peek(), "a declaration takes = or 'to', not " + parser.Peek().text);
            return nullptr;
        }
        parser.Advance();
        // Checked ahead of `ParseExpression` so that the message can name the variable.
        if (parser.Peek().kind == TokenKind::End || parser.Peek().kind == TokenKind::As) {
            parser.Error(parser.Peek(), "expected a value for " + statement->name);
            return nullptr;
        }
        statement->value = parser.ParseExpression();
        if (!statement->value)
            return nullptr;
        if (keyword == "declare" && parser.Peek().kind == TokenKind::As) {
            parser.Advance();
            if (parser.Peek().kind != TokenKind::Identifier) {
                parser.Error(parser.Peek(), "expected a type (number, string or bool) after 'as'");
                return nullptr;
            }
            // Stored as written; whether it names a real type is not checked here.
            statement->Parts().typeName = parser.Peek().text;
            parser.Advance();
        }
        // Also catches "as" after a set, since the branch above is for declarations.
        if (parser.Peek().kind != TokenKind::End) {
            parser.Error(parser.Peek(), "unexpected '" + parser.Peek().text + "' here");
            return nullptr;
        }
        return statement;
    }

    // Fills one of two fields: "<<jump {$next}>>" stores an expression in `value`, while "<<jump
    // Cellar>>" stores the word in `name`.
    StmtPtr ParseJump(const SourceLine& line, StmtPtr statement, std::string_view keyword) {
        statement->kind = keyword == "jump" ? StmtKind::Jump : StmtKind::Detour;
        std::string_view text = line.text;
        size_t i = AfterKeyword(line, keyword);
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i < text.size() && text[i] == '{') {
            ++i;
            TokenizeExpression(text, i, ExpressionEnd::Brace, line.number, file, errors,
                               tokenBuffer);
            ExpressionParser parser(tokenBuffer, file, errors, *pool);
            statement->value = parser.ParseExpression();
            if (!statement->value)
                return nullptr;
            if (parser.Peek().kind != TokenKind::End) {
                parser.Error(parser.Peek(), "unexpected '" + parser.Peek().text + "' in the " +
                                                std::string(keyword));
                return nullptr;
            }
        } else {
            size_t start = i;
            // A name ends at a blank or at ">>", so it may hold other characters, a single ">"
            // among them.
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' &&
                   !HasPair(text, i, '>', '>'))
                ++i;
            statement->name = text.substr(start, i - start);
            if (statement->name.empty()) {
                Error(line.number, start, "<<" + std::string(keyword) + ">> needs a node name");
                return nullptr;
            }
        }
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        // Reached from both forms. A second word after the name ends up here, as it is not ">>".
        if (!HasPair(text, i, '>', '>')) {
            Error(line.number, i, "expected >> to end the " + std::string(keyword));
            return nullptr;
        }
        std::vector<std::string> tags;
        ParseTrailer(line, i + 2, tags, nullptr);
        return statement;
    }

    StmtPtr ParseCall(const SourceLine& line, StmtPtr statement) {
        statement->kind = StmtKind::Call;
        bool ok = false;
        const auto& tokens = StatementTokens(line, "call", ok);
        if (!ok)
            return nullptr;
        ExpressionParser parser(tokens, file, errors, *pool);
        statement->value = parser.ParseExpression();
        if (!statement->value)
            return nullptr;
        // The root of the tree has to be the call: "name(1) + 2" has a binary node at its root and
        // is refused, and so are tokens left over behind the call.
        if (statement->value->kind != ExprKind::Call || parser.Peek().kind != TokenKind::End) {
            Error(line.number, line.contentStart,
                  "<<call>> takes one function call, such as <<call name(1, \"two\")>>");
            return nullptr;
        }
        return statement;
    }

    /// <<once>> or <<once if condition>>, its statements, an optional <<else>> and <<endonce>>.
    StmtPtr ParseOnce(int parentIndent) {
        // The first clause holds the body and the optional condition; a second one, if present, is
        // the else. The tokens of the first line are used up before `ParseBlock` refills the
        // shared list.
        auto statement = NewStatement();
        statement->kind = StmtKind::Once;
        const SourceLine& first = lines[pos];
        statement->line = first.number;
        statement->column = static_cast<int>(first.contentStart) + 1;
        IfClause clause;
        clause.line = first.number;
        bool ok = false;
        const auto& tokens = StatementTokens(first, "once", ok);
        if (ok && tokens.size() > 1) {
            ExpressionParser parser(tokens, file, errors, *pool);
            // The word "if" comes as an ordinary identifier in the token list, so it is told apart
            // by its text.
            if (parser.Peek().kind != TokenKind::Identifier || parser.Peek().text != "if") {
                parser.Error(parser.Peek(), "expected >> or 'if' after <<once");
            } else {
                parser.Advance();
                if (parser.Peek().kind == TokenKind::End)
                    parser.Error(parser.Peek(), "<<once if>> needs a condition");
                else
                    clause.condition = parser.ParseExpression();
                if (clause.condition && parser.Peek().kind != TokenKind::End)
                    parser.Error(parser.Peek(),
                                 "unexpected '" + parser.Peek().text + "' in the condition");
            }
        }
        ++pos;
        // `insideIf` is true here as well, since an else or endonce has to end the block.
        clause.body = ParseBlock(parentIndent, true);
        statement->Parts().clauses.push_back(std::move(clause));
        while (true) {
            if (pos >= bodyEnd || !IsClauseKeyword(StatementKeyword(lines[pos]))) {
                Error(first.number, first.contentStart, "this <<once>> has no <<endonce>>");
                return statement;
            }
            const SourceLine& line = lines[pos];
            std::string_view keyword = StatementKeyword(line);
            if (keyword == "endonce") {
                ExpectEmptyStatement(line, keyword);
                ++pos;
                return statement;
            }
            // With two clauses the else has been used, so a second one is refused, just like an
            // elseif or endif.
            if (keyword != "else" || statement->Clauses().size() > 1) {
                Error(line.number, line.contentStart,
                      "<<" + std::string(keyword) + ">> inside a <<once>> (it takes one <<else>>)");
                ++pos;
                continue;
            }
            ExpectEmptyStatement(line, keyword);
            IfClause alternate;
            alternate.line = line.number;
            ++pos;
            alternate.body = ParseBlock(parentIndent, true);
            statement->Parts().clauses.push_back(std::move(alternate));
        }
    }

    /// <<enum Name>>, then <<case Name>> or <<case Name = raw>> lines, then <<endenum>>.
    StmtPtr ParseEnum() {
        const SourceLine& first = lines[pos];
        auto statement = NewStatement();
        statement->kind = StmtKind::Enum;
        statement->line = first.number;
        statement->column = static_cast<int>(first.contentStart) + 1;
        bool ok = false;
        const auto& tokens = StatementTokens(first, "enum", ok);
        ++pos;
        // A name and End make two tokens. A dot is refused because it separates enum and case in
        // an expression such as Mood.Calm.
        if (ok && (tokens.size() != 2 || tokens[0].kind != TokenKind::Identifier ||
                   tokens[0].text.find('.') != std::string::npos)) {
            Error(first.number, first.contentStart,
                  "<<enum>> needs one name, such as <<enum Mood>>");
            ok = false;
        }
        // The name must be copied now: `tokens` is the shared list, which the first case line
        // fills anew.
        if (ok)
            statement->name = tokens[0].text;
        while (pos < bodyEnd) {
            const SourceLine& line = lines[pos];
            if (line.blank) {
                ++pos;
                continue;
            }
            std::string_view keyword = StatementKeyword(line);
            if (keyword == "endenum") {
                ExpectEmptyStatement(line, keyword);
                ++pos;
                if (statement->Cases().empty())
                    Error(first.number, first.contentStart,
                          "the enum " + statement->name + " needs at least one <<case>>");
                // After a bad name the cases were still read for their errors, but the enum itself
                // is dropped.
                return ok ? std::move(statement) : nullptr;
            }
            if (keyword != "case") {
                Error(line.number, line.contentStart,
                      "only <<case>> lines may stand inside an <<enum>>");
                ++pos;
                continue;
            }
            bool caseOk = false;
            const auto& caseTokens = StatementTokens(line, "case", caseOk);
            // Moved on before the checks, so that the `continue` lines below cannot meet this line
            // again.
            ++pos;
            if (!caseOk)
                continue;
            EnumCase entry;
            entry.line = line.number;
            entry.column = caseTokens[0].column;
            if (caseTokens[0].kind != TokenKind::Identifier ||
                caseTokens[0].text.find('.') != std::string::npos) {
                Error(line.number, line.contentStart, "<<case>> needs a name");
                continue;
            }
            entry.name = caseTokens[0].text;
            // "Calm" alone is two tokens with End and gets no raw value. "Calm = "calm"" is four:
            // name, sign, literal, End. Other lengths are refused.
            if (caseTokens.size() > 2) {
                bool literal = caseTokens.size() == 4 &&
                               (caseTokens[1].kind == TokenKind::Assign ||
                                caseTokens[1].kind == TokenKind::Equal) &&
                               (caseTokens[2].kind == TokenKind::Number ||
                                caseTokens[2].kind == TokenKind::String);
                if (!literal) {
                    Error(line.number, caseTokens[1].column - 1,
                          "a case's raw value must be one number or string, such as "
                          "<<case Calm = \"calm\">>");
                    continue;
                }
                // The literal is turned into an expression directly, without a parser. Number and
                // text are both copied, and `kind` tells which of them counts.
                ExprPtr raw(pool->Make());
                raw->kind =
                    caseTokens[2].kind == TokenKind::Number ? ExprKind::Number : ExprKind::String;
                raw->line = line.number;
                raw->column = caseTokens[2].column;
                raw->number = caseTokens[2].number;
                raw->text = caseTokens[2].text;
                entry.raw = std::move(raw);
            }
            statement->Parts().cases.push_back(std::move(entry));
        }
        Error(first.number, first.contentStart, "this <<enum>> has no <<endenum>>");
        return nullptr;
    }

    // Reads the text up to the first ">>" that is neither escaped nor part of an inline
    // expression. Expressions become numbered markers as in a line's text, but "#" and brackets
    // have no special meaning.
    StmtPtr ParseCommand(const SourceLine& line, StmtPtr statement) {
        statement->kind = StmtKind::Command;
        std::string_view text = line.text;
        size_t i = line.contentStart + 2;
        bool closed = false;
        while (i < text.size()) {
            char c = text[i];
            if (c == '\\' && i + 1 < text.size()) {
                // The backslash stays in the text, and its character is passed over, so an escaped
                // ">" cannot be part of the closing pair.
                statement->text.text += c;
                statement->text.text += text[i + 1];
                i += 2;
                continue;
            }
            if (HasPair(text, i, '>', '>')) {
                closed = true;
                break;
            }
            if (c == '{') {
                ++i;
                TokenizeExpression(text, i, ExpressionEnd::Brace, line.number, file, errors,
                                   tokenBuffer);
                ExpressionParser parser(tokenBuffer, file, errors, *pool);
                ExprPtr expr = parser.ParseExpression();
                if (expr && parser.Peek().kind != TokenKind::End)
                    parser.Error(parser.Peek(),
                                 "unexpected '" + parser.Peek().text + "' after the expression");
                AppendMarker(statement->text);
                // A dummy keeps the list as long as the number of markers when the expression
                // failed.
                statement->text.expressions.push_back(expr ? std::move(expr)
                                                           : MakeDummy(line.number));
                continue;
            }
            statement->text.text += c;
            ++i;
        }
        if (!closed) {
            Error(line.number, line.contentStart, "this command has no closing >> on its line");
            return nullptr;
        }
        statement->text.text = Trim(statement->text.text);
        if (statement->text.text.empty()) {
            Error(line.number, line.contentStart, "this command is empty");
            return nullptr;
        }
        // Unlike those of a jump or set, a command's hashtags are kept with the statement.
        ParseTrailer(line, i + 2, statement->tags, nullptr);
        return statement;
    }
};

/// Where each node starts, by the same reading of headers, "---" and "===" as `FileParser`'s.
std::vector<size_t> NodeStarts(const std::vector<SourceLine>& lines) {
    // Must agree with `ParseNode` on where a node ends. A start in the middle of a node would make
    // a run read body lines as headers.
    std::vector<size_t> starts;
    size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].blank) {
            ++i;
            continue;
        }
        starts.push_back(i);
        bool hasBody = false;
        while (i < lines.size()) {
            const SourceLine& line = lines[i++];
            if (line.blank)
                continue;
            if (TrimView(line.text) == "---") {
                hasBody = true;
                break;
            }
        }
        // `ParseNode` would look for "---" up to the end of the file too, so no further node can
        // start.
        if (!hasBody)
            break;
        while (i < lines.size() && TrimView(lines[i].text) != "===")
            ++i;
        // Steps over the "===" line; what comes after it belongs to the next node.
        if (i < lines.size())
            ++i;
    }
    return starts;
}

/// `SplitLines` shared by a crew: the text is cut after a "\n" into parts, whose lines are
/// counted, then written where they belong.
std::vector<SourceLine> SplitShared(const std::string& text, Crew& crew) {
    size_t parts = static_cast<size_t>(crew.Size()) * 2;
    // Each part but the last ends at the start of a line; the last ends with the text.
    std::vector<size_t> bounds{0};
    for (size_t part = 1; part < parts; ++part) {
        // Looks for the first line end from an even share of the text on: with 1000 bytes and 4
        // parts, from bytes 250, 500 and 750. A very long line may reach past several of these,
        // which gives fewer parts.
        size_t end = text.find('\n', std::max(bounds.back(), part * text.size() / parts));
        if (end == std::string::npos || end + 1 >= text.size())
            break;
        // Keeps the bounds rising, so that no part is empty.
        if (end + 1 > bounds.back())
            bounds.push_back(end + 1);
    }
    bounds.push_back(text.size());
    size_t count = bounds.size() - 1;
    // Shifted by one, so that the counts can be summed in place. Each part writes a slot of its
    // own, so no lock is needed. The last part adds one for the line after the final line break.
    std::vector<size_t> first(count + 1, 0);
    crew.Share(count, [&](size_t part) {
        first[part + 1] = CountLines(text, bounds[part], bounds[part + 1]) + (part + 1 == count);
    });
    // Turns counts into starts: 3, 2 and 4 lines become 0, 3, 5 and 9. The second part then writes
    // from index 3, with line numbers from 4.
    for (size_t part = 0; part < count; ++part)
        first[part + 1] += first[part];
    std::vector<SourceLine> lines(first[count]);
    // The ranges do not overlap and `lines` has its full size already, so the parts can be written
    // at the same time.
    crew.Share(count, [&](size_t part) {
        SplitLinesInto(text, bounds[part], bounds[part + 1], static_cast<int>(first[part]) + 1,
                       lines.data() + first[part]);
    });
    return lines;
}

/// Parses runs of whole nodes on several threads, many more runs than threads.
FileAst ParseShared(const std::string& fileName, const std::vector<SourceLine>& lines,
                    Diagnostics& errors, Crew& crew) {
    std::vector<size_t> starts = NodeStarts(lines);
    // There cannot be more runs than nodes, as a run holds whole nodes.
    size_t runs = std::min(starts.size(), static_cast<size_t>(crew.Size()) * 4);
    // Each run begins at a node's start, runs of about the same number of lines.
    std::vector<size_t> bounds{0};
    for (size_t node = 0, run = 1; node < starts.size() && run < runs; ++node)
        if (starts[node] * runs >= run * lines.size() && starts[node] > bounds.back()) {
            bounds.push_back(starts[node]);
            ++run;
        }
    bounds.push_back(lines.size());
    // A run has its own tree and error list, so the threads share no data that they write.
    struct Part {
        FileAst ast;
        Diagnostics errors;
    };
    // `bounds` holds at least 0 and the line count, so there is a first part even when the file
    // has no node.
    std::vector<Part> parts(bounds.size() - 1);
    crew.Share(parts.size(), [&](size_t run) {
        FileParser parser(fileName, lines, parts[run].errors);
        parts[run].ast = parser.Run(bounds[run], bounds[run + 1]);
    });

    // The first part's tree is the one the others are added to; it brings the file's name and its
    // own expressions.
    FileAst ast = std::move(parts[0].ast);
    size_t nodes = 0;
    for (const Part& part : parts)
        nodes += part.ast.nodes.size();
    ast.nodes.reserve(nodes);
    for (size_t run = 0; run < parts.size(); ++run) {
        Part& part = parts[run];
        // Added run by run, so the errors come in the order in which a single parser would report
        // them.
        errors.insert(errors.end(), std::make_move_iterator(part.errors.begin()),
                      std::make_move_iterator(part.errors.end()));
        // Comes after the errors: the first part's nodes are in the tree already, but its errors
        // were not yet.
        if (run == 0)
            continue;
        // The nodes refer to expressions in their part's pool, so the pool's contents have to move
        // along with them.
        ast.expressions->Adopt(std::move(*part.ast.expressions));
        for (NodeAst& node : part.ast.nodes)
            ast.nodes.push_back(std::move(node));
    }
    return ast;
}

} // namespace

// `crew` may be null. Splitting and parsing are shared under separate limits, one in bytes and one
// in lines, so a text may be split by the crew and parsed by one thread or the other way round.
// New errors are added behind those already in `errors`.
FileAst Parse(const std::string& fileName, const std::string& text, Diagnostics& errors,
              Crew* crew) {
    bool shared = crew && crew->Size() > 1 && text.size() >= PARALLEL_PARSE_BYTES;
    std::vector<SourceLine> lines = shared ? SplitShared(text, *crew) : SplitLines(text);
    if (crew && crew->Size() > 1 && lines.size() >= PARALLEL_PARSE_LINES)
        return ParseShared(fileName, lines, errors, *crew);
    FileParser parser(fileName, lines, errors);
    return parser.Run(0, lines.size());
}

} // namespace corvane::script

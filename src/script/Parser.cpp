#include "script/Parser.h"

#include <cctype>

#include "script/Lexer.h"

namespace corvane::script {

namespace {

constexpr int MAX_NESTING = 200;
constexpr int MAX_OPERATORS = 2000;

std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

/// Parses a token list into an expression tree (precedence climbing).
class ExpressionParser {
public:
    ExpressionParser(const std::vector<Token>& tokens, const std::string& file, Diagnostics& errors)
        : tokens(tokens), file(file), errors(errors) {}

    ExprPtr ParseExpression() { return ParseOr(0); }
    const Token& Peek() const { return tokens[pos]; }
    size_t Position() const { return pos; }
    void Advance() {
        if (tokens[pos].kind != TokenKind::End)
            ++pos;
    }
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
    size_t pos = 0;
    int operators = 0;

    ExprPtr Make(ExprKind kind, const Token& at) {
        auto expr = std::make_unique<Expr>();
        expr->kind = kind;
        expr->line = at.line;
        expr->column = at.column;
        return expr;
    }

    ExprPtr Binary(ExprPtr left, const Token& op, OpCode code, ExprPtr right) {
        // Chains of operators build trees as deep as they are long; later stages walk them
        // recursively, so their length is bounded.
        if (++operators > MAX_OPERATORS) {
            Error(op, "this expression has too many operators");
            return nullptr;
        }
        auto expr = Make(ExprKind::Binary, op);
        expr->op = code;
        expr->opText = op.text;
        expr->args.push_back(std::move(left));
        expr->args.push_back(std::move(right));
        return expr;
    }

    bool TooDeep(int depth) {
        if (depth > MAX_NESTING) {
            Error(Peek(), "this expression is nested too deeply");
            return true;
        }
        return false;
    }

    ExprPtr ParseOr(int depth) {
        if (TooDeep(depth))
            return nullptr;
        ExprPtr left = ParseAnd(depth);
        while (left && (Peek().kind == TokenKind::Or || Peek().kind == TokenKind::Xor)) {
            Token op = Peek();
            Advance();
            ExprPtr right = ParseAnd(depth);
            if (!right)
                return nullptr;
            left = Binary(std::move(left), op, op.kind == TokenKind::Or ? OpCode::Or : OpCode::Xor,
                          std::move(right));
        }
        return left;
    }

    ExprPtr ParseAnd(int depth) {
        ExprPtr left = ParseEquality(depth);
        while (left && Peek().kind == TokenKind::And) {
            Token op = Peek();
            Advance();
            ExprPtr right = ParseEquality(depth);
            if (!right)
                return nullptr;
            left = Binary(std::move(left), op, OpCode::And, std::move(right));
        }
        return left;
    }

    ExprPtr ParseEquality(int depth) {
        ExprPtr left = ParseComparison(depth);
        while (left && (Peek().kind == TokenKind::Equal || Peek().kind == TokenKind::NotEqual)) {
            Token op = Peek();
            Advance();
            ExprPtr right = ParseComparison(depth);
            if (!right)
                return nullptr;
            left = Binary(std::move(left), op,
                          op.kind == TokenKind::Equal ? OpCode::Equal : OpCode::NotEqual,
                          std::move(right));
        }
        return left;
    }

    ExprPtr ParseComparison(int depth) {
        ExprPtr left = ParseAdditive(depth);
        while (left) {
            OpCode code;
            switch (Peek().kind) {
            case TokenKind::Less: code = OpCode::Less; break;
            case TokenKind::Greater: code = OpCode::Greater; break;
            case TokenKind::LessEqual: code = OpCode::LessEqual; break;
            case TokenKind::GreaterEqual: code = OpCode::GreaterEqual; break;
            default: return left;
            }
            Token op = Peek();
            Advance();
            ExprPtr right = ParseAdditive(depth);
            if (!right)
                return nullptr;
            left = Binary(std::move(left), op, code, std::move(right));
        }
        return left;
    }

    ExprPtr ParseAdditive(int depth) {
        ExprPtr left = ParseMultiplicative(depth);
        while (left && (Peek().kind == TokenKind::Plus || Peek().kind == TokenKind::Minus)) {
            Token op = Peek();
            Advance();
            ExprPtr right = ParseMultiplicative(depth);
            if (!right)
                return nullptr;
            left = Binary(std::move(left), op,
                          op.kind == TokenKind::Plus ? OpCode::Add : OpCode::Subtract,
                          std::move(right));
        }
        return left;
    }

    ExprPtr ParseMultiplicative(int depth) {
        ExprPtr left = ParseUnary(depth);
        while (left) {
            OpCode code;
            switch (Peek().kind) {
            case TokenKind::Star: code = OpCode::Multiply; break;
            case TokenKind::Slash: code = OpCode::Divide; break;
            case TokenKind::Percent: code = OpCode::Modulo; break;
            default: return left;
            }
            Token op = Peek();
            Advance();
            ExprPtr right = ParseUnary(depth);
            if (!right)
                return nullptr;
            left = Binary(std::move(left), op, code, std::move(right));
        }
        return left;
    }

    ExprPtr ParseUnary(int depth) {
        if (TooDeep(depth))
            return nullptr;
        if (Peek().kind == TokenKind::Minus || Peek().kind == TokenKind::Not) {
            Token op = Peek();
            Advance();
            ExprPtr operand = ParseUnary(depth + 1);
            if (!operand)
                return nullptr;
            auto expr = Make(ExprKind::Unary, op);
            expr->op = op.kind == TokenKind::Minus ? OpCode::Negate : OpCode::Not;
            expr->opText = op.text;
            expr->args.push_back(std::move(operand));
            return expr;
        }
        return ParsePrimary(depth);
    }

    ExprPtr ParsePrimary(int depth) {
        Token token = Peek();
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
            if (Peek().kind != TokenKind::LeftParen) {
                Error(token, "unknown word '" + token.text +
                                 "' in an expression (variables start with $, texts are quoted)");
                return nullptr;
            }
            Advance();
            auto call = Make(ExprKind::Call, token);
            call->text = token.text;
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
    FileParser(const std::string& fileName, const std::string& text, Diagnostics& errors)
        : file(fileName), lines(SplitLines(text)), errors(errors) {}

    FileAst Run() {
        FileAst ast;
        ast.name = file;
        size_t i = 0;
        while (i < lines.size()) {
            if (lines[i].blank) {
                ++i;
                continue;
            }
            NodeAst node;
            if (ParseNode(i, node))
                ast.nodes.push_back(std::move(node));
        }
        return ast;
    }

private:
    std::string file;
    std::vector<SourceLine> lines;
    Diagnostics& errors;
    size_t pos = 0;
    size_t bodyEnd = 0;
    int nesting = 0;

    void Error(int line, size_t column, const std::string& message) {
        errors.push_back({file, line, static_cast<int>(column) + 1, message});
    }

    bool ParseNode(size_t& i, NodeAst& node) {
        node.line = lines[i].number;
        bool hasBody = false;
        while (i < lines.size()) {
            const SourceLine& line = lines[i];
            std::string content = Trim(line.text);
            ++i;
            if (line.blank)
                continue;
            if (content == "---") {
                hasBody = true;
                break;
            }
            size_t colon = line.text.find(':');
            if (colon == std::string::npos) {
                Error(line.number, line.contentStart,
                      "expected a header such as 'title: Name', or --- to start the node's body");
                continue;
            }
            std::string key = Trim(line.text.substr(0, colon));
            std::string value = Trim(line.text.substr(colon + 1));
            if (key.empty() || key.find_first_of(" \t") != std::string::npos) {
                Error(line.number, line.contentStart, "'" + key + "' is not a header name");
                continue;
            }
            if (key == "title") {
                if (value.empty() || value.find_first_of(" \t") != std::string::npos)
                    Error(line.number, colon + 1,
                          "a node title must be one word without spaces, not '" + value + "'");
                node.title = value;
            } else if (key == "tags") {
                size_t start = 0;
                while (start < value.size()) {
                    size_t space = value.find_first_of(" \t", start);
                    if (space == std::string::npos)
                        space = value.size();
                    if (space > start)
                        node.tags.push_back(value.substr(start, space - start));
                    start = space + 1;
                }
            }
            node.headers[key] = value;
        }
        if (node.title.empty() && node.headers.count("title") == 0)
            Error(node.line, 0, "this node has no 'title:' header");
        if (!hasBody) {
            Error(node.line, 0, "the node '" + node.title + "' has no body (expected ---)");
            return false;
        }
        size_t bodyStart = i;
        bool closed = false;
        while (i < lines.size()) {
            if (Trim(lines[i].text) == "===") {
                closed = true;
                break;
            }
            ++i;
        }
        if (!closed)
            Error(lines[bodyStart - 1].number, 0,
                  "the node '" + node.title + "' has no closing === line");
        pos = bodyStart;
        bodyEnd = i;
        node.body = ParseBlock(-1, false);
        if (closed)
            ++i;
        return !node.title.empty();
    }

    static bool StartsWith(const SourceLine& line, const char* prefix) {
        return line.text.compare(line.contentStart, std::char_traits<char>::length(prefix),
                                 prefix) == 0;
    }

    /// The keyword right after "<<", or "".
    static std::string StatementKeyword(const SourceLine& line) {
        if (!StartsWith(line, "<<"))
            return "";
        size_t i = line.contentStart + 2;
        while (i < line.text.size() && (line.text[i] == ' ' || line.text[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < line.text.size() &&
               (std::isalnum(static_cast<unsigned char>(line.text[i])) || line.text[i] == '_'))
            ++i;
        std::string word = line.text.substr(start, i - start);
        static const char* keywords[] = {"if",      "elseif", "else", "endif",
                                         "set",     "declare", "jump", "stop"};
        for (const char* keyword : keywords)
            if (word == keyword)
                return word;
        return "";
    }

    static bool IsClauseKeyword(const std::string& keyword) {
        return keyword == "elseif" || keyword == "else" || keyword == "endif";
    }

    Block ParseBlock(int parentIndent, bool insideIf) {
        Block block;
        if (++nesting > MAX_NESTING) {
            Error(lines[pos < bodyEnd ? pos : bodyEnd - 1].number, 0,
                  "the statements here are nested too deeply");
            pos = bodyEnd;
            --nesting;
            return block;
        }
        while (pos < bodyEnd) {
            const SourceLine& line = lines[pos];
            if (line.blank) {
                ++pos;
                continue;
            }
            if (parentIndent >= 0 && line.indent <= parentIndent)
                break;
            std::string keyword = StatementKeyword(line);
            if (IsClauseKeyword(keyword)) {
                if (insideIf)
                    break;
                Error(line.number, line.contentStart,
                      "<<" + keyword + ">> without a matching <<if>>");
                ++pos;
                continue;
            }
            if (keyword == "if") {
                block.push_back(ParseIf(parentIndent));
            } else if (StartsWith(line, "->")) {
                block.push_back(ParseOptionGroup(insideIf));
            } else if (StartsWith(line, "<<")) {
                auto statement = ParseStatementLine(line, keyword);
                ++pos;
                if (statement)
                    block.push_back(std::move(statement));
            } else {
                block.push_back(ParseLine(line));
                ++pos;
            }
        }
        --nesting;
        return block;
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
                      std::string* lineID) {
        const std::string& text = line.text;
        while (i < text.size()) {
            char c = text[i];
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
            if (text.compare(i, 2, "//") == 0)
                return;
            if (c != '#') {
                Error(line.number, i, "only hashtags or a comment may follow here");
                return;
            }
            size_t start = ++i;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' &&
                   text.compare(i, 2, "//") != 0)
                ++i;
            std::string tag = text.substr(start, i - start);
            if (tag.empty()) {
                Error(line.number, start - 1, "a hashtag needs a name after #");
                continue;
            }
            if (tag.rfind("line:", 0) == 0) {
                if (!lineID) {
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
                          std::vector<std::string>& tags, std::string& lineID) {
        const std::string& text = line.text;
        int bracketDepth = 0;
        bool inQuote = false;
        size_t kept = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c == '\\' && i + 1 < text.size()) {
                out.text += c;
                out.text += text[i + 1];
                i += 2;
                kept = out.text.size();
                continue;
            }
            if (c == '{') {
                ++i;
                auto tokens = TokenizeExpression(text, i, ExpressionEnd::Brace, line.number, file,
                                                 errors);
                ExpressionParser parser(tokens, file, errors);
                ExprPtr expr = parser.ParseExpression();
                if (expr && parser.Peek().kind != TokenKind::End)
                    parser.Error(parser.Peek(), "unexpected '" + parser.Peek().text +
                                                    "' after the expression");
                AppendMarker(out);
                out.expressions.push_back(expr ? std::move(expr) : MakeDummy(line.number));
                continue;
            }
            if (bracketDepth == 0) {
                if (text.compare(i, 2, "//") == 0 || c == '#' || text.compare(i, 2, "<<") == 0)
                    break;
            } else if (c == '"') {
                inQuote = !inQuote;
            }
            if (!inQuote) {
                if (c == '[')
                    ++bracketDepth;
                else if (c == ']' && bracketDepth > 0)
                    --bracketDepth;
            }
            out.text += c;
            ++i;
        }
        while (out.text.size() > kept && (out.text.back() == ' ' || out.text.back() == '\t'))
            out.text.pop_back();
        if (text.compare(i, 2, "<<") == 0) {
            size_t start = i;
            i += 2;
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            if (text.compare(i, 2, "if") != 0 ||
                (i + 2 < text.size() && !std::isspace(static_cast<unsigned char>(text[i + 2])) &&
                 text[i + 2] != '>')) {
                Error(line.number, start, "only an <<if condition>> may follow a line's text");
                return;
            }
            i += 2;
            auto tokens = TokenizeExpression(text, i, ExpressionEnd::Statement, line.number, file,
                                             errors);
            if (tokens.size() == 1) {
                Error(line.number, start, "<<if>> needs a condition");
            } else {
                ExpressionParser parser(tokens, file, errors);
                condition = parser.ParseExpression();
                if (condition && parser.Peek().kind != TokenKind::End)
                    parser.Error(parser.Peek(),
                                 "unexpected '" + parser.Peek().text + "' after the condition");
            }
            if (text.compare(i, 2, ">>") == 0)
                i += 2;
            else
                return;
        }
        ParseTrailer(line, i, tags, &lineID);
    }

    static void AppendMarker(FormattedText& text) {
        text.text += '{';
        text.text += std::to_string(text.expressions.size());
        text.text += '}';
    }

    static ExprPtr MakeDummy(int line) {
        auto expr = std::make_unique<Expr>();
        expr->kind = ExprKind::String;
        expr->line = line;
        return expr;
    }

    std::unique_ptr<Statement> ParseLine(const SourceLine& line) {
        auto statement = std::make_unique<Statement>();
        statement->kind = StmtKind::Line;
        statement->line = line.number;
        statement->column = static_cast<int>(line.contentStart) + 1;
        ParseLineContent(line, line.contentStart, statement->text, statement->condition,
                         statement->tags, statement->lineID);
        return statement;
    }

    std::unique_ptr<Statement> ParseOptionGroup(bool insideIf) {
        auto group = std::make_unique<Statement>();
        group->kind = StmtKind::OptionGroup;
        const SourceLine& first = lines[pos];
        group->line = first.number;
        group->column = static_cast<int>(first.contentStart) + 1;
        int groupIndent = first.indent;
        while (pos < bodyEnd) {
            const SourceLine& line = lines[pos];
            OptionAst option;
            option.line = line.number;
            option.column = static_cast<int>(line.contentStart) + 1;
            size_t start = line.contentStart + 2;
            while (start < line.text.size() && (line.text[start] == ' ' || line.text[start] == '\t'))
                ++start;
            ParseLineContent(line, start, option.text, option.condition, option.tags,
                             option.lineID);
            if (option.text.text.empty())
                Error(line.number, start, "an option needs a text after ->");
            ++pos;
            const SourceLine* emptyIndented = nullptr;
            if (pos < bodyEnd && lines[pos].whitespaceOnly && lines[pos].indent > groupIndent)
                emptyIndented = &lines[pos];
            option.body = ParseBlock(groupIndent, insideIf);
            if (option.body.empty() && emptyIndented)
                Error(emptyIndented->number, 0,
                      "an indented line after an option must hold the option's body");
            group->options.push_back(std::move(option));
            size_t next = pos;
            // A blank line (not a mere comment) before the next option starts a new set.
            bool sawBlank = false;
            for (size_t back = pos; back > 0 && lines[back - 1].blank; --back)
                if (!lines[back - 1].comment)
                    sawBlank = true;
            while (next < bodyEnd && lines[next].blank) {
                if (!lines[next].comment)
                    sawBlank = true;
                ++next;
            }
            if (next < bodyEnd && !sawBlank && lines[next].indent == groupIndent &&
                StartsWith(lines[next], "->")) {
                pos = next;
                continue;
            }
            break;
        }
        return group;
    }

    std::unique_ptr<Statement> ParseIf(int parentIndent) {
        auto statement = std::make_unique<Statement>();
        statement->kind = StmtKind::If;
        const SourceLine& first = lines[pos];
        statement->line = first.number;
        statement->column = static_cast<int>(first.contentStart) + 1;
        IfClause clause;
        clause.line = first.number;
        clause.condition = ParseCondition(first, "if");
        ++pos;
        clause.body = ParseBlock(parentIndent, true);
        statement->clauses.push_back(std::move(clause));
        bool sawElse = false;
        while (true) {
            if (pos >= bodyEnd || !IsClauseKeyword(StatementKeyword(lines[pos]))) {
                Error(first.number, first.contentStart, "this <<if>> has no <<endif>>");
                return statement;
            }
            const SourceLine& line = lines[pos];
            std::string keyword = StatementKeyword(line);
            if (keyword == "endif") {
                ExpectEmptyStatement(line, keyword);
                ++pos;
                return statement;
            }
            if (sawElse)
                Error(line.number, line.contentStart, "<<" + keyword + ">> after <<else>>");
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
            statement->clauses.push_back(std::move(next));
        }
    }

    /// Skips "<<keyword" and returns the index after it.
    static size_t AfterKeyword(const SourceLine& line, const std::string& keyword) {
        size_t i = line.contentStart + 2;
        while (i < line.text.size() && (line.text[i] == ' ' || line.text[i] == '\t'))
            ++i;
        return i + keyword.size();
    }

    /// Tokenizes the rest of a statement up to ">>", checking what follows.
    std::vector<Token> StatementTokens(const SourceLine& line, const std::string& keyword,
                                       bool& ok) {
        size_t i = AfterKeyword(line, keyword);
        size_t errorsBefore = errors.size();
        auto tokens =
            TokenizeExpression(line.text, i, ExpressionEnd::Statement, line.number, file, errors);
        ok = errors.size() == errorsBefore;
        if (line.text.compare(i, 2, ">>") == 0) {
            std::vector<std::string> tags;
            ParseTrailer(line, i + 2, tags, nullptr);
        }
        return tokens;
    }

    void ExpectEmptyStatement(const SourceLine& line, const std::string& keyword) {
        bool ok = false;
        auto tokens = StatementTokens(line, keyword, ok);
        if (ok && tokens.size() > 1)
            Error(line.number, tokens[0].column - 1, "<<" + keyword + ">> takes nothing more");
    }

    ExprPtr ParseCondition(const SourceLine& line, const std::string& keyword) {
        bool ok = false;
        auto tokens = StatementTokens(line, keyword, ok);
        if (!ok)
            return MakeDummy(line.number);
        if (tokens.size() == 1) {
            Error(line.number, line.contentStart, "<<" + keyword + ">> needs a condition");
            return MakeDummy(line.number);
        }
        ExpressionParser parser(tokens, file, errors);
        ExprPtr expr = parser.ParseExpression();
        if (expr && parser.Peek().kind != TokenKind::End)
            parser.Error(parser.Peek(), "unexpected '" + parser.Peek().text + "' in the condition");
        return expr ? std::move(expr) : MakeDummy(line.number);
    }

    std::unique_ptr<Statement> ParseStatementLine(const SourceLine& line,
                                                  const std::string& keyword) {
        auto statement = std::make_unique<Statement>();
        statement->line = line.number;
        statement->column = static_cast<int>(line.contentStart) + 1;
        if (keyword.empty())
            return ParseCommand(line, std::move(statement));
        if (keyword == "stop") {
            statement->kind = StmtKind::Stop;
            ExpectEmptyStatement(line, keyword);
            return statement;
        }
        if (keyword == "jump")
            return ParseJump(line, std::move(statement));
        bool ok = false;
        auto tokens = StatementTokens(line, keyword, ok);
        if (!ok)
            return nullptr;
        ExpressionParser parser(tokens, file, errors);
        statement->kind = keyword == "set" ? StmtKind::Set : StmtKind::Declare;
        if (parser.Peek().kind != TokenKind::Variable) {
            parser.Error(parser.Peek(), "<<" + keyword + ">> needs a variable, such as $name");
            return nullptr;
        }
        statement->variable = parser.Peek().text;
        parser.Advance();
        TokenKind op = parser.Peek().kind;
        switch (op) {
        case TokenKind::Assign: statement->assign = OpCode::Stop; break;
        case TokenKind::Equal: statement->assign = OpCode::Stop; break;
        case TokenKind::PlusAssign: statement->assign = OpCode::Add; break;
        case TokenKind::MinusAssign: statement->assign = OpCode::Subtract; break;
        case TokenKind::StarAssign: statement->assign = OpCode::Multiply; break;
        case TokenKind::SlashAssign: statement->assign = OpCode::Divide; break;
        case TokenKind::PercentAssign: statement->assign = OpCode::Modulo; break;
        default:
            parser.Error(parser.Peek(), "expected = or 'to' after " + statement->variable);
            return nullptr;
        }
        if (keyword == "declare" && statement->assign != OpCode::Stop) {
            parser.Error(parser.Peek(), "a declaration takes = or 'to', not " + parser.Peek().text);
            return nullptr;
        }
        parser.Advance();
        if (parser.Peek().kind == TokenKind::End || parser.Peek().kind == TokenKind::As) {
            parser.Error(parser.Peek(), "expected a value for " + statement->variable);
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
            statement->typeName = parser.Peek().text;
            parser.Advance();
        }
        if (parser.Peek().kind != TokenKind::End) {
            parser.Error(parser.Peek(), "unexpected '" + parser.Peek().text + "' here");
            return nullptr;
        }
        return statement;
    }

    std::unique_ptr<Statement> ParseJump(const SourceLine& line,
                                         std::unique_ptr<Statement> statement) {
        statement->kind = StmtKind::Jump;
        const std::string& text = line.text;
        size_t i = AfterKeyword(line, "jump");
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i < text.size() && text[i] == '{') {
            ++i;
            auto tokens = TokenizeExpression(text, i, ExpressionEnd::Brace, line.number, file,
                                             errors);
            ExpressionParser parser(tokens, file, errors);
            statement->value = parser.ParseExpression();
            if (!statement->value)
                return nullptr;
            if (parser.Peek().kind != TokenKind::End) {
                parser.Error(parser.Peek(), "unexpected '" + parser.Peek().text + "' in the jump");
                return nullptr;
            }
        } else {
            size_t start = i;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' &&
                   text.compare(i, 2, ">>") != 0)
                ++i;
            statement->target = text.substr(start, i - start);
            if (statement->target.empty()) {
                Error(line.number, start, "<<jump>> needs a node name");
                return nullptr;
            }
        }
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (text.compare(i, 2, ">>") != 0) {
            Error(line.number, i, "expected >> to end the jump");
            return nullptr;
        }
        std::vector<std::string> tags;
        ParseTrailer(line, i + 2, tags, nullptr);
        return statement;
    }

    std::unique_ptr<Statement> ParseCommand(const SourceLine& line,
                                            std::unique_ptr<Statement> statement) {
        statement->kind = StmtKind::Command;
        const std::string& text = line.text;
        size_t i = line.contentStart + 2;
        bool closed = false;
        while (i < text.size()) {
            char c = text[i];
            if (c == '\\' && i + 1 < text.size()) {
                statement->text.text += c;
                statement->text.text += text[i + 1];
                i += 2;
                continue;
            }
            if (text.compare(i, 2, ">>") == 0) {
                closed = true;
                break;
            }
            if (c == '{') {
                ++i;
                auto tokens = TokenizeExpression(text, i, ExpressionEnd::Brace, line.number, file,
                                                 errors);
                ExpressionParser parser(tokens, file, errors);
                ExprPtr expr = parser.ParseExpression();
                if (expr && parser.Peek().kind != TokenKind::End)
                    parser.Error(parser.Peek(), "unexpected '" + parser.Peek().text +
                                                    "' after the expression");
                AppendMarker(statement->text);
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
        ParseTrailer(line, i + 2, statement->tags, nullptr);
        return statement;
    }
};

} // namespace

FileAst Parse(const std::string& fileName, const std::string& text, Diagnostics& errors) {
    FileParser parser(fileName, text, errors);
    return parser.Run();
}

} // namespace corvane::script

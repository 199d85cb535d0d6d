#pragma once
// The parsed form of a script file, before type checking and compiling.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/Program.h"
#include "script/Value.h"

namespace corvane::script {

/// `EnumMember`: a case of an enum, written `Enum.Case` or `.Case` (the enum left to context).
enum class ExprKind : uint8_t { Number, String, Bool, Variable, Unary, Binary, Call, EnumMember };

/// Makes many objects of one kind in blocks of `BLOCK` and frees them all at once with itself:
/// a script's syntax tree is tens of thousands of small nodes, made once and dropped together.
template <class T, size_t BLOCK> class Pool {
public:
    T* Make() {
        if (used == capacity) {
            capacity = blocks.empty() ? first : BLOCK;
            blocks.push_back(std::make_unique<T[]>(capacity));
            used = 0;
        }
        return &blocks.back()[used++];
    }
    /// Makes the first block hold `count` objects (1 to `BLOCK`) instead of `BLOCK`, for a pool
    /// known to make few; the blocks after it are whole. Only before anything is made.
    void FirstBlock(size_t count) {
        if (blocks.empty())
            first = std::clamp<size_t>(count, 1, BLOCK);
    }
    /// Takes over the objects `other` made (they stay where they are); `other` is left empty.
    void Adopt(Pool&& other) {
        // The block being filled stays last.
        blocks.insert(blocks.begin(), std::make_move_iterator(other.blocks.begin()),
                      std::make_move_iterator(other.blocks.end()));
        other.blocks.clear();
        other.used = other.capacity = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks;
    size_t used = 0;
    size_t capacity = 0;
    size_t first = BLOCK;
};

/// A pointer to a node of the tree that its pool owns.
template <class T> struct InPool {
    void operator()(T*) const noexcept {}
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr, InPool<Expr>>;

// The small fields side by side: a script has tens of thousands of expressions.
struct Expr {
    ExprKind kind = ExprKind::Number;
    bool flag = false;
    /// Operator of a unary or binary expression.
    OpCode op = OpCode::Add;
    /// The operator as written (at most three characters, such as "neq"), for messages.
    char opText[4] = {};
    int line = 0;
    int column = 0;
    float number = 0;
    /// Filled by the checker.
    Type type = Type::Any;
    /// String literal, variable name (with "$") or function name.
    std::string text;
    std::vector<ExprPtr> args;

    std::string OpText() const { return opText; }
    void SetOpText(std::string_view text) {
        size_t length = std::min(text.size(), sizeof opText - 1);
        text.copy(opText, length);
        opText[length] = '\0';
    }
};

/// Every expression of a file, kept until the file's tree is dropped: smart variables are
/// compiled from theirs after the statements that declare them are gone.
using ExprPool = Pool<Expr, 256>;

/// A text with "{n}" markers, one for each of its inline expressions.
struct FormattedText {
    std::string text;
    std::vector<ExprPtr> expressions;
};

/// `LineGroup`: one line chosen from `=>` items (held in `options`). `Once`: a block run the
/// first time only (`clauses[0]`, with an optional extra condition), with an optional `else`
/// (`clauses[1]`). `Detour`: runs a node and comes back (`target` or `value`). `Call`: a function
/// called for its effects (`value`). `Enum`: a type of named cases (`variable`, `cases`).
enum class StmtKind {
    Line,
    Command,
    OptionGroup,
    LineGroup,
    If,
    Once,
    Set,
    Declare,
    Jump,
    Detour,
    Return,
    Stop,
    Call,
    Enum,
};

struct Statement;
using StmtPtr = std::unique_ptr<Statement, InPool<Statement>>;
using Block = std::vector<StmtPtr>;

/// A line, option or line-group item's trailing condition: `<<if E>>`, `<<once>>` or
/// `<<once if E>>` (then `once` is set and `condition` holds E, or nothing).
struct OptionAst {
    int line = 0;
    int column = 0;
    FormattedText text;
    ExprPtr condition;
    bool once = false;
    std::vector<std::string> tags;
    std::string lineID;
    /// The ID after `#shadow:` (with its "line:" prefix): this line shares that line's text.
    std::string shadowOf;
    Block body;
};

struct EnumCase {
    std::string name;
    int line = 0;
    int column = 0;
    /// Its raw value when written (a number or string literal).
    ExprPtr raw;
};

struct IfClause {
    int line = 0;
    ExprPtr condition; // null for <<else>>
    Block body;
};

/// What only a few kinds of statement hold, kept out of the many lines and commands of a script.
struct StatementParts {
    /// The options of an option set, the items of a line group.
    std::vector<OptionAst> options;
    /// The clauses of an `if` or a `once`.
    std::vector<IfClause> clauses;
    std::vector<EnumCase> cases;
    /// A declaration's `as` type.
    std::string typeName;
    std::string shadowOf;
};

struct Statement {
    StmtKind kind = StmtKind::Line;
    bool once = false;
    /// `Stop` for a plain assignment, else the arithmetic of a compound one.
    OpCode assign = OpCode::Stop;
    int line = 0;
    int column = 0;
    FormattedText text;
    ExprPtr condition;
    ExprPtr value;
    std::vector<std::string> tags;
    std::string lineID;
    /// The variable of a `set` or `declare`, the enum's name, or the node of a `jump` or `detour`.
    std::string name;
    std::unique_ptr<StatementParts> parts;

    /// The parts, made the first time they are asked for.
    StatementParts& Parts() {
        if (!parts)
            parts = std::make_unique<StatementParts>();
        return *parts;
    }
    std::span<OptionAst> Options() {
        return parts ? std::span(parts->options) : std::span<OptionAst>();
    }
    std::span<const OptionAst> Options() const {
        return parts ? std::span<const OptionAst>(parts->options) : std::span<const OptionAst>();
    }
    std::span<IfClause> Clauses() {
        return parts ? std::span(parts->clauses) : std::span<IfClause>();
    }
    std::span<const IfClause> Clauses() const {
        return parts ? std::span<const IfClause>(parts->clauses) : std::span<const IfClause>();
    }
    std::span<const EnumCase> Cases() const {
        return parts ? std::span<const EnumCase>(parts->cases) : std::span<const EnumCase>();
    }
    const std::string& TypeName() const { return parts ? parts->typeName : Empty(); }
    const std::string& ShadowOf() const { return parts ? parts->shadowOf : Empty(); }

private:
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }
};

/// A `when:` header of a node-group member.
struct WhenHeader {
    enum class Kind { Always, Once, Condition, OnceIf };
    Kind kind = Kind::Always;
    int line = 0;
    ExprPtr condition;
};

/// Every statement of a node, dropped once the node is compiled. Every node's pool lives until
/// the nodes are compiled, so the first block is sized from the node's lines (a statement takes
/// at least one): a file of a million short nodes takes little more than its statements.
using StatementPool = Pool<Statement, 32>;

struct NodeAst {
    std::unique_ptr<StatementPool> statements = std::make_unique<StatementPool>();
    std::string title;
    int line = 0;
    std::vector<std::string> tags;
    std::map<std::string, std::string> headers;
    std::vector<WhenHeader> when;
    Block body;
};

struct FileAst {
    std::string name;
    /// Every expression of the file's nodes.
    std::unique_ptr<ExprPool> expressions = std::make_unique<ExprPool>();
    std::vector<NodeAst> nodes;
};

} // namespace corvane::script

#pragma once
// The parsed form of a script file, before type checking and compiling.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/Program.h"
#include "script/Value.h"

namespace corvane::script {

enum class ExprKind { Number, String, Bool, Variable, Unary, Binary, Call };

struct Expr {
    ExprKind kind = ExprKind::Number;
    int line = 0;
    int column = 0;
    float number = 0;
    bool flag = false;
    /// String literal, variable name (with "$") or function name.
    std::string text;
    /// Operator of a unary or binary expression.
    OpCode op = OpCode::Add;
    /// The operator as written, for messages.
    std::string opText;
    std::vector<std::unique_ptr<Expr>> args;
    /// Filled by the checker.
    Type type = Type::Any;
};
using ExprPtr = std::unique_ptr<Expr>;

/// A text with "{n}" markers, one for each of its inline expressions.
struct FormattedText {
    std::string text;
    std::vector<ExprPtr> expressions;
};

enum class StmtKind { Line, Command, OptionGroup, If, Set, Declare, Jump, Stop };

struct Statement;
using Block = std::vector<std::unique_ptr<Statement>>;

struct OptionAst {
    int line = 0;
    int column = 0;
    FormattedText text;
    ExprPtr condition;
    std::vector<std::string> tags;
    std::string lineID;
    Block body;
};

struct IfClause {
    int line = 0;
    ExprPtr condition; // null for <<else>>
    Block body;
};

struct Statement {
    StmtKind kind = StmtKind::Line;
    int line = 0;
    int column = 0;
    FormattedText text;
    ExprPtr condition;
    std::vector<std::string> tags;
    std::string lineID;
    std::vector<OptionAst> options;
    std::vector<IfClause> clauses;
    std::string variable;
    /// `Stop` for a plain assignment, else the arithmetic of a compound one.
    OpCode assign = OpCode::Stop;
    ExprPtr value;
    std::string typeName;
    std::string target;
};

struct NodeAst {
    std::string title;
    int line = 0;
    std::vector<std::string> tags;
    std::map<std::string, std::string> headers;
    Block body;
};

struct FileAst {
    std::string name;
    std::vector<NodeAst> nodes;
};

} // namespace corvane::script

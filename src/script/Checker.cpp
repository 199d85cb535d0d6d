#include "script/Checker.h"

#include <cmath>
#include <optional>

namespace corvane::script {

namespace {

class TypeChecker {
public:
    TypeChecker(const Library& library, bool requireKnownFunctions, Diagnostics& errors)
        : library(library), requireKnownFunctions(requireKnownFunctions), errors(errors) {}

    CheckResult result;

    void CollectDeclarations(FileAst& file) {
        this->file = &file.name;
        for (NodeAst& node : file.nodes)
            CollectDeclarations(node.body);
    }

    void CheckFile(FileAst& file) {
        this->file = &file.name;
        for (NodeAst& node : file.nodes)
            CheckBlock(node.body);
    }

    void Finish() {
        for (const auto& [name, use] : unresolved) {
            if (result.variableTypes.count(name))
                continue;
            errors.push_back({use.file, use.line, use.column,
                              "the type of " + name +
                                  " cannot be worked out; declare it with <<declare " + name +
                                  " = value>>"});
        }
        for (const auto& [name, type] : result.variableTypes) {
            if (result.initialValues.count(name))
                continue;
            if (type == Type::Number)
                result.initialValues[name] = Value(0.0f);
            else if (type == Type::String)
                result.initialValues[name] = Value(std::string());
            else if (type == Type::Bool)
                result.initialValues[name] = Value(false);
        }
    }

private:
    struct Use {
        std::string file;
        int line = 0;
        int column = 0;
    };

    const Library& library;
    bool requireKnownFunctions;
    Diagnostics& errors;
    const std::string* file = nullptr;
    std::map<std::string, Use> unresolved;

    void Error(int line, int column, const std::string& message) {
        errors.push_back({*file, line, column, message});
    }

    void CollectDeclarations(Block& block) {
        for (auto& statement : block) {
            switch (statement->kind) {
            case StmtKind::Declare:
                Declare(*statement);
                break;
            case StmtKind::If:
                for (IfClause& clause : statement->clauses)
                    CollectDeclarations(clause.body);
                break;
            case StmtKind::OptionGroup:
                for (OptionAst& option : statement->options)
                    CollectDeclarations(option.body);
                break;
            default:
                break;
            }
        }
    }

    std::optional<Value> Constant(const Expr& expr) {
        switch (expr.kind) {
        case ExprKind::Number:
            return Value(expr.number);
        case ExprKind::String:
            return Value(expr.text);
        case ExprKind::Bool:
            return Value(expr.flag);
        case ExprKind::Unary: {
            auto operand = Constant(*expr.args[0]);
            if (!operand)
                return std::nullopt;
            if (expr.op == OpCode::Negate && operand->IsNumber())
                return Value(-operand->AsNumber());
            if (expr.op == OpCode::Not && operand->IsBool())
                return Value(!operand->AsBool());
            return std::nullopt;
        }
        case ExprKind::Binary: {
            auto left = Constant(*expr.args[0]);
            auto right = Constant(*expr.args[1]);
            if (!left || !right)
                return std::nullopt;
            if (left->IsNumber() && right->IsNumber()) {
                float a = left->AsNumber(), b = right->AsNumber();
                switch (expr.op) {
                case OpCode::Add: return Value(a + b);
                case OpCode::Subtract: return Value(a - b);
                case OpCode::Multiply: return Value(a * b);
                case OpCode::Divide: return Value(a / b);
                case OpCode::Modulo: return Value(std::fmod(a, b));
                default: return std::nullopt;
                }
            }
            if (left->IsString() && right->IsString() && expr.op == OpCode::Add)
                return Value(left->AsString() + right->AsString());
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    }

    void Declare(Statement& statement) {
        Type type = CheckExpr(*statement.value, Type::Any);
        auto value = Constant(*statement.value);
        if (!value) {
            Error(statement.line, statement.column,
                  "the initial value of " + statement.variable + " must be a constant");
            return;
        }
        if (!statement.typeName.empty()) {
            Type declared;
            if (statement.typeName == "number")
                declared = Type::Number;
            else if (statement.typeName == "string")
                declared = Type::String;
            else if (statement.typeName == "bool")
                declared = Type::Bool;
            else {
                Error(statement.line, statement.column,
                      "unknown type '" + statement.typeName + "' (number, string or bool)");
                return;
            }
            if (declared != type) {
                Error(statement.line, statement.column,
                      statement.variable + " is declared as " + TypeName(declared) +
                          " but its initial value is a " + TypeName(type));
                return;
            }
        }
        if (result.variableTypes.count(statement.variable)) {
            Error(statement.line, statement.column,
                  statement.variable + " is declared more than once");
            return;
        }
        result.variableTypes[statement.variable] = value->GetType();
        result.initialValues[statement.variable] = *value;
    }

    void CheckBlock(Block& block) {
        for (auto& statement : block)
            CheckStatement(*statement);
    }

    void CheckText(FormattedText& text) {
        for (auto& expr : text.expressions)
            CheckExpr(*expr, Type::Any);
    }

    void Expect(Expr& expr, Type wanted, const std::string& what) {
        Type type = CheckExpr(expr, wanted);
        if (type != Type::Any && wanted != Type::Any && type != wanted)
            Error(expr.line, expr.column,
                  what + " must be a " + TypeName(wanted) + ", not a " + TypeName(type));
    }

    void CheckStatement(Statement& statement) {
        switch (statement.kind) {
        case StmtKind::Line:
            CheckText(statement.text);
            if (statement.condition)
                Expect(*statement.condition, Type::Bool, "a line's condition");
            break;
        case StmtKind::Command:
            CheckText(statement.text);
            break;
        case StmtKind::OptionGroup:
            for (OptionAst& option : statement.options) {
                CheckText(option.text);
                if (option.condition)
                    Expect(*option.condition, Type::Bool, "an option's condition");
                CheckBlock(option.body);
            }
            break;
        case StmtKind::If:
            for (IfClause& clause : statement.clauses) {
                if (clause.condition)
                    Expect(*clause.condition, Type::Bool, "the condition of <<if>>");
                CheckBlock(clause.body);
            }
            break;
        case StmtKind::Set:
            CheckSet(statement);
            break;
        case StmtKind::Declare:
            break;
        case StmtKind::Jump:
            if (statement.value)
                Expect(*statement.value, Type::String, "the destination of <<jump>>");
            break;
        case StmtKind::Stop:
            break;
        }
    }

    void CheckSet(Statement& statement) {
        auto known = result.variableTypes.find(statement.variable);
        Type target = known == result.variableTypes.end() ? Type::Any : known->second;
        Type type = CheckExpr(*statement.value, target);
        if (target == Type::Any) {
            if (type == Type::Any) {
                unresolved.emplace(statement.variable,
                                   Use{*file, statement.line, statement.column});
                return;
            }
            target = type;
            result.variableTypes[statement.variable] = target;
        }
        if (type != Type::Any && type != target) {
            Error(statement.value->line, statement.value->column,
                  statement.variable + " is a " + TypeName(target) + " and cannot be set to a " +
                      TypeName(type));
            return;
        }
        if (statement.assign != OpCode::Stop) {
            bool fits = target == Type::Number ||
                        (target == Type::String && statement.assign == OpCode::Add);
            if (!fits)
                Error(statement.line, statement.column,
                      "this compound assignment does not work on the " +
                          std::string(TypeName(target)) + " " + statement.variable);
        }
    }

    /// Fixes the type of an undeclared variable from the context it is used in.
    void Infer(Expr& expr, Type type) {
        if (expr.kind == ExprKind::Variable && expr.type == Type::Any && type != Type::Any &&
            !result.variableTypes.count(expr.text)) {
            result.variableTypes[expr.text] = type;
            expr.type = type;
        }
    }

    Type CheckExpr(Expr& expr, Type hint) {
        expr.type = Compute(expr, hint);
        return expr.type;
    }

    Type Compute(Expr& expr, Type hint) {
        switch (expr.kind) {
        case ExprKind::Number:
            return Type::Number;
        case ExprKind::String:
            return Type::String;
        case ExprKind::Bool:
            return Type::Bool;
        case ExprKind::Variable: {
            auto known = result.variableTypes.find(expr.text);
            if (known != result.variableTypes.end())
                return known->second;
            if (hint != Type::Any) {
                result.variableTypes[expr.text] = hint;
                return hint;
            }
            unresolved.emplace(expr.text, Use{*file, expr.line, expr.column});
            return Type::Any;
        }
        case ExprKind::Unary: {
            Type wanted = expr.op == OpCode::Negate ? Type::Number : Type::Bool;
            Type type = CheckExpr(*expr.args[0], wanted);
            if (type != Type::Any && type != wanted)
                Error(expr.line, expr.column,
                      "'" + expr.opText + "' needs a " + TypeName(wanted) + ", not a " +
                          TypeName(type));
            return wanted;
        }
        case ExprKind::Binary:
            return ComputeBinary(expr, hint);
        case ExprKind::Call:
            return ComputeCall(expr);
        }
        return Type::Any;
    }

    Type ComputeBinary(Expr& expr, Type hint) {
        Expr& left = *expr.args[0];
        Expr& right = *expr.args[1];
        Type operandHint = Type::Any;
        Type resultType = Type::Bool;
        switch (expr.op) {
        case OpCode::And:
        case OpCode::Or:
        case OpCode::Xor:
            operandHint = Type::Bool;
            break;
        case OpCode::Subtract:
        case OpCode::Multiply:
        case OpCode::Divide:
        case OpCode::Modulo:
            operandHint = Type::Number;
            resultType = Type::Number;
            break;
        case OpCode::Less:
        case OpCode::Greater:
        case OpCode::LessEqual:
        case OpCode::GreaterEqual:
            operandHint = Type::Number;
            break;
        case OpCode::Add:
            operandHint = hint == Type::Bool ? Type::Any : hint;
            resultType = Type::Any;
            break;
        default:
            break;
        }
        Type a = CheckExpr(left, operandHint);
        Type b = CheckExpr(right, operandHint != Type::Any ? operandHint : a);
        if (a == Type::Any && b != Type::Any) {
            Infer(left, b);
            a = left.type == Type::Any ? Type::Any : b;
        }
        auto mismatch = [&](const std::string& needs) {
            Error(expr.line, expr.column,
                  "'" + expr.opText + "' " + needs + ", not a " + TypeName(a) + " and a " +
                      TypeName(b));
        };
        switch (expr.op) {
        case OpCode::Equal:
        case OpCode::NotEqual:
            if (a != Type::Any && b != Type::Any && a != b)
                mismatch("compares two values of the same type");
            return Type::Bool;
        case OpCode::Add:
            if (a != Type::Any && b != Type::Any &&
                (a != b || a == Type::Bool))
                mismatch("adds two numbers or joins two strings");
            return a != Type::Any ? a : b;
        default:
            if ((a != Type::Any && a != operandHint) || (b != Type::Any && b != operandHint))
                mismatch(std::string("needs two values of type ") + TypeName(operandHint));
            return resultType;
        }
    }

    Type ComputeCall(Expr& expr) {
        const FunctionInfo* function = library.Find(expr.text);
        if (!function) {
            if (requireKnownFunctions)
                Error(expr.line, expr.column, "unknown function '" + expr.text + "'");
            for (auto& argument : expr.args)
                CheckExpr(*argument, Type::Any);
            return Type::Any;
        }
        if (function->parameters.size() != expr.args.size()) {
            Error(expr.line, expr.column,
                  expr.text + " takes " + std::to_string(function->parameters.size()) +
                      " argument(s), not " + std::to_string(expr.args.size()));
            for (auto& argument : expr.args)
                CheckExpr(*argument, Type::Any);
            return function->returnType;
        }
        for (size_t i = 0; i < expr.args.size(); ++i) {
            Type wanted = function->parameters[i];
            Type type = CheckExpr(*expr.args[i], wanted);
            if (wanted != Type::Any && type != Type::Any && type != wanted)
                Error(expr.args[i]->line, expr.args[i]->column,
                      "argument " + std::to_string(i + 1) + " of " + expr.text + " must be a " +
                          TypeName(wanted) + ", not a " + TypeName(type));
        }
        return function->returnType;
    }
};

} // namespace

CheckResult Check(std::vector<FileAst>& files, const Library& library, bool requireKnownFunctions,
                  Diagnostics& errors) {
    TypeChecker checker(library, requireKnownFunctions, errors);
    for (FileAst& file : files)
        checker.CollectDeclarations(file);
    for (FileAst& file : files)
        checker.CheckFile(file);
    checker.Finish();
    return std::move(checker.result);
}

} // namespace corvane::script

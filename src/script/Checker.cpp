/*
 * Gives a type to the expressions of a set of parsed script files and reports what does not fit,
 * working in passes over all the files: enums first, then declarations, then the values of smart
 * variables, then the statements of every node. Each pass leans on what the earlier ones gathered,
 * so a script may use a name that a later file declares. Expression typing passes a wanted type
 * down as a hint and a found type back up, and the type of an undeclared variable or function
 * comes from the first use that settles it. Type::Any stands for "not known" and is accepted
 * nearly everywhere, so one problem does not set off a chain of messages. The results are written
 * into the tree itself and into a CheckResult of variable types and starting values.
 */
#include "script/Checker.h"

#include <cmath>
#include <optional>

namespace corvane::script {

namespace {

// Serves one run over one set of files. It keeps bare pointers to statements, expressions and file
// names of the trees, so the vector of files and the trees must stay where they are from the first
// pass until Finish is done.
class TypeChecker {
public:
    TypeChecker(const Library& library, bool requireKnownFunctions, int languageVersion,
                Diagnostics& errors, Diagnostics& warnings)
        : library(library), requireKnownFunctions(requireKnownFunctions),
          languageVersion(languageVersion), errors(errors), warnings(warnings) {}

    // Filled piece by piece by the passes and complete only after Finish. While checking goes on,
    // `variableTypes` is also the working table that says whether a variable's type is settled.
    CheckResult result;

    // Must have run over every file before the first CollectDeclarations, because a declaration
    // may name an enum as its type or take a case as its value, and both are looked up in `enums`
    // at once.
    void CollectEnums(FileAst& file) {
        this->file = &file.name;
        for (NodeAst& node : file.nodes)
            ForEachStatement(node.body, [this](Statement& statement) {
                if (statement.kind == StmtKind::Enum)
                    DeclareEnum(statement);
            });
    }

    // Plain declarations are typed here, while smart ones are just noted. The value of a smart
    // variable may read variables whose declarations come later or in another file, so it has to
    // wait for the end of this pass.
    void CollectDeclarations(FileAst& file) {
        this->file = &file.name;
        for (NodeAst& node : file.nodes)
            ForEachStatement(node.body, [this](Statement& statement) {
                if (statement.kind == StmtKind::Declare)
                    Declare(statement);
            });
    }

    /// Types every smart variable once all plain declarations are known.
    void ResolveSmartVariables() {
        // Typing one smart variable first types those its value refers to, so the order of this
        // loop does not matter: a variable already reached through another returns at once.
        for (auto& [name, entry] : smart)
            SmartType(name);
    }

    // Nodes are checked in file order, each one's `when:` headers before its body. The order
    // counts for undeclared names, since the first use that gives a type fixes it and later uses
    // are measured against it.
    void CheckFile(FileAst& file) {
        this->file = &file.name;
        for (NodeAst& node : file.nodes) {
            for (WhenHeader& header : node.when)
                if (header.condition)
                    Expect(*header.condition, Type::Bool, "a 'when:' condition");
            CheckBlock(node.body);
        }
    }

    // Settles what had to wait until every use was seen. The steps build on each other: open enum
    // cases first, then errors for variables still without a type, then warnings for undeclared
    // ones that got a type, and last the starting values.
    void Finish() {
        for (const auto& [name, entry] : smart) {
            // The result points at the expression inside the file's pool rather than at a copy, so
            // the pool must outlive every use of `smartVariables`.
            result.smartVariables[name] = entry.expr;
            result.smartVariableFiles[name] = *entry.file;
        }
        ResolveLooseCases();
        for (const auto& [name, use] : unresolved) {
            // A variable is noted as unresolved at its first unclear use and is not taken off the
            // list later. For example, a line showing $n followed by <<set $n to 3>> leaves $n in
            // the list, but by now it has the type number and is passed over.
            if (result.variableTypes.count(name))
                continue;
            errors.push_back({use.file, use.line, use.column,
                              "the type of " + name +
                                  " cannot be worked out; declare it with <<declare " + name +
                                  " = value>>"});
        }
        for (const std::string& name : implicitOrder) {
            // A variable that never got a type has already had its error above, so a warning is
            // left for those whose uses did settle one.
            if (!result.variableTypes.count(name) || declared.count(name) || smart.count(name))
                continue;
            const Use& use = implicitUses[name];
            auto enumType = variableEnums.find(name);
            std::string type = enumType != variableEnums.end()
                                   ? enumType->second
                                   : std::string(TypeName(result.variableTypes[name]));
            warnings.push_back(
                {use.file, use.line, use.column,
                 name + " is used without a <<declare>>; its uses make it a " + type});
        }
        // Variables without a declared value start from a default of their type: 0, an empty
        // string or false. One that holds an enum starts at the raw value of the first case, which
        // for a string enum is that case's string and for an enum without written raw values is 0.
        for (const auto& [name, type] : result.variableTypes) {
            if (result.initialValues.count(name))
                continue;
            auto enumType = variableEnums.find(name);
            if (enumType != variableEnums.end() && !enums[enumType->second].cases.empty())
                result.initialValues[name] = enums[enumType->second].cases.front().second;
            else if (type == Type::Number)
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

    // The cases stay in the order written, which Finish relies on to take the first as the
    // default. `raw` is the type in which the enum's values are stored, and it stays Number when
    // no case has a written raw value.
    struct EnumInfo {
        Type raw = Type::Number;
        std::vector<std::pair<std::string, Value>> cases;
    };
    // `declaration` and `expr` point into the tree and own nothing. `type` stays Any when the
    // variable was part of a reported cycle or lay too deep, and its users then accept it without
    // further errors.
    struct SmartVariable {
        Statement* declaration = nullptr;
        Expr* expr = nullptr;
        const std::string* file = nullptr;
        /// 0: not typed yet, 1: being typed (reaching it again is a cycle), 2: typed.
        int state = 0;
        Type type = Type::Any;
        std::string enumName;
    };
    /// A function known only from its calls.
    struct InferredFunction {
        // A type of Any here means that no call has settled it yet. `first` is kept so that a
        // later call with another number of arguments can name the place it disagrees with.
        std::vector<Type> parameters;
        Type returnType = Type::Any;
        Use first;
    };

    const Library& library;
    bool requireKnownFunctions;
    int languageVersion;
    Diagnostics& errors;
    Diagnostics& warnings;
    // The file that Error names in its message. Every pass sets it before looking at a statement,
    // and code that steps into an expression of another file has to switch it.
    const std::string* file = nullptr;
    /// The first use of each variable that no <<declare>> names, in the order first met.
    std::unordered_map<std::string, Use> implicitUses;
    std::vector<std::string> implicitOrder;
    /// A `.Case` that more than one enum has, met beside a variable whose enum is not known yet:
    /// settled once every file is checked, from the enum that variable turns out to have.
    struct LooseCase {
        Expr* expr = nullptr;
        std::string variable;
        const std::string* file = nullptr;
    };
    std::vector<LooseCase> looseCases;
    /// The variable a `.Case` being read is compared with or assigned to, or none.
    const std::string* enumPartner = nullptr;
    // Holds the first unclear use of each variable, since `emplace` leaves an existing entry
    // alone. Being an ordered map, it also makes the errors come out in name order.
    std::map<std::string, Use> unresolved;
    std::map<std::string, EnumInfo> enums;
    // `variableTypes` knows only the raw type of an enum variable, so this table is what tells a
    // variable of an enum from a plain number or string. Code that gives a variable an enum has to
    // fill both.
    std::unordered_map<std::string, std::string> variableEnums;
    std::map<std::string, SmartVariable> smart;
    std::unordered_map<std::string, InferredFunction> inferred;
    /// The enum a `.Case` is read as when nothing else decides it.
    std::string enumHint;
    /// The enum of each expression of an enum type. Few expressions have one, so they are kept
    /// here rather than in every expression of the tree.
    std::unordered_map<const Expr*, std::string> exprEnums;

    /// The enum of `expr`'s type, or "".
    const std::string& EnumOf(const Expr& expr) const {
        // The result is a reference, so the "no enum" answer needs an object that outlives the
        // call. A reference into the map is good until that expression's entry is erased, which is
        // why callers that keep the name longer copy it.
        static const std::string none;
        if (exprEnums.empty())
            return none;
        auto found = exprEnums.find(&expr);
        return found == exprEnums.end() ? none : found->second;
    }
    // An empty name removes the entry, so the map holds expressions with an enum and nothing else,
    // and a node given no enum loses any it had before.
    void SetEnum(const Expr& expr, const std::string& name) {
        if (name.empty())
            exprEnums.erase(&expr);
        else
            exprEnums[&expr] = name;
    }
    /// Smart variables being typed inside one another; bounded so that a long chain of them is
    /// an error, not a stack overflow.
    int smartDepth = 0;
    static constexpr int MAX_SMART_DEPTH = 64;

    // Visits a statement before those nested in it, so of two declarations of one name the one
    // written first is met first and stays. Declarations inside conditions and options count like
    // those at the top of a node.
    template <class F> static void ForEachStatement(Block& block, const F& visit) {
        for (auto& statement : block) {
            visit(*statement);
            for (IfClause& clause : statement->Clauses())
                ForEachStatement(clause.body, visit);
            for (OptionAst& option : statement->Options())
                ForEachStatement(option.body, visit);
        }
    }

    // The enum is stored by the last line, so any error that returns early leaves no half-filled
    // enum behind. The version error does not return: the enum is still made, which spares its
    // uses a second error.
    void DeclareEnum(Statement& statement) {
        const std::string& name = statement.name;
        RequireVersion3(statement.line, statement.column, "<<enum>>");
        if (enums.count(name) || name == "number" || name == "string" || name == "bool" ||
            name == "Number" || name == "String" || name == "Bool") {
            Error(statement.line, statement.column, "a type called " + name + " already exists");
            return;
        }
        EnumInfo info;
        // Counts the cases with a written raw value. With three cases, a count of 0 or 3 is
        // accepted and 1 or 2 is an error, since a mix would leave it unclear how the others are
        // numbered.
        size_t withRaw = 0;
        for (const EnumCase& entry : statement.Cases())
            withRaw += entry.raw != nullptr;
        if (withRaw != 0 && withRaw != statement.Cases().size()) {
            Error(statement.line, statement.column,
                  "either every case of " + name + " has a raw value or none has");
            return;
        }
        // The first case decides whether the enum is of numbers or strings, and the loop below
        // holds the others to it.
        if (withRaw)
            info.raw =
                statement.Cases()[0].raw->kind == ExprKind::Number ? Type::Number : Type::String;
        for (size_t i = 0; i < statement.Cases().size(); ++i) {
            const EnumCase& entry = statement.Cases()[i];
            // Without a written raw value the position is used, so cases A, B and C become 0, 1
            // and 2.
            Value raw = static_cast<float>(i);
            if (entry.raw) {
                Type type = entry.raw->kind == ExprKind::Number ? Type::Number : Type::String;
                if (type != info.raw) {
                    Error(entry.line, entry.column,
                          "the raw values of " + name + " must all be numbers or all be strings");
                    return;
                }
                if (type == Type::Number && entry.raw->number != std::floor(entry.raw->number)) {
                    Error(entry.line, entry.column,
                          "the raw value of " + name + "." + entry.name +
                              " must be a whole number");
                    return;
                }
                raw = type == Type::Number ? Value(entry.raw->number) : Value(entry.raw->text);
            }
            // A variable holds just the raw value at run time, so two cases with the same one
            // could not be told apart. Each new case is therefore compared by name and by value
            // with all those before it.
            for (const auto& [other, value] : info.cases) {
                if (other == entry.name) {
                    Error(entry.line, entry.column, name + " has two cases called " + entry.name);
                    return;
                }
                if (value == raw) {
                    Error(entry.line, entry.column,
                          name + "." + entry.name + " has the raw value of " + name + "." + other);
                    return;
                }
            }
            info.cases.emplace_back(entry.name, std::move(raw));
        }
        enums[name] = std::move(info);
    }

    /// Finds the enum and case an `Enum.Case` or `.Case` names and records its raw value.
    Type ResolveMember(Expr& expr) {
        std::string enumName, caseName;
        // A `.Case` is looked for first in the hinted enum, then in all of them. One match is
        // taken and none is an error. With several, the decision is put off if the variable beside
        // it may still get an enum, else it is an error too.
        if (expr.text[0] == '.') {
            caseName = expr.text.substr(1);
            auto has = [&](const EnumInfo& info) {
                for (const auto& entry : info.cases)
                    if (entry.first == caseName)
                        return true;
                return false;
            };
            // A hint is a preference, not a demand. If $c holds Colour and is set to `.Up`, which
            // only Direction has, the case resolves to Direction here and CheckSet then reports
            // that a Colour cannot be set to a Direction.
            auto hinted = enums.find(enumHint);
            if (hinted != enums.end() && has(hinted->second)) {
                enumName = enumHint;
            } else {
                int matches = 0;
                for (const auto& [candidate, info] : enums)
                    if (has(info)) {
                        enumName = candidate;
                        ++matches;
                    }
                if (matches > 1 && enumPartner && !variableEnums.count(*enumPartner)) {
                    // The node keeps its text and the type Any until ResolveLooseCases comes back
                    // to it, so the comparison or assignment around it raises no error meanwhile.
                    looseCases.push_back({&expr, *enumPartner, file});
                    return Type::Any;
                }
                if (matches != 1) {
                    Error(expr.line, expr.column,
                          matches == 0 ? "no enum has a case called " + caseName
                                       : "several enums have a case called " + caseName +
                                             "; write Enum." + caseName);
                    return Type::Any;
                }
            }
        } else {
            // The split is at the last dot: "Mood.Happy" gives the enum "Mood" and the case
            // "Happy".
            size_t dot = expr.text.rfind('.');
            enumName = expr.text.substr(0, dot);
            caseName = expr.text.substr(dot + 1);
        }
        auto found = enums.find(enumName);
        if (found == enums.end()) {
            Error(expr.line, expr.column, "there is no enum called " + enumName);
            return Type::Any;
        }
        for (const auto& [name, value] : found->second.cases) {
            if (name != caseName)
                continue;
            // From here on the node stands for the raw value: the number or string is written into
            // it, while the enum's name goes to the side table. For a string enum this replaces
            // the case's name in `text`, so a node must not be resolved a second time, and any
            // test of its leading dot has to come before.
            SetEnum(expr, enumName);
            if (value.IsNumber())
                expr.number = value.AsNumber();
            else
                expr.text = value.AsString();
            return value.GetType();
        }
        Error(expr.line, expr.column, "the enum " + enumName + " has no case called " + caseName);
        return Type::Any;
    }

    /// Whether a declaration's value makes a stored variable (a literal, a negative number or an
    /// enum case); any other value makes a smart variable.
    static bool IsStoredValue(const Expr& expr) {
        switch (expr.kind) {
        case ExprKind::Number:
        case ExprKind::String:
        case ExprKind::Bool:
        case ExprKind::EnumMember:
            return true;
        case ExprKind::Unary:
            // A minus sign before a number literal is a unary expression in the tree, so -5 needs
            // its own case to count as stored. Something like -$x or 1 + 2 falls through and makes
            // a smart variable.
            return expr.op == OpCode::Negate && expr.args[0]->kind == ExprKind::Number;
        default:
            return false;
        }
    }

    bool IsDeclared(const std::string& name) const {
        return declared.count(name) || smart.count(name);
    }
    // What counts is that the name is present; the value is not read. A name is entered before its
    // declaration is fully checked, so a variable whose declaration has an error is not also
    // warned about as undeclared.
    std::map<std::string, bool> declared;

    /// Maps a declaration's `as` type; false for an unknown name.
    bool NamedType(const std::string& name, Type& type, std::string& enumName) {
        // For an enum, `type` becomes its raw type and `enumName` its name; for the built-in types
        // `enumName` stays empty. Callers must compare both, or an enum of numbers would pass for
        // a plain number. DeclareEnum refuses the built-in names, so no enum can be hidden by them
        // here.
        enumName.clear();
        if (name == "number" || name == "Number")
            type = Type::Number;
        else if (name == "string" || name == "String")
            type = Type::String;
        else if (name == "bool" || name == "Bool")
            type = Type::Bool;
        else if (enums.count(name)) {
            type = enums[name].raw;
            enumName = name;
        } else
            return false;
        return true;
    }

    void SmartType(const std::string& name) {
        // The reference stays good while other smart variables are typed further down, because a
        // std::map does not move its elements.
        SmartVariable& entry = smart[name];
        if (entry.state == 2)
            return;
        // With $a = $b + 1 and $b = $a, typing $a enters $b, which comes back to $a while it is
        // still in state 1. The error is given once, and marking $a as typed here tells the outer
        // call for $a that a cycle was found.
        if (entry.state == 1) {
            Error(expr_line(entry), 1,
                  "the smart variable " + name + " refers to itself through its own value");
            entry.state = 2;
            return;
        }
        if (smartDepth >= MAX_SMART_DEPTH) {
            Error(entry.declaration->line, entry.declaration->column,
                  "smart variables refer to each other more than " +
                      std::to_string(MAX_SMART_DEPTH) + " deep here");
            entry.state = 2;
            return;
        }
        ++smartDepth;
        // Brings the depth down again on each way out below, including the early return after a
        // cycle.
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{smartDepth};
        // Has to be set before the value is checked, as this mark is how a cycle is noticed.
        entry.state = 1;
        // This call may come from the middle of another variable's value, perhaps in another file,
        // so the current file and the enum hint are put back afterwards.
        const std::string* saved = file;
        file = entry.file;
        std::string savedHint = enumHint;
        Type wanted = Type::Any;
        std::string wantedEnum;
        if (!entry.declaration->TypeName().empty() &&
            !NamedType(entry.declaration->TypeName(), wanted, wantedEnum))
            Error(entry.declaration->line, entry.declaration->column,
                  "unknown type '" + entry.declaration->TypeName() + "'");
        // Lets a value such as `.Happy` find its enum from the `as` type of the declaration.
        enumHint = wantedEnum;
        Type type = CheckExpr(*entry.expr, wanted);
        enumHint = savedHint;
        if (entry.state == 2) { // a cycle was reported inside
            file = saved;
            return;
        }
        // An unknown type on either side is let through. The enum names are compared as well as
        // the types, since two enums of numbers have the same raw type.
        if (wanted != Type::Any && type != Type::Any &&
            (type != wanted || wantedEnum != EnumOf(*entry.expr)))
            Error(entry.declaration->line, entry.declaration->column,
                  name + " is declared as " + entry.declaration->TypeName() +
                      " but its value is a " + TypeName(type));
        entry.type = type;
        entry.enumName = EnumOf(*entry.expr);
        entry.state = 2;
        file = saved;
    }
    static int expr_line(const SmartVariable& entry) { return entry.declaration->line; }

    void Error(int line, int column, const std::string& message) {
        errors.push_back({*file, line, column, message});
    }

    /// Reports `what` as an error when the scripts are of a language version before it.
    void RequireVersion3(int line, int column, const std::string& what) {
        if (languageVersion < 3)
            Error(line, column,
                  what +
                      " needs version 3 of the script language; these scripts are compiled as "
                      "version " +
                      std::to_string(languageVersion));
    }

    void NoteUse(const std::string& name, int line, int column) {
        // Declared names and the script system's internal variables, known by their prefix, do not
        // count as implicit uses. `rfind` from position 0 matches at the start of the name and
        // nowhere else.
        if (declared.count(name) || smart.count(name) || name.rfind("$Yarn.Internal.", 0) == 0)
            return;
        // `second` is true just for the first use of a name, so the order list has no duplicates
        // and the warning points at the first place.
        if (implicitUses.emplace(name, Use{*file, line, column}).second)
            implicitOrder.push_back(name);
    }

    /// Settles each `.Case` left open while checking, from the enum its variable has by now.
    void ResolveLooseCases() {
        // By now each variable has whatever enum its uses gave it, and that enum becomes the hint.
        // With `enumPartner` cleared, ResolveMember cannot put the case off again: if the variable
        // still has no enum, the ambiguous case becomes an error.
        std::vector<LooseCase> open;
        open.swap(looseCases);
        for (const LooseCase& loose : open) {
            file = loose.file;
            auto known = variableEnums.find(loose.variable);
            std::string saved = enumHint;
            enumHint = known != variableEnums.end() ? known->second : "";
            enumPartner = nullptr;
            loose.expr->type = ResolveMember(*loose.expr);
            enumHint = saved;
        }
    }

    /// Records that `variable`, undeclared and of no enum so far, holds values of enum `name`.
    void InferEnum(Expr& variable, const std::string& name) {
        // Leaves declared variables alone, so a comparison cannot turn a variable declared as a
        // number into one of an enum. The raw type is not set here; that is done by the hint or by
        // Infer.
        if (variable.kind != ExprKind::Variable || name.empty() || !EnumOf(variable).empty() ||
            declared.count(variable.text) || smart.count(variable.text) ||
            variableEnums.count(variable.text))
            return;
        variableEnums[variable.text] = name;
        SetEnum(variable, name);
    }

    // Works on an expression that has been through CheckExpr and gives nothing when there is no
    // fixed value.
    std::optional<Value> Constant(const Expr& expr) {
        switch (expr.kind) {
        case ExprKind::Number:
            return Value(expr.number);
        case ExprKind::String:
            return Value(expr.text);
        case ExprKind::Bool:
            return Value(expr.flag);
        case ExprKind::EnumMember:
            // Without a recorded enum the case did not resolve and has no value. Otherwise
            // ResolveMember has put the raw value into `number` or `text`, and the type says which
            // to read.
            if (EnumOf(expr).empty())
                return std::nullopt;
            return expr.type == Type::Number ? Value(expr.number) : Value(expr.text);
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
                case OpCode::Add:
                    return Value(a + b);
                case OpCode::Subtract:
                    return Value(a - b);
                case OpCode::Multiply:
                    return Value(a * b);
                case OpCode::Divide:
                    return Value(a / b);
                case OpCode::Modulo:
                    return Value(std::fmod(a, b));
                default:
                    return std::nullopt;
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
        // The names are shared by all files and by both sorts of variable, so a plain and a smart
        // declaration of one name also clash. The first one met stays.
        if (IsDeclared(statement.name)) {
            Error(statement.line, statement.column, statement.name + " is declared more than once");
            return;
        }
        if (!IsStoredValue(*statement.value)) {
            RequireVersion3(statement.line, statement.column,
                            "a smart variable (a <<declare>> whose value is not a constant)");
            // Notes where the value is and leaves typing it to SmartType; the current file is kept
            // so that later errors name the right one.
            SmartVariable entry;
            entry.declaration = &statement;
            entry.expr = statement.value.get();
            entry.file = file;
            smart[statement.name] = entry;
            return;
        }
        declared[statement.name] = true;
        Type declaredType = Type::Any;
        std::string declaredEnum;
        if (!statement.TypeName().empty() &&
            !NamedType(statement.TypeName(), declaredType, declaredEnum)) {
            Error(statement.line, statement.column,
                  "unknown type '" + statement.TypeName() + "' (number, string, bool or an enum)");
            return;
        }
        // Makes `as Mood` followed by `.Happy` resolve within Mood. The hint can simply be cleared
        // afterwards, because a declaration is not checked from inside another expression.
        enumHint = declaredEnum;
        Type type = CheckExpr(*statement.value, Type::Any);
        enumHint.clear();
        auto value = Constant(*statement.value);
        if (!value)
            return; // an enum case that could not be resolved, already reported
        const std::string valueEnum = EnumOf(*statement.value);
        // Comparing the enum as well catches a variable declared `as number` with the value
        // Mood.Happy: both are numbers underneath, but the declared enum is empty and the value's
        // is Mood.
        if (!statement.TypeName().empty() && (declaredType != type || declaredEnum != valueEnum)) {
            Error(statement.line, statement.column,
                  statement.name + " is declared as " + statement.TypeName() +
                      " but its initial value is a " +
                      (valueEnum.empty() ? std::string(TypeName(type)) : valueEnum));
            return;
        }
        if (result.variableTypes.count(statement.name)) {
            Error(statement.line, statement.column, statement.name + " is declared more than once");
            return;
        }
        // Known before any node body is checked, so a use that comes earlier in the scripts than
        // the declaration is still held to it.
        result.variableTypes[statement.name] = value->GetType();
        result.initialValues[statement.name] = *value;
        if (!valueEnum.empty())
            variableEnums[statement.name] = valueEnum;
    }

    void CheckBlock(Block& block) {
        for (auto& statement : block)
            CheckStatement(*statement);
    }

    void CheckText(FormattedText& text) {
        for (auto& expr : text.expressions)
            CheckExpr(*expr, Type::Any);
    }

    // The wanted type also goes down as the hint, so an undeclared $seen in <<if $seen>> becomes a
    // bool here. An expression of unknown type passes, since its own error is given elsewhere or
    // still to come.
    void Expect(Expr& expr, Type wanted, const std::string& what) {
        Type type = CheckExpr(expr, wanted);
        if (type != Type::Any && wanted != Type::Any && type != wanted)
            Error(expr.line, expr.column,
                  what + " must be a " + TypeName(wanted) + ", not a " + TypeName(type));
    }

    // A statement too new for the language version is reported and then checked all the same, so
    // errors inside it come out in the same run. Enums and declarations were dealt with in the
    // earlier passes and need nothing here.
    void CheckStatement(Statement& statement) {
        switch (statement.kind) {
        case StmtKind::Line:
            if (statement.once)
                RequireVersion3(statement.line, statement.column, "a line's <<once>>");
            CheckText(statement.text);
            if (statement.condition)
                Expect(*statement.condition, Type::Bool, "a line's condition");
            break;
        case StmtKind::Command:
            CheckText(statement.text);
            break;
        case StmtKind::OptionGroup:
        case StmtKind::LineGroup:
            if (statement.kind == StmtKind::LineGroup)
                RequireVersion3(statement.line, statement.column, "a line group (=> items)");
            // An option's text and condition are checked before its body, so a variable first met
            // in the condition already has its type when the body uses it.
            for (OptionAst& option : statement.Options()) {
                if (option.once)
                    RequireVersion3(option.line, option.column,
                                    statement.kind == StmtKind::OptionGroup
                                        ? "an option's <<once>>"
                                        : "a line-group item's <<once>>");
                CheckText(option.text);
                if (option.condition)
                    Expect(*option.condition, Type::Bool,
                           statement.kind == StmtKind::OptionGroup
                               ? "an option's condition"
                               : "a line-group item's condition");
                CheckBlock(option.body);
            }
            break;
        case StmtKind::Once:
            RequireVersion3(statement.line, statement.column, "<<once>>");
            for (IfClause& clause : statement.Clauses()) {
                if (clause.condition)
                    Expect(*clause.condition, Type::Bool, "the condition of <<once if>>");
                CheckBlock(clause.body);
            }
            break;
        case StmtKind::Call:
            CheckExpr(*statement.value, Type::Any);
            break;
        case StmtKind::Detour:
            // The value is there when the destination is computed; a fixed node name is held in
            // `name` and is not looked up here.
            if (statement.value)
                Expect(*statement.value, Type::String, "the destination of <<detour>>");
            break;
        case StmtKind::Return:
        case StmtKind::Enum:
            break;
        case StmtKind::If:
            for (IfClause& clause : statement.Clauses()) {
                // An else clause has no condition, but its body is checked like the others.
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
        if (smart.count(statement.name)) {
            Error(statement.line, statement.column,
                  statement.name + " is a smart variable: it is computed from its "
                                   "declaration and cannot be set");
            return;
        }
        // Any as the target means that the variable has no type yet, so this assignment may settle
        // it.
        auto known = result.variableTypes.find(statement.name);
        Type target = known == result.variableTypes.end() ? Type::Any : known->second;
        if (known == result.variableTypes.end())
            NoteUse(statement.name, statement.line, statement.column);
        auto targetEnum = variableEnums.find(statement.name);
        enumHint = targetEnum == variableEnums.end() ? "" : targetEnum->second;
        // Tested before the value is checked, as resolving a case can replace its text. The
        // variable is made the partner just for a bare `.Case`; for a larger value it would be the
        // wrong variable to wait for.
        enumPartner = IsLooseEnumCase(*statement.value) ? &statement.name : nullptr;
        Type type = CheckExpr(*statement.value, target);
        enumPartner = nullptr;
        enumHint.clear();
        const std::string valueEnum = EnumOf(*statement.value);
        if (targetEnum != variableEnums.end() && type != Type::Any &&
            valueEnum != targetEnum->second) {
            Error(statement.value->line, statement.value->column,
                  statement.name + " is a " + targetEnum->second + " and cannot be set to " +
                      (valueEnum.empty() ? "a " + std::string(TypeName(type)) : "a " + valueEnum));
            return;
        }
        // The first value of an untyped variable also decides its enum, so after <<set $m to
        // Mood.Happy>> a later <<set $m to 1>> is an error although both are numbers.
        if (target == Type::Any && !valueEnum.empty())
            variableEnums[statement.name] = valueEnum;
        if (target == Type::Any) {
            // Neither the variable nor the value has a known type. Nothing is fixed, and a later
            // use may still decide; if none does, Finish reports this place.
            if (type == Type::Any) {
                unresolved.emplace(statement.name, Use{*file, statement.line, statement.column});
                return;
            }
            // The value fixes the type. For <<set $x to $x + 1>> with a new $x, the 1 makes the
            // sum a number, so $x becomes one, and setting it to a string afterwards is an error.
            target = type;
            result.variableTypes[statement.name] = target;
        }
        if (type != Type::Any && type != target) {
            Error(statement.value->line, statement.value->column,
                  statement.name + " is a " + TypeName(target) + " and cannot be set to a " +
                      TypeName(type));
            return;
        }
        // A compound assignment works on the old value too, so the type must support the operator:
        // a number takes any of them, a string just the joining one, a bool none.
        if (statement.assign != OpCode::Stop) {
            bool fits = target == Type::Number ||
                        (target == Type::String && statement.assign == OpCode::Add);
            if (!fits)
                Error(statement.line, statement.column,
                      "this compound assignment does not work on the " +
                          std::string(TypeName(target)) + " " + statement.name);
        }
    }

    /// Fixes the type of an undeclared variable from the context it is used in.
    void Infer(Expr& expr, Type type) {
        // Acts on a bare variable that has no type yet, so the first context wins and a later one
        // cannot change it. Other kinds of expression are left as they are.
        if (expr.kind == ExprKind::Variable && expr.type == Type::Any && type != Type::Any &&
            !result.variableTypes.count(expr.text)) {
            result.variableTypes[expr.text] = type;
            expr.type = type;
        }
    }

    // The way into typing for every expression and subexpression, which is how each visited node
    // gets its `type`. The hint is advice: the type returned may differ, and comparing the two is
    // up to the caller.
    Type CheckExpr(Expr& expr, Type hint) {
        expr.type = Compute(expr, hint);
        return expr.type;
    }

    static bool IsLooseEnumCase(const Expr& expr) {
        return expr.kind == ExprKind::EnumMember && expr.text[0] == '.';
    }

    Type Compute(Expr& expr, Type hint) {
        switch (expr.kind) {
        case ExprKind::Number:
            return Type::Number;
        case ExprKind::String:
            return Type::String;
        case ExprKind::Bool:
            return Type::Bool;
        case ExprKind::EnumMember:
            return ResolveMember(expr);
        case ExprKind::Variable: {
            // Types the smart variable now if that has not happened yet, which is how one smart
            // variable's value pulls in another's. The enum is copied to this node so that
            // comparisons here see it.
            if (smart.count(expr.text)) {
                SmartType(expr.text);
                SetEnum(expr, smart[expr.text].enumName);
                return smart[expr.text].type;
            }
            auto known = result.variableTypes.find(expr.text);
            if (known != result.variableTypes.end()) {
                auto enumType = variableEnums.find(expr.text);
                if (enumType != variableEnums.end())
                    SetEnum(expr, enumType->second);
                return known->second;
            }
            // Declared variables are known from the start, so this is an undeclared one.
            NoteUse(expr.text, expr.line, expr.column);
            // The context's wish becomes the variable's type for all files, and later uses are
            // checked against it.
            if (hint != Type::Any) {
                result.variableTypes[expr.text] = hint;
                return hint;
            }
            unresolved.emplace(expr.text, Use{*file, expr.line, expr.column});
            return Type::Any;
        }
        case ExprKind::Unary: {
            // Of the unary operators, negation works on a number and the rest on a bool. The
            // wanted type is returned even after an error, so the expression around it does not
            // complain again about the same mistake.
            Type wanted = expr.op == OpCode::Negate ? Type::Number : Type::Bool;
            Type type = CheckExpr(*expr.args[0], wanted);
            if (type != Type::Any && type != wanted)
                Error(expr.line, expr.column,
                      "'" + expr.OpText() + "' needs a " + TypeName(wanted) + ", not a " +
                          TypeName(type));
            return wanted;
        }
        case ExprKind::Binary:
            return ComputeBinary(expr, hint);
        case ExprKind::Call:
            return ComputeCall(expr, hint);
        }
        return Type::Any;
    }

    // Picks the hint for the operands from the operator, checks both sides in the order that helps
    // enum cases, compares their enums, and then compares their plain types. Enums go first
    // because the plain types alone cannot tell two enums apart.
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
            // A sum has the type of its operands, so the hint for the whole is passed on: where a
            // number is wanted, $a + $b makes both numbers. A wanted bool is dropped, as adding
            // does not give one.
            operandHint = hint == Type::Bool ? Type::Any : hint;
            resultType = Type::Any;
            break;
        default:
            break;
        }
        // A ".Case" takes its enum from the other side, so that side is read first.
        auto untyped = [&](const Expr& side) {
            return side.kind == ExprKind::Variable && !result.variableTypes.count(side.text) &&
                   !smart.count(side.text);
        };
        bool equality = expr.op == OpCode::Equal || expr.op == OpCode::NotEqual;
        // Has to be noted before the sides are checked, because checking can give a variable its
        // type and hide that it was new here.
        bool leftUntyped = equality && untyped(left), rightUntyped = equality && untyped(right);
        Type a, b;
        std::string savedHint = enumHint;
        const std::string* savedPartner = enumPartner;
        auto partnerOf = [](const Expr& side) {
            return side.kind == ExprKind::Variable ? &side.text : nullptr;
        };
        // In `.Happy == $mood` the right side is read first, so its enum is at hand when `.Happy`
        // is looked up. The second side to be read also gets the type of the first as its hint
        // when the operator has none of its own, so `3 == $n` makes a new $n a number.
        if (IsLooseEnumCase(left) && !IsLooseEnumCase(right)) {
            b = CheckExpr(right, operandHint);
            enumHint = EnumOf(right);
            enumPartner = partnerOf(right);
            a = CheckExpr(left, operandHint != Type::Any ? operandHint : b);
        } else {
            a = CheckExpr(left, operandHint);
            enumHint = EnumOf(left);
            enumPartner = IsLooseEnumCase(right) ? partnerOf(left) : nullptr;
            b = CheckExpr(right, operandHint != Type::Any ? operandHint : a);
        }
        // The hint and partner belong to this comparison. Left in place, they would steer `.Case`
        // lookups in other parts of the expression around it.
        enumHint = savedHint;
        enumPartner = savedPartner;
        // An undeclared variable first met compared with an enum's case holds that enum.
        if (equality) {
            // Done before the enums are compared. For a new $m in `$m == Mood.Happy`, the right
            // side is a Mood, so $m gets Mood here, the enums then agree, and Infer below gives $m
            // the type number.
            if (leftUntyped)
                InferEnum(left, EnumOf(right));
            if (rightUntyped)
                InferEnum(right, EnumOf(left));
        }
        if (!EnumOf(left).empty() || !EnumOf(right).empty()) {
            auto describe = [this](const Expr& side) {
                const std::string& name = EnumOf(side);
                return name.empty() ? std::string(TypeName(side.type)) : name;
            };
            if (expr.op != OpCode::Equal && expr.op != OpCode::NotEqual) {
                Error(expr.line, expr.column,
                      "'" + expr.OpText() +
                          "' does not work on enums (they compare with == and !=)");
                return resultType;
            }
            // Without this, Mood.Happy == Colour.Red would pass as a comparison of two numbers. A
            // side of unknown type is let through.
            if (EnumOf(left) != EnumOf(right) && a != Type::Any && b != Type::Any) {
                Error(expr.line, expr.column,
                      "'" + expr.OpText() + "' compares two values of the same type, not a " +
                          describe(left) + " and a " + describe(right));
                return Type::Bool;
            }
        }
        if (a == Type::Any && b != Type::Any) {
            Infer(left, b);
            // If the left side could not take the type, being a call for example and not a
            // variable, it stays Any and no mismatch is reported for it.
            a = left.type == Type::Any ? Type::Any : b;
        }
        auto mismatch = [&](const std::string& needs) {
            Error(expr.line, expr.column,
                  "'" + expr.OpText() + "' " + needs + ", not a " + TypeName(a) + " and a " +
                      TypeName(b));
        };
        switch (expr.op) {
        case OpCode::Equal:
        case OpCode::NotEqual:
            if (a != Type::Any && b != Type::Any && a != b)
                mismatch("compares two values of the same type");
            return Type::Bool;
        case OpCode::Add:
            // Two bools have equal types but cannot be added, hence the extra test. The type of
            // the known side is the result, even after an error, so that the surrounding
            // expression can go on.
            if (a != Type::Any && b != Type::Any && (a != b || a == Type::Bool))
                mismatch("adds two numbers or joins two strings");
            return a != Type::Any ? a : b;
        default:
            if ((a != Type::Any && a != operandHint) || (b != Type::Any && b != operandHint))
                mismatch(std::string("needs two values of type ") + TypeName(operandHint));
            return resultType;
        }
    }

    Type ComputeCall(Expr& expr, Type hint) {
        const FunctionInfo* function = library.Find(expr.text);
        if (!function) {
            if (requireKnownFunctions) {
                Error(expr.line, expr.column, "unknown function '" + expr.text + "'");
                // The arguments are checked even though the call has failed, so errors in them are
                // found and the variables in them are noted as used.
                for (auto& argument : expr.args)
                    CheckExpr(*argument, Type::Any);
                return Type::Any;
            }
            return ComputeInferredCall(expr, hint);
        }
        if (function->parameters.size() != expr.args.size()) {
            Error(expr.line, expr.column,
                  expr.text + " takes " + std::to_string(function->parameters.size()) +
                      " argument(s), not " + std::to_string(expr.args.size()));
            // With the wrong number of arguments they cannot be matched to parameters, so they are
            // checked without a hint. The result type is still known and goes back to the caller.
            for (auto& argument : expr.args)
                CheckExpr(*argument, Type::Any);
            return function->returnType;
        }
        for (size_t i = 0; i < expr.args.size(); ++i) {
            // The parameter's type is also the hint, so an undeclared variable passed as an
            // argument takes it. A parameter of type Any accepts every argument.
            Type wanted = function->parameters[i];
            Type type = CheckExpr(*expr.args[i], wanted);
            if (wanted != Type::Any && type != Type::Any && type != wanted)
                Error(expr.args[i]->line, expr.args[i]->column,
                      "argument " + std::to_string(i + 1) + " of " + expr.text + " must be a " +
                          TypeName(wanted) + ", not a " + TypeName(type));
        }
        return function->returnType;
    }

    /// A function the library does not hold: its first call fixes how many arguments it takes,
    /// and every use fixes what it can of the parameter and result types.
    Type ComputeInferredCall(Expr& expr, Type hint) {
        // This lookup is not used again once the arguments are being checked, since a nested call
        // such as f(g(1)) may add g to the table and invalidate the iterator.
        auto found = inferred.find(expr.text);
        if (found == inferred.end()) {
            InferredFunction entry;
            entry.parameters.assign(expr.args.size(), Type::Any);
            entry.first = Use{*file, expr.line, expr.column};
            found = inferred.emplace(expr.text, std::move(entry)).first;
        } else if (found->second.parameters.size() != expr.args.size()) {
            const InferredFunction& entry = found->second;
            Error(expr.line, expr.column,
                  expr.text + " is called with " + std::to_string(expr.args.size()) +
                      " argument(s) here but with " + std::to_string(entry.parameters.size()) +
                      " at " + entry.first.file + ":" + std::to_string(entry.first.line));
            for (auto& argument : expr.args)
                CheckExpr(*argument, Type::Any);
            return entry.returnType;
        }
        for (size_t i = 0; i < expr.args.size(); ++i) {
            // Looked up afresh for each argument. The reference itself stays good while a nested
            // call adds other functions, because an unordered_map keeps its elements in place when
            // it grows.
            Type& wanted = inferred[expr.text].parameters[i];
            Type type = CheckExpr(*expr.args[i], wanted);
            // The first argument of known type fixes the parameter: after f("a"), the call f(2) is
            // an error at its argument. While types are unknown the parameter stays open.
            if (wanted == Type::Any)
                wanted = type;
            else if (type != Type::Any && type != wanted)
                Error(expr.args[i]->line, expr.args[i]->column,
                      "argument " + std::to_string(i + 1) + " of " + expr.text + " must be a " +
                          TypeName(wanted) + " (as in its other calls), not a " + TypeName(type));
        }
        Type& returnType = inferred[expr.text].returnType;
        // The first use that wants a certain type fixes the result, so <<if ready()>> makes
        // `ready` return a bool. A later use that wants a number gets the bool back, and the
        // caller reports the mismatch.
        if (returnType == Type::Any && hint != Type::Any)
            returnType = hint;
        return returnType;
    }
};

} // namespace

// Writes types and enum values into the trees and appends to `errors` and `warnings` without
// clearing them. A result comes back even when there are errors, so the caller has to look at
// `errors` before relying on it.
CheckResult Check(std::vector<FileAst>& files, const Library& library, bool requireKnownFunctions,
                  int languageVersion, Diagnostics& errors, Diagnostics& warnings) {
    TypeChecker checker(library, requireKnownFunctions, languageVersion, errors, warnings);
    for (FileAst& file : files)
        checker.CollectEnums(file);
    for (FileAst& file : files)
        checker.CollectDeclarations(file);
    // Comes before the node bodies so that they find smart variables typed. It also means that a
    // smart variable's value can be what first gives an undeclared variable its type.
    checker.ResolveSmartVariables();
    for (FileAst& file : files)
        checker.CheckFile(file);
    checker.Finish();
    // The result is a member of a local object, which a plain return would copy; the move hands
    // over its tables.
    return std::move(checker.result);
}

} // namespace corvane::script

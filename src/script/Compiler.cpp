#include "script/Compiler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>
#include <unordered_set>

#include "script/Checker.h"
#include "script/Parser.h"
#include "script/SharedWork.h"

namespace corvane::script {

namespace {

/// Counts the and/or/xor operators of a condition: a saliency strategy prefers the content
/// whose conditions say more.
int BooleanOperators(const Expr& expr) {
    int count = expr.kind == ExprKind::Binary &&
                (expr.op == OpCode::And || expr.op == OpCode::Or || expr.op == OpCode::Xor);
    for (const auto& argument : expr.args)
        count += BooleanOperators(*argument);
    return count;
}

int Complexity(const Expr* condition, bool once) {
    if (once)
        return condition ? 2 + BooleanOperators(*condition) : 1;
    return condition ? 1 + BooleanOperators(*condition) : 0;
}

int Complexity(const WhenHeader& header) {
    switch (header.kind) {
    case WhenHeader::Kind::Always:
        return 0;
    case WhenHeader::Kind::Once:
        return 1;
    case WhenHeader::Kind::Condition:
        return 1 + BooleanOperators(*header.condition);
    case WhenHeader::Kind::OnceIf:
        return 2 + BooleanOperators(*header.condition);
    }
    return 0;
}

/// Everything the node compilers share.
struct ProjectContext {
    Program& program;
    std::unordered_set<std::string>& explicitIDs;
    Diagnostics& errors;
    const std::unordered_map<std::string, const Expr*>& smartVariables;
    struct Shadow {
        std::string id;
        std::string source;
        std::string text;
        bool hasExpressions = false;
        std::string file;
        int line = 0;
    };
    std::vector<Shadow> shadows;
    /// One shared text for every instruction that names the same variable, function, command
    /// or node.
    std::unordered_map<std::string_view, Operand> texts;
    /// Where a node's instructions are gathered before the node gets them at their exact size:
    /// its capacity carries over from node to node.
    std::vector<Instruction> code;

    /// Whether an ID written in the scripts could equal one generated for a file of stem `stem`
    /// (those all begin "line:STEM-"); when none could, generated IDs need no look-up.
    bool GeneratedIDsMayClash(const std::string& stem) {
        if (!clashChecked || stem != clashStem) {
            std::string prefix = "line:" + stem + "-";
            clashStem = stem;
            clashChecked = true;
            clashPossible = false;
            for (const std::string& id : explicitIDs)
                if (id.compare(0, prefix.size(), prefix) == 0) {
                    clashPossible = true;
                    break;
                }
        }
        return clashPossible;
    }
    std::string clashStem;
    bool clashChecked = false;
    bool clashPossible = false;

    Operand Intern(const std::string& text) {
        auto found = texts.find(text);
        if (found != texts.end())
            return found->second;
        Operand operand(text);
        texts.emplace(operand.Text(), operand);
        return operand;
    }

    /// Where a share of the nodes compiled on a thread of its own puts its lines (in a string
    /// table of its own) and flags, for the program to take once every share is done (null:
    /// straight into the program). The compile is shared only when no two lines can have one
    /// ID, so a share's table holds what the program's would.
    Program* lines = nullptr;
    std::vector<std::string>* flags = nullptr;

    std::pair<LineInfo*, bool> AddLine(const Operand& id) {
        return (lines ? *lines : program).AddLine(id);
    }

    /// Declares a once flag or similar bool the program keeps in the variable storage.
    void DeclareFlag(const std::string& variable) {
        if (flags) {
            flags->push_back(variable);
            return;
        }
        program.variableTypes[variable] = Type::Bool;
        program.initialValues.emplace(variable, Value(false));
    }
};

std::string FileStem(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

class NodeCompiler {
public:
    /// `title` is the node's title as written (a group member's is its group's).
    NodeCompiler(ProjectContext& context, Node& node, const std::string& file,
                 const std::string& title)
        : context(context), program(context.program), node(node), file(file), title(title),
          stem(FileStem(file)), fileText(context.Intern(file)), nodeText(context.Intern(node.name)),
          explicitIDs(context.explicitIDs), errors(context.errors),
          generatedMayClash(context.GeneratedIDsMayClash(stem)), gathered(context.code) {
        gathered.clear();
    }
    NodeCompiler(const NodeCompiler&) = delete;
    NodeCompiler& operator=(const NodeCompiler&) = delete;
    /// Hands the instructions gathered to the node.
    ~NodeCompiler() {
        node.instructions.reserve(node.instructions.size() + gathered.size());
        for (Instruction& instruction : gathered)
            node.instructions.push_back(std::move(instruction));
        gathered.clear();
    }

    void CompileBody(Block& block) {
        CompileBlock(block);
        Emit(OpCode::Return);
    }

    /// The code of a smart variable's node: leaves its value on the stack.
    void CompileValue(const Expr& expr) {
        sourceLine = expr.line;
        CompileExpr(expr);
    }

    /// The code of a `when:` header: leaves whether it passes on the stack.
    void CompileWhen(const WhenHeader& header, const std::string& onceVariable) {
        sourceLine = header.line;
        switch (header.kind) {
        case WhenHeader::Kind::Always:
            Emit(OpCode::PushBool, true);
            return;
        case WhenHeader::Kind::Once:
            Emit(OpCode::PushVariable, onceVariable);
            Emit(OpCode::Not);
            return;
        case WhenHeader::Kind::Condition:
            CompileExpr(*header.condition);
            return;
        case WhenHeader::Kind::OnceIf:
            CompileExpr(*header.condition);
            Emit(OpCode::PushVariable, onceVariable);
            Emit(OpCode::Not);
            Emit(OpCode::And);
            return;
        }
    }

    /// The node named after a group: offers every member to the saliency strategy and detours
    /// into the one chosen (setting its once flag first), or returns at once.
    void CompileHub(const std::vector<std::pair<std::string, bool>>& members, int line) {
        sourceLine = line;
        std::vector<Operand> labels;
        for (const auto& [member, once] : members) {
            labels.push_back(NewLabel("member"));
            Emit(OpCode::AddSaliencyCandidateFromNode, Intern(member), labels.back());
        }
        Operand none = NewLabel("nomember");
        Emit(OpCode::SelectSaliencyCandidate);
        Emit(OpCode::JumpIfFalse, none);
        Emit(OpCode::PeekAndJump);
        for (size_t i = 0; i < members.size(); ++i) {
            Mark(labels[i]);
            Emit(OpCode::Pop);
            if (members[i].second)
                SetFlag(OnceVariable(members[i].first));
            Emit(OpCode::DetourToNode, members[i].first);
            Emit(OpCode::Return);
        }
        Mark(none);
        Emit(OpCode::Return);
    }

private:
    ProjectContext& context;
    Program& program;
    Node& node;
    const std::string& file;
    const std::string& title;
    std::string stem;
    /// The file's and the node's names as the string table keeps them, once for all its lines.
    Operand fileText;
    Operand nodeText;
    std::unordered_set<std::string>& explicitIDs;
    Diagnostics& errors;
    bool generatedMayClash;
    /// Where generated line IDs are written, reused from line to line.
    std::string generatedID;
    int smartDepth = 0;
    int labelCount = 0;
    int lineCount = 0;
    /// The line of the statement being compiled, recorded in each instruction.
    int sourceLine = 0;
    std::vector<Instruction>& gathered;

    Instruction& Emit(OpCode code) {
        Instruction& instruction = gathered.emplace_back();
        instruction.opcode = code;
        instruction.line = sourceLine;
        return instruction;
    }
    void Emit(OpCode code, Operand a) { Emit(code).operands.push_back(std::move(a)); }
    void Emit(OpCode code, Operand a, Operand b) {
        Instruction& instruction = Emit(code);
        instruction.operands.push_back(std::move(a));
        instruction.operands.push_back(std::move(b));
    }
    Operand Intern(const std::string& text) { return context.Intern(text); }
    void Emit(OpCode code, const std::string& a) { Emit(code, Intern(a)); }
    void Emit(OpCode code, const std::string& a, const std::string& b) {
        Emit(code, Intern(a), Intern(b));
    }
    void Emit(OpCode code, const std::string& a, float b) { Emit(code, Intern(a), Operand(b)); }

    /// A label of this node. It is not interned: its few uses share this one text.
    Operand NewLabel(const char* purpose) {
        std::string label = "L";
        label += std::to_string(labelCount++);
        label += '_';
        label += purpose;
        return Operand(std::move(label));
    }
    void Mark(const Operand& label) {
        node.labels[label.Text()] = static_cast<int>(gathered.size());
    }

    /// Adds the line to the string table; returns its ID, as the text its instructions share.
    /// The line's text and tags move into the string table: the statements are freed once
    /// compiled, and only the line's inline expressions are read after this.
    Operand RegisterLine(FormattedText& text, std::vector<std::string>& tags,
                         const std::string& explicitID, int lineNumber,
                         const std::string& shadowOf = "") {
        std::string id = explicitID;
        if (!shadowOf.empty()) {
            do {
                id = "line:sh_" + Crc32Name(file + node.name + std::to_string(lineCount++));
            } while (explicitIDs.count(id) || program.GetLine(id));
            context.shadows.push_back(
                {id, shadowOf, text.text, !text.expressions.empty(), file, lineNumber});
        }
        Operand idText;
        LineInfo* entry = nullptr;
        bool added = false;
        if (!id.empty()) {
            idText = Operand(std::move(id));
            std::tie(entry, added) = context.AddLine(idText);
        } else {
            // A generated ID skips those written in the scripts and those already taken.
            while (!added) {
                generatedID.assign("line:").append(stem).append(1, '-').append(node.name);
                generatedID.append(1, '-').append(std::to_string(lineCount++));
                if (generatedMayClash && explicitIDs.count(generatedID))
                    continue;
                idText = Operand(generatedID);
                std::tie(entry, added) = context.AddLine(idText);
            }
        }
        if (!added)
            errors.push_back({file, lineNumber, 1,
                              "the line ID " + idText.Text() + " is already used at " +
                                  entry->file.Text() + ":" + std::to_string(entry->lineNumber)});
        LineInfo& info = *entry;
        info.text = std::move(text.text);
        info.file = fileText;
        info.node = nodeText;
        info.lineNumber = lineNumber;
        info.tags = std::move(tags);
        info.shadowOf = shadowOf;
        return idText;
    }

    void DeclareFlag(const std::string& variable) { context.DeclareFlag(variable); }

    void SetFlag(const std::string& variable) {
        DeclareFlag(variable);
        Emit(OpCode::PushBool, true);
        Emit(OpCode::StoreVariable, variable);
    }

    /// Leaves whether a line, option or item may run: its `<<if>>`, or for `<<once>>` whether
    /// it has not been seen (and its condition holds).
    void CompileCondition(const Expr* condition, bool once, const std::string& flag) {
        if (once) {
            DeclareFlag(flag);
            Emit(OpCode::PushVariable, flag);
            Emit(OpCode::Not);
            if (condition) {
                CompileExpr(*condition);
                Emit(OpCode::And);
            }
        } else {
            CompileExpr(*condition);
        }
    }

    void CompileExpr(const Expr& expr) {
        switch (expr.kind) {
        case ExprKind::Number:
            Emit(OpCode::PushNumber, expr.number);
            return;
        case ExprKind::String:
            Emit(OpCode::PushString, expr.text);
            return;
        case ExprKind::Bool:
            Emit(OpCode::PushBool, expr.flag);
            return;
        case ExprKind::EnumMember:
            if (expr.type == Type::String)
                Emit(OpCode::PushString, expr.text);
            else
                Emit(OpCode::PushNumber, expr.number);
            return;
        case ExprKind::Variable: {
            // A smart variable is its expression, computed afresh at every read.
            auto found = context.smartVariables.find(expr.text);
            if (found != context.smartVariables.end() && smartDepth < 64) {
                ++smartDepth;
                CompileExpr(*found->second);
                --smartDepth;
                return;
            }
            Emit(OpCode::PushVariable, expr.text);
            return;
        }
        case ExprKind::Unary:
            CompileExpr(*expr.args[0]);
            Emit(expr.op);
            return;
        case ExprKind::Binary:
            CompileExpr(*expr.args[0]);
            CompileExpr(*expr.args[1]);
            Emit(expr.op);
            return;
        case ExprKind::Call:
            for (const auto& argument : expr.args)
                CompileExpr(*argument);
            Emit(OpCode::CallFunction, expr.text, static_cast<float>(expr.args.size()));
            return;
        }
    }

    void CompileSubstitutions(const FormattedText& text) {
        for (const auto& expr : text.expressions)
            CompileExpr(*expr);
    }

    void EmitWithValues(OpCode begin, OpCode deliver, const Operand& operand,
                        const FormattedText& text) {
        Operand count(static_cast<float>(text.expressions.size()));
        Emit(begin, operand, count);
        if (text.expressions.empty())
            return;
        CompileSubstitutions(text);
        Emit(deliver, operand, count);
    }

    void CompileBlock(Block& block) {
        for (const auto& statement : block)
            CompileStatement(*statement);
    }

    void CompileStatement(Statement& statement) {
        sourceLine = statement.line;
        switch (statement.kind) {
        case StmtKind::Line: {
            Operand id = RegisterLine(statement.text, statement.tags, statement.lineID,
                                      statement.line, statement.ShadowOf());
            Operand skip;
            if (statement.condition || statement.once) {
                skip = NewLabel("skipline");
                CompileCondition(statement.condition.get(), statement.once,
                                 OnceVariable(id.Text()));
                Emit(OpCode::JumpIfFalse, skip);
                if (statement.once)
                    SetFlag(OnceVariable(id.Text()));
            }
            EmitWithValues(OpCode::RunLine, OpCode::DeliverLine, id, statement.text);
            if (skip.IsText())
                Mark(skip);
            return;
        }
        case StmtKind::Command:
            EmitWithValues(OpCode::RunCommand, OpCode::DeliverCommand, Intern(statement.text.text),
                           statement.text);
            return;
        case StmtKind::OptionGroup:
            CompileOptions(statement);
            return;
        case StmtKind::LineGroup:
            CompileLineGroup(statement);
            return;
        case StmtKind::Once: {
            std::string flag =
                OnceVariable(Crc32Name("'once' statement in file " + file + ", node " + title +
                                       ", line " + std::to_string(statement.line)));
            Operand alternate = NewLabel("onceelse");
            Operand end = NewLabel("endonce");
            CompileCondition(statement.Clauses()[0].condition.get(), true, flag);
            Emit(OpCode::JumpIfFalse, alternate);
            SetFlag(flag);
            CompileBlock(statement.Clauses()[0].body);
            Emit(OpCode::JumpTo, end);
            Mark(alternate);
            if (statement.Clauses().size() > 1)
                CompileBlock(statement.Clauses()[1].body);
            Mark(end);
            return;
        }
        case StmtKind::Call:
            CompileExpr(*statement.value);
            Emit(OpCode::Pop);
            return;
        case StmtKind::Detour:
            if (statement.value) {
                CompileExpr(*statement.value);
                Emit(OpCode::DetourToNodeFromStack);
            } else {
                Emit(OpCode::DetourToNode, statement.name);
            }
            return;
        case StmtKind::Return:
            Emit(OpCode::Return);
            return;
        case StmtKind::Enum:
            return;
        case StmtKind::If: {
            Operand end = NewLabel("endif");
            for (IfClause& clause : statement.Clauses()) {
                Operand next;
                if (clause.condition) {
                    next = NewLabel("else");
                    CompileExpr(*clause.condition);
                    Emit(OpCode::JumpIfFalse, next);
                }
                CompileBlock(clause.body);
                Emit(OpCode::JumpTo, end);
                if (next.IsText())
                    Mark(next);
            }
            Mark(end);
            return;
        }
        case StmtKind::Set:
            if (statement.assign != OpCode::Stop)
                Emit(OpCode::PushVariable, statement.name);
            CompileExpr(*statement.value);
            if (statement.assign != OpCode::Stop)
                Emit(statement.assign);
            Emit(OpCode::StoreVariable, statement.name);
            return;
        case StmtKind::Declare:
            return;
        case StmtKind::Jump:
            if (statement.value) {
                CompileExpr(*statement.value);
                Emit(OpCode::RunNodeFromStack);
            } else {
                Emit(OpCode::RunNode, statement.name);
            }
            return;
        case StmtKind::Stop:
            Emit(OpCode::Stop);
            return;
        }
    }

    // The chosen item's label is popped before its line, so the stack inside an item's body holds
    // what it held before the group.
    void CompileLineGroup(Statement& group) {
        Operand end = NewLabel("endgroup");
        std::vector<Operand> bodies;
        std::vector<Operand> ids;
        for (OptionAst& item : group.Options()) {
            sourceLine = item.line;
            Operand id = RegisterLine(item.text, item.tags, item.lineID, item.line, item.shadowOf);
            ids.push_back(id);
            bodies.push_back(NewLabel("item"));
            if (item.condition || item.once)
                CompileCondition(item.condition.get(), item.once, OnceVariable(id.Text()));
            else
                Emit(OpCode::PushBool, true);
            Instruction& add = Emit(OpCode::AddSaliencyCandidate);
            add.operands = {id, static_cast<float>(Complexity(item.condition.get(), item.once)),
                            bodies.back()};
        }
        Emit(OpCode::SelectSaliencyCandidate);
        Emit(OpCode::JumpIfFalse, end);
        Emit(OpCode::PeekAndJump);
        for (size_t i = 0; i < group.Options().size(); ++i) {
            OptionAst& item = group.Options()[i];
            sourceLine = item.line;
            Mark(bodies[i]);
            Emit(OpCode::Pop);
            if (item.once)
                SetFlag(OnceVariable(ids[i].Text()));
            EmitWithValues(OpCode::RunLine, OpCode::DeliverLine, ids[i], item.text);
            CompileBlock(item.body);
            Emit(OpCode::JumpTo, end);
        }
        Mark(end);
    }

    // The chosen option's label stays on the stack for the whole of its body and is popped
    // where the bodies join; so inside a body the stack holds one value per enclosing option
    // set, which a resumed node can stand in for with empty texts.
    void CompileOptions(Statement& group) {
        Operand end = NewLabel("endoptions");
        std::vector<Operand> bodies;
        std::vector<Operand> ids;
        for (OptionAst& option : group.Options()) {
            sourceLine = option.line;
            Operand id =
                RegisterLine(option.text, option.tags, option.lineID, option.line, option.shadowOf);
            ids.push_back(id);
            Operand body = NewLabel("option");
            bodies.push_back(body);
            bool conditional = option.condition || option.once;
            if (conditional)
                CompileCondition(option.condition.get(), option.once, OnceVariable(id.Text()));
            CompileSubstitutions(option.text);
            Instruction& add = Emit(OpCode::AddOption);
            add.operands = {id, body, static_cast<float>(option.text.expressions.size()),
                            conditional};
        }
        Emit(OpCode::ShowOptions, end);
        Emit(OpCode::PeekAndJump);
        for (size_t i = 0; i < group.Options().size(); ++i) {
            sourceLine = group.Options()[i].line;
            Mark(bodies[i]);
            if (group.Options()[i].once)
                SetFlag(OnceVariable(ids[i].Text()));
            CompileBlock(group.Options()[i].body);
            Emit(OpCode::JumpTo, end);
        }
        Mark(end);
        Emit(OpCode::Pop);
    }
};

bool IsValueNode(const Node& node) {
    return std::find(node.tags.begin(), node.tags.end(), SMART_VARIABLE_TAG) != node.tags.end();
}

/// A jump or detour to a node that is not there fails whenever it runs, so it is an error here
/// rather than a surprise in play.
void CheckJumps(const Block& block, const Program& program, const std::string& file,
                Diagnostics& errors) {
    for (const auto& statement : block) {
        bool jump = statement->kind == StmtKind::Jump || statement->kind == StmtKind::Detour;
        const Node* target = jump && !statement->value ? program.GetNode(statement->name) : nullptr;
        const char* what = statement->kind == StmtKind::Jump ? "<<jump>>" : "<<detour>>";
        if (jump && !statement->value && !target)
            errors.push_back(
                {file, statement->line, statement->column,
                 std::string(what) + " to '" + statement->name + "', but no node has that title"});
        else if (target && IsValueNode(*target))
            errors.push_back({file, statement->line, statement->column,
                              std::string(what) + " to '" + statement->name +
                                  "', which computes a value and cannot run as dialogue"});
        for (const IfClause& clause : statement->Clauses())
            CheckJumps(clause.body, program, file, errors);
        for (const OptionAst& option : statement->Options())
            CheckJumps(option.body, program, file, errors);
    }
}

/// The line IDs written in the scripts, and whether any is written twice or any line is a
/// shadow line (either makes a line's ID depend on the lines compiled before it).
struct ExplicitIDs {
    std::unordered_set<std::string> ids;
    bool repeated = false;
    bool shadows = false;

    void Add(const std::string& id, const std::string& shadowOf) {
        if (!id.empty() && !ids.insert(id).second)
            repeated = true;
        shadows = shadows || !shadowOf.empty();
    }
    void Collect(const Block& block) {
        for (const auto& statement : block) {
            Add(statement->lineID, statement->ShadowOf());
            for (const IfClause& clause : statement->Clauses())
                Collect(clause.body);
            for (const OptionAst& option : statement->Options()) {
                Add(option.lineID, option.shadowOf);
                Collect(option.body);
            }
        }
    }
};

/// Collects the nodes named by a literal first argument of `visited` or `visited_count`. A call
/// nested in another call's arguments is not looked into, so that which nodes count their
/// visits matches other runtimes of the language (and saved counts stay compatible).
void CollectVisited(const Expr& expr, std::set<std::string>& names) {
    if (expr.kind == ExprKind::Call) {
        if ((expr.text == "visited" || expr.text == "visited_count") && !expr.args.empty() &&
            expr.args[0]->kind == ExprKind::String)
            names.insert(expr.args[0]->text);
        return;
    }
    for (const auto& argument : expr.args)
        CollectVisited(*argument, names);
}

void CollectVisited(const FormattedText& text, std::set<std::string>& names) {
    for (const auto& expr : text.expressions)
        CollectVisited(*expr, names);
}

void CollectVisited(const Block& block, std::set<std::string>& names) {
    for (const auto& statement : block) {
        const Statement& s = *statement;
        CollectVisited(s.text, names);
        if (s.condition)
            CollectVisited(*s.condition, names);
        if (s.value)
            CollectVisited(*s.value, names);
        for (const IfClause& clause : s.Clauses()) {
            if (clause.condition)
                CollectVisited(*clause.condition, names);
            CollectVisited(clause.body, names);
        }
        for (const OptionAst& option : s.Options()) {
            CollectVisited(option.text, names);
            if (option.condition)
                CollectVisited(*option.condition, names);
            CollectVisited(option.body, names);
        }
    }
}

bool IsValidSubtitle(const std::string& subtitle) {
    if (subtitle.empty() || std::isdigit(static_cast<unsigned char>(subtitle[0])))
        return false;
    for (char c : subtitle)
        if (std::isspace(static_cast<unsigned char>(c)) ||
            std::string(".[]<>{}|:#$").find(c) != std::string::npos)
            return false;
    return true;
}

struct NodeSource {
    const FileAst* file = nullptr;
    NodeAst* ast = nullptr;
    std::string name;
};

} // namespace

CompileResult Compile(const std::vector<SourceFile>& files, const CompileOptions& options) {
    CompileResult result;
    Diagnostics& errors = result.errors;
    if (options.languageVersion < 2 || options.languageVersion > CURRENT_LANGUAGE_VERSION) {
        errors.push_back({files.empty() ? std::string() : files.front().name, 0, 0,
                          "the script language has versions 2 and " +
                              std::to_string(CURRENT_LANGUAGE_VERSION) + ", not " +
                              std::to_string(options.languageVersion)});
        return result;
    }
    // Helpers for a large file, started first so that starting them overlaps the reading of its
    // lines. (Its size decides: counting its lines would take as long as a share of the reading.)
    std::optional<Crew> crew;
    if (options.threads > 1 && std::any_of(files.begin(), files.end(), [](const SourceFile& file) {
            return file.text.size() >= PARALLEL_PARSE_BYTES;
        }))
        crew.emplace(options.threads);
    std::vector<FileAst> trees;
    trees.reserve(files.size());
    for (const SourceFile& file : files)
        trees.push_back(Parse(file.name, file.text, errors, crew ? &*crew : nullptr));

    // The standard functions are made only when the caller gives no library of its own.
    std::optional<Library> standard;
    if (!options.library)
        standard.emplace();
    const Library& library = options.library ? *options.library : *standard;
    CheckResult types = Check(trees, library, options.requireKnownFunctions,
                              options.languageVersion, errors, result.warnings);

    Program program;
    program.languageVersion = options.languageVersion;
    size_t sourceBytes = 0;
    for (const SourceFile& file : files)
        sourceBytes += file.text.size();
    // About one line of the string table for every 60 bytes of script; rehashing costs more.
    program.ReserveLines(sourceBytes / 60);
    program.variableTypes = types.variableTypes;
    program.initialValues = types.initialValues;
    ExplicitIDs written;
    std::unordered_set<std::string>& explicitIDs = written.ids;
    std::set<std::string> visitedNames;

    // Nodes sharing a title with `when:` headers form a group, each member named after its
    // subtitle or its place in the source.
    std::map<std::string, std::vector<NodeSource>> byTitle;
    std::vector<std::string> titleOrder;
    std::vector<NodeAst*> everyNode;
    for (FileAst& tree : trees)
        for (NodeAst& ast : tree.nodes)
            everyNode.push_back(&ast);
    if (crew && crew->Size() > 1) {
        // Shares of the nodes are read for IDs and visited names at once, then joined: what they
        // find are sets.
        struct Found {
            ExplicitIDs written;
            std::set<std::string> visited;
        };
        std::vector<Found> found(std::min(everyNode.size(), static_cast<size_t>(crew->Size())));
        crew->Share(found.size(), [&](size_t run) {
            size_t end = (run + 1) * everyNode.size() / found.size();
            for (size_t i = run * everyNode.size() / found.size(); i < end; ++i) {
                found[run].written.Collect(everyNode[i]->body);
                CollectVisited(everyNode[i]->body, found[run].visited);
            }
        });
        for (Found& share : found) {
            written.repeated = written.repeated || share.written.repeated;
            written.shadows = written.shadows || share.written.shadows;
            for (const std::string& id : share.written.ids)
                written.Add(id, "");
            visitedNames.merge(share.visited);
        }
    } else {
        for (NodeAst* ast : everyNode) {
            written.Collect(ast->body);
            CollectVisited(ast->body, visitedNames);
        }
    }
    for (FileAst& tree : trees)
        for (NodeAst& ast : tree.nodes) {
            auto& list = byTitle[ast.title];
            if (list.empty())
                titleOrder.push_back(ast.title);
            list.push_back({&tree, &ast, ast.title});
        }
    std::vector<NodeSource> sources;
    std::vector<std::string> groupTitles;
    for (const std::string& title : titleOrder) {
        auto& list = byTitle[title];
        bool grouped = false;
        for (const NodeSource& source : list)
            grouped = grouped || !source.ast->when.empty();
        if (!grouped) {
            for (size_t i = 1; i < list.size(); ++i)
                errors.push_back({list[i].file->name, list[i].ast->line, 1,
                                  "a node titled '" + title + "' already exists at " +
                                      list[0].file->name + ":" +
                                      std::to_string(list[0].ast->line)});
            sources.push_back(list[0]);
            continue;
        }
        groupTitles.push_back(title);
        std::set<std::string> subtitles;
        for (NodeSource& source : list) {
            NodeAst& ast = *source.ast;
            if (ast.when.empty())
                errors.push_back({source.file->name, ast.line, 1,
                                  "the nodes titled '" + title +
                                      "' form a group, so this one needs a 'when:' header too "
                                      "(such as 'when: always')"});
            auto subtitle = ast.headers.find("subtitle");
            if (subtitle != ast.headers.end() && !subtitle->second.empty()) {
                if (!IsValidSubtitle(subtitle->second))
                    errors.push_back({source.file->name, ast.line, 1,
                                      "'" + subtitle->second + "' cannot be a subtitle"});
                else if (!subtitles.insert(subtitle->second).second)
                    errors.push_back({source.file->name, ast.line, 1,
                                      "two nodes of the group '" + title + "' have the subtitle '" +
                                          subtitle->second + "'"});
                source.name = title + "." + subtitle->second;
            } else {
                source.name =
                    title + "." + Crc32Name(source.file->name + title + std::to_string(ast.line));
            }
            sources.push_back(source);
        }
    }

    for (const NodeSource& source : sources) {
        const NodeAst& ast = *source.ast;
        Node& node = program.nodes[source.name];
        node.name = source.name;
        node.tags = ast.tags;
        node.headers = ast.headers;
        node.headers["title"] = source.name;
        node.file = source.file->name;
        node.lineNumber = ast.line;
    }

    ProjectContext context{program, explicitIDs, errors, types.smartVariables, {}, {}, {},
                           {},      false,       false};

    // The node named after each group, and one condition node per `when:` header.
    for (const std::string& title : groupTitles) {
        if (program.nodes.count(title))
            continue; // a member without `when:` took the title; reported above
        std::vector<std::pair<std::string, bool>> members;
        bool tracked = visitedNames.count(title) > 0;
        bool allUntracked = true;
        for (const NodeSource& source : sources) {
            if (source.ast->title != title || source.name == title)
                continue;
            Node& member = program.nodes[source.name];
            member.headers[headers::NODE_GROUP] = title;
            std::string conditions;
            int complexity = 0;
            bool once = false;
            for (size_t i = 0; i < source.ast->when.size(); ++i) {
                const WhenHeader& header = source.ast->when[i];
                std::string name = "$Yarn.Internal." + title + "." + source.name + ".Condition." +
                                   std::to_string(i);
                Node& condition = program.nodes[name];
                condition.name = name;
                condition.tags = {SMART_VARIABLE_TAG};
                condition.headers["title"] = name;
                condition.headers["tags"] = SMART_VARIABLE_TAG;
                condition.file = source.file->name;
                condition.lineNumber = header.line;
                bool onceHeader = header.kind == WhenHeader::Kind::Once ||
                                  header.kind == WhenHeader::Kind::OnceIf;
                if (onceHeader) {
                    program.variableTypes[OnceVariable(source.name)] = Type::Bool;
                    program.initialValues.emplace(OnceVariable(source.name), Value(false));
                }
                once = once || onceHeader;
                NodeCompiler compiler(context, condition, source.file->name, title);
                compiler.CompileWhen(header, OnceVariable(source.name));
                if (!conditions.empty())
                    conditions += ';';
                conditions += name;
                complexity += Complexity(header);
            }
            member.headers[headers::SALIENCY_VARIABLES] = conditions;
            member.headers[headers::SALIENCY_COMPLEXITY] = std::to_string(complexity);
            auto tracking = source.ast->headers.find("tracking");
            std::string mode = tracking == source.ast->headers.end() ? "" : tracking->second;
            tracked = tracked || mode == "always";
            allUntracked = allUntracked && mode == "never";
            members.emplace_back(source.name, once);
        }
        Node& hub = program.nodes[title];
        hub.name = title;
        hub.headers["title"] = title;
        hub.headers[headers::NODE_GROUP_HUB] = "1";
        const NodeSource& first = *std::find_if(sources.begin(), sources.end(),
                                                [&](auto& s) { return s.ast->title == title; });
        hub.file = first.file->name;
        hub.lineNumber = first.ast->line;
        if (tracked && !allUntracked)
            hub.headers[headers::TRACKING_VARIABLE] = VisitVariable(title);
        NodeCompiler compiler(context, hub, hub.file, title);
        compiler.CompileHub(members, hub.lineNumber);
    }

    auto compileNode = [&](const NodeSource& source, ProjectContext& into, Diagnostics& warnings) {
        Node& node = program.nodes.at(source.name);
        if (node.file != source.file->name || node.lineNumber != source.ast->line)
            return;
        auto tracking = source.ast->headers.find("tracking");
        std::string mode = tracking == source.ast->headers.end() ? "" : tracking->second;
        if ((visitedNames.count(source.name) || mode == "always") && mode != "never")
            node.headers[headers::TRACKING_VARIABLE] = VisitVariable(source.name);
        CheckJumps(source.ast->body, program, source.file->name, into.errors);
        if (source.ast->body.empty())
            warnings.push_back({source.file->name, source.ast->line, 1,
                                "the node '" + source.name + "' is empty"});
        NodeCompiler compiler(into, node, source.file->name, source.ast->title);
        compiler.CompileBody(source.ast->body);
        // The statements are done with, and the program's instructions take the memory they
        // held. The expressions stay with the file: smart variables read them.
        Block().swap(source.ast->body);
        source.ast->statements.reset();
    };
    // The nodes of one large file may be compiled on several threads, each a share of them with
    // lines, flags, errors and warnings of its own that join the program's in the nodes' order,
    // as one thread would have made them. Only where no line's ID depends on the lines compiled
    // before it: one file (the generated IDs of two files' stems may meet), no line ID written
    // twice, no shadow lines.
    bool share =
        crew && crew->Size() > 1 && files.size() == 1 && !written.repeated && !written.shadows;
    if (!share) {
        for (const NodeSource& source : sources)
            compileNode(source, context, result.warnings);
    } else {
        struct Share {
            Diagnostics errors;
            Diagnostics warnings;
            Program lines;
            std::vector<std::string> flags;
        };
        std::vector<Share> shares(std::min(sources.size(), static_cast<size_t>(crew->Size()) * 4));
        crew->Share(shares.size(), [&](size_t run) {
            Share& share = shares[run];
            ProjectContext own{program, explicitIDs, share.errors, types.smartVariables, {}, {}, {},
                               {},      false,       false};
            own.lines = &share.lines;
            share.lines.ReserveLines(sourceBytes / 60 / shares.size());
            own.flags = &share.flags;
            size_t end = (run + 1) * sources.size() / shares.size();
            for (size_t i = run * sources.size() / shares.size(); i < end; ++i)
                compileNode(sources[i], own, share.warnings);
        });
        for (Share& share : shares) {
            errors.insert(errors.end(), share.errors.begin(), share.errors.end());
            result.warnings.insert(result.warnings.end(), share.warnings.begin(),
                                   share.warnings.end());
            for (const std::string& flag : share.flags)
                context.DeclareFlag(flag);
            program.TakeLines(share.lines);
        }
    }
    // Each smart variable also gets a node of its own, named after it, that computes its value:
    // what a host reads it through.
    std::vector<std::string> smartNames;
    for (const auto& entry : types.smartVariables)
        smartNames.push_back(entry.first);
    std::sort(smartNames.begin(), smartNames.end());
    for (const std::string& name : smartNames) {
        const Expr& expr = *types.smartVariables.at(name);
        const std::string& file = types.smartVariableFiles.at(name);
        if (program.nodes.count(name)) {
            errors.push_back(
                {file, expr.line, expr.column,
                 "a node is already called " + name + ", the name of a smart variable"});
            continue;
        }
        Node& node = program.nodes[name];
        node.name = name;
        node.tags = {SMART_VARIABLE_TAG};
        node.headers["title"] = name;
        node.headers["tags"] = SMART_VARIABLE_TAG;
        node.file = file;
        node.lineNumber = expr.line;
        NodeCompiler compiler(context, node, file, name);
        compiler.CompileValue(expr);
    }
    for (auto& [name, node] : program.nodes) {
        auto variable = node.headers.find(headers::TRACKING_VARIABLE);
        if (variable != node.headers.end()) {
            program.variableTypes[variable->second] = Type::Number;
            program.initialValues.emplace(variable->second, Value(0.0f));
        }
    }

    // Shadow lines take their text from the line they name, which must have no inline values.
    for (const ProjectContext::Shadow& shadow : context.shadows) {
        const LineInfo* source = program.GetLine(shadow.source);
        if (!source || !source->shadowOf.empty()) {
            errors.push_back({shadow.file, shadow.line, 1,
                              "#shadow: names the line " + shadow.source + ", but no line has it"});
            continue;
        }
        if (source->text.find('{') != std::string::npos || shadow.hasExpressions) {
            errors.push_back({shadow.file, shadow.line, 1,
                              "a shadow line and the line it shares (" + shadow.source +
                                  ") cannot hold inline expressions"});
            continue;
        }
        if (source->text != shadow.text) {
            errors.push_back({shadow.file, shadow.line, 1,
                              "a shadow line's text must be that of " + shadow.source + " (\"" +
                                  source->text + "\")"});
            continue;
        }
        program.GetLine(shadow.id)->text = source->text;
    }
    if (errors.empty())
        result.project = Project(std::move(program));
    return result;
}

CompileResult CompileFiles(const std::vector<std::string>& paths, const CompileOptions& options) {
    std::vector<SourceFile> files;
    Diagnostics readErrors;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) {
            readErrors.push_back({path, 0, 0, "cannot read this file"});
            continue;
        }
        // Read straight into the text, sized from the file, rather than through a stream copy.
        std::string text;
        std::streamoff size = in.tellg();
        if (size > 0) {
            text.resize(static_cast<size_t>(size));
            in.seekg(0);
            in.read(text.data(), size);
            text.resize(static_cast<size_t>(in.gcount()));
        } else {
            std::ostringstream rest;
            in.seekg(0);
            rest << in.rdbuf();
            text = rest.str();
        }
        files.push_back({path, std::move(text)});
    }
    CompileResult result = Compile(files, options);
    if (!readErrors.empty()) {
        result.errors.insert(result.errors.begin(), readErrors.begin(), readErrors.end());
        result.project = Project();
    }
    return result;
}

} // namespace corvane::script

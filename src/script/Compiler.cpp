#include "script/Compiler.h"

#include <fstream>
#include <set>
#include <sstream>

#include "script/Checker.h"
#include "script/Parser.h"

namespace corvane::script {

namespace {

std::string FileStem(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

class NodeCompiler {
public:
    NodeCompiler(Program& program, Node& node, const std::string& file,
                 std::set<std::string>& explicitIDs, Diagnostics& errors)
        : program(program), node(node), file(file), stem(FileStem(file)),
          explicitIDs(explicitIDs), errors(errors) {}

    void CompileBody(const Block& block) {
        CompileBlock(block);
        Emit(OpCode::Stop);
    }

private:
    Program& program;
    Node& node;
    const std::string& file;
    std::string stem;
    std::set<std::string>& explicitIDs;
    Diagnostics& errors;
    int labelCount = 0;
    int lineCount = 0;

    Instruction& Emit(OpCode code) {
        Instruction instruction;
        instruction.opcode = code;
        node.instructions.push_back(std::move(instruction));
        return node.instructions.back();
    }
    void Emit(OpCode code, Operand a) { Emit(code).operands.push_back(std::move(a)); }
    void Emit(OpCode code, Operand a, Operand b) {
        Instruction& instruction = Emit(code);
        instruction.operands.push_back(std::move(a));
        instruction.operands.push_back(std::move(b));
    }

    std::string NewLabel(const char* purpose) {
        std::string label = "L";
        label += std::to_string(labelCount++);
        label += '_';
        label += purpose;
        return label;
    }
    void Mark(const std::string& label) {
        node.labels[label] = static_cast<int>(node.instructions.size());
    }

    std::string RegisterLine(const FormattedText& text, const std::vector<std::string>& tags,
                             const std::string& explicitID, int lineNumber) {
        std::string id = explicitID;
        if (id.empty()) {
            do {
                id = "line:" + stem + "-" + node.name + "-" + std::to_string(lineCount++);
            } while (explicitIDs.count(id) || program.lines.count(id));
        } else if (program.lines.count(id)) {
            const LineInfo& other = program.lines[id];
            errors.push_back({file, lineNumber, 1,
                              "the line ID " + id + " is already used at " + other.file + ":" +
                                  std::to_string(other.lineNumber)});
        }
        LineInfo& info = program.lines[id];
        info.text = text.text;
        info.file = file;
        info.node = node.name;
        info.lineNumber = lineNumber;
        info.tags = tags;
        return id;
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
        case ExprKind::Variable:
            Emit(OpCode::PushVariable, expr.text);
            return;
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

    void EmitWithValues(OpCode begin, OpCode deliver, const std::string& operand,
                        const FormattedText& text) {
        float count = static_cast<float>(text.expressions.size());
        Emit(begin, operand, count);
        if (text.expressions.empty())
            return;
        CompileSubstitutions(text);
        Emit(deliver, operand, count);
    }

    void CompileBlock(const Block& block) {
        for (const auto& statement : block)
            CompileStatement(*statement);
    }

    void CompileStatement(const Statement& statement) {
        switch (statement.kind) {
        case StmtKind::Line: {
            std::string id = RegisterLine(statement.text, statement.tags, statement.lineID,
                                          statement.line);
            std::string skip;
            if (statement.condition) {
                skip = NewLabel("skipline");
                CompileExpr(*statement.condition);
                Emit(OpCode::JumpIfFalse, skip);
            }
            EmitWithValues(OpCode::RunLine, OpCode::DeliverLine, id, statement.text);
            if (!skip.empty())
                Mark(skip);
            return;
        }
        case StmtKind::Command:
            EmitWithValues(OpCode::RunCommand, OpCode::DeliverCommand, statement.text.text,
                           statement.text);
            return;
        case StmtKind::OptionGroup:
            CompileOptions(statement);
            return;
        case StmtKind::If: {
            std::string end = NewLabel("endif");
            for (const IfClause& clause : statement.clauses) {
                std::string next;
                if (clause.condition) {
                    next = NewLabel("else");
                    CompileExpr(*clause.condition);
                    Emit(OpCode::JumpIfFalse, next);
                }
                CompileBlock(clause.body);
                Emit(OpCode::JumpTo, end);
                if (!next.empty())
                    Mark(next);
            }
            Mark(end);
            return;
        }
        case StmtKind::Set:
            if (statement.assign != OpCode::Stop)
                Emit(OpCode::PushVariable, statement.variable);
            CompileExpr(*statement.value);
            if (statement.assign != OpCode::Stop)
                Emit(statement.assign);
            Emit(OpCode::StoreVariable, statement.variable);
            return;
        case StmtKind::Declare:
            return;
        case StmtKind::Jump:
            if (statement.value) {
                CompileExpr(*statement.value);
                Emit(OpCode::RunNodeFromStack);
            } else {
                Emit(OpCode::RunNode, statement.target);
            }
            return;
        case StmtKind::Stop:
            Emit(OpCode::Stop);
            return;
        }
    }

    // The chosen option's label stays on the stack for the whole of its body and is popped
    // where the bodies join; so inside a body the stack holds one value per enclosing option
    // set, which a resumed node can stand in for with empty texts.
    void CompileOptions(const Statement& group) {
        std::string end = NewLabel("endoptions");
        std::vector<std::string> bodies;
        for (const OptionAst& option : group.options) {
            std::string id = RegisterLine(option.text, option.tags, option.lineID, option.line);
            std::string body = NewLabel("option");
            bodies.push_back(body);
            if (option.condition)
                CompileExpr(*option.condition);
            CompileSubstitutions(option.text);
            Instruction& add = Emit(OpCode::AddOption);
            add.operands = {id, body, static_cast<float>(option.text.expressions.size()),
                            option.condition != nullptr};
        }
        Emit(OpCode::ShowOptions);
        Emit(OpCode::PeekAndJump);
        for (size_t i = 0; i < group.options.size(); ++i) {
            Mark(bodies[i]);
            CompileBlock(group.options[i].body);
            Emit(OpCode::JumpTo, end);
        }
        Mark(end);
        Emit(OpCode::Pop);
    }
};

void CheckJumps(const Block& block, const Program& program, const std::string& file,
                Diagnostics& errors) {
    for (const auto& statement : block) {
        if (statement->kind == StmtKind::Jump && !statement->value &&
            !program.nodes.count(statement->target))
            errors.push_back({file, statement->line, statement->column,
                              "<<jump>> to '" + statement->target + "', but no node has that title"});
        for (const IfClause& clause : statement->clauses)
            CheckJumps(clause.body, program, file, errors);
        for (const OptionAst& option : statement->options)
            CheckJumps(option.body, program, file, errors);
    }
}

void CollectExplicitIDs(const Block& block, std::set<std::string>& ids) {
    for (const auto& statement : block) {
        if (!statement->lineID.empty())
            ids.insert(statement->lineID);
        for (const IfClause& clause : statement->clauses)
            CollectExplicitIDs(clause.body, ids);
        for (const OptionAst& option : statement->options) {
            if (!option.lineID.empty())
                ids.insert(option.lineID);
            CollectExplicitIDs(option.body, ids);
        }
    }
}

} // namespace

CompileResult Compile(const std::vector<SourceFile>& files, const CompileOptions& options) {
    CompileResult result;
    Diagnostics& errors = result.errors;
    std::vector<FileAst> trees;
    trees.reserve(files.size());
    for (const SourceFile& file : files)
        trees.push_back(Parse(file.name, file.text, errors));

    Library standard;
    const Library& library = options.library ? *options.library : standard;
    CheckResult types = Check(trees, library, options.requireKnownFunctions, errors);

    Program program;
    program.variableTypes = types.variableTypes;
    program.initialValues = types.initialValues;
    std::set<std::string> explicitIDs;
    for (const FileAst& tree : trees) {
        for (const NodeAst& ast : tree.nodes) {
            CollectExplicitIDs(ast.body, explicitIDs);
            if (program.nodes.count(ast.title)) {
                const Node& other = program.nodes[ast.title];
                errors.push_back({tree.name, ast.line, 1,
                                  "a node titled '" + ast.title + "' already exists at " +
                                      other.file + ":" + std::to_string(other.lineNumber)});
                continue;
            }
            Node& node = program.nodes[ast.title];
            node.name = ast.title;
            node.tags = ast.tags;
            node.headers = ast.headers;
            node.file = tree.name;
            node.lineNumber = ast.line;
        }
    }
    for (const FileAst& tree : trees) {
        for (const NodeAst& ast : tree.nodes) {
            Node& node = program.nodes[ast.title];
            if (!node.instructions.empty() || node.file != tree.name ||
                node.lineNumber != ast.line)
                continue;
            CheckJumps(ast.body, program, tree.name, errors);
            NodeCompiler compiler(program, node, tree.name, explicitIDs, errors);
            compiler.CompileBody(ast.body);
        }
    }
    if (errors.empty())
        result.project = Project(std::move(program));
    return result;
}

CompileResult CompileFiles(const std::vector<std::string>& paths, const CompileOptions& options) {
    std::vector<SourceFile> files;
    Diagnostics readErrors;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            readErrors.push_back({path, 0, 0, "cannot read this file"});
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        files.push_back({path, text.str()});
    }
    CompileResult result = Compile(files, options);
    if (!readErrors.empty()) {
        result.errors.insert(result.errors.begin(), readErrors.begin(), readErrors.end());
        result.project = Project();
    }
    return result;
}

} // namespace corvane::script

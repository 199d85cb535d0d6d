/*
 * Compiles scripts given as text and checks what comes back: errors with their file, line and
 * column, the string table, labels and instructions, and the programs a project hands out.
 * CompileOrFail serves the tests that read a finished program, while Compile serves those that
 * look at errors or pass options. ManyNodes builds a large file and Describe turns a program into
 * text, so that compilations with different thread settings can be compared. The last test also
 * runs what it compiled, through a Dialogue with a small view that answers at once. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ScriptTestSupport.h"
#include "script/Parser.h"

namespace corvane::script {
namespace {

// One script that must fail to compile, with the start of the error it must give. Line and column
// count from 1, and the file name is left out because the test puts "bad.yarn:" in front.
struct ErrorCase {
    // Also becomes the test's name through the lambda at the end of the list, so it must be unique
    // there and made of characters gtest accepts in a name.
    const char* name;
    const char* script;
    const char* expected; // "line:column: message part"
};

// Names the case in test listings (gtest would print its bytes).
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class CompileErrors : public ::testing::TestWithParam<ErrorCase> {};

// Joins all errors into one text and searches it, so a case still passes when its mistake leads to
// further errors. A failed compilation must also leave the project without nodes, even if some of
// them were good.
TEST_P(CompileErrors, AreReportedWithFileLineAndColumn) {
    const ErrorCase& test = GetParam();
    CompileResult result = Compile({{"bad.yarn", test.script}});
    ASSERT_FALSE(result.Succeeded());
    std::string all;
    for (const Diagnostic& error : result.errors)
        all += error.ToString() + "\n";
    // The file name, position and message are matched as one piece: the right message at a wrong
    // column fails. The joined text is printed on failure to show what was reported instead.
    EXPECT_NE(all.find(std::string("bad.yarn:") + test.expected), std::string::npos) << all;
    EXPECT_TRUE(result.project.NodeNames().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompileErrors,
    ::testing::Values(ErrorCase{"NoTitle", "tags: a\n---\nHi\n===\n",
                                "1:1: this node has no 'title:' header"},
                      ErrorCase{"NoBody", "title: Start\n", "1:1: the node 'Start' has no body"},
                      ErrorCase{"NoEnd", "title: Start\n---\nHi\n",
                                "2:1: the node 'Start' has no closing === line"},
                      ErrorCase{"UnclosedCommand", "title: Start\n---\n<<wait 2\n===\n",
                                "3:1: this command has no closing >> on its line"},
                      ErrorCase{"MissingEndif", "title: Start\n---\n<<if true>>\nHi\n===\n",
                                "3:1: this <<if>> has no <<endif>>"},
                      ErrorCase{"StrayEndif", "title: Start\n---\n  <<endif>>\n===\n",
                                "3:3: <<endif>> without a matching <<if>>"},
                      ErrorCase{"SetWithoutValue", "title: Start\n---\n<<set $x = >>\n===\n",
                                "3:12: expected a value for $x"},
                      ErrorCase{"TypeMismatch",
                                "title: Start\n---\n<<declare $n = 1>>\n<<set $n = \"a\">>\n===\n",
                                "4:12: $n is a number and cannot be set to a string"},
                      ErrorCase{"BadOperands", "title: Start\n---\n{1 + true}\n===\n",
                                "3:4: '+' adds two numbers or joins two strings"},
                      ErrorCase{"ConditionNotBool", "title: Start\n---\n<<if 1>>\n<<endif>>\n===\n",
                                "3:6: the condition of <<if>> must be a bool, not a number"},
                      ErrorCase{"WrongArgumentType", "title: Start\n---\n{round(\"x\")}\n===\n",
                                "3:8: argument 1 of round must be a number, not a string"},
                      ErrorCase{"WrongArgumentCount", "title: Start\n---\n{dice()}\n===\n",
                                "3:2: dice takes 1 argument(s), not 0"},
                      ErrorCase{"UnknownJump", "title: Start\n---\n<<jump Nowhere>>\n===\n",
                                "3:1: <<jump>> to 'Nowhere', but no node has that title"},
                      ErrorCase{"DuplicateNode", "title: A\n---\n===\ntitle: A\n---\n===\n",
                                "4:1: a node titled 'A' already exists at bad.yarn:1"},
                      ErrorCase{"DuplicateLineID", "title: A\n---\nOne #line:x\nTwo #line:x\n===\n",
                                "4:1: the line ID line:x is already used at bad.yarn:3"},
                      ErrorCase{"UnknownType", "title: A\n---\n<<declare $a = 1 as int>>\n===\n",
                                "3:1: unknown type 'int'"},
                      ErrorCase{"SmartDeclarationOfTheWrongType",
                                "title: A\n---\n<<declare $a = random() as bool>>\n===\n",
                                "3:1: $a is declared as bool but its value is a number"},
                      ErrorCase{"UnterminatedString", "title: A\n---\n{\"abc}\n===\n",
                                "3:2: this string has no closing \""},
                      ErrorCase{"TextAfterHashtags", "title: A\n---\n<<cmd>> words\n===\n",
                                "3:9: only hashtags or a comment may follow here"},
                      ErrorCase{"UntypedVariable", "title: A\n---\n{$mystery}\n===\n",
                                "3:2: the type of $mystery cannot be worked out"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// Four separate mistakes are spread over two files: an empty value, an unfinished sum, a jump to
// an unknown node and an <<if>> without a condition. One error must not hide the others, so at
// least four are expected; more are allowed.
TEST(Compiler, ReportsSeveralErrorsAtOnce) {
    CompileResult result =
        Compile({{"a.yarn", "title: A\n---\n<<set $x = >>\n{1 + }\n<<jump Gone>>\n===\n"},
                 {"b.yarn", "title: B\n---\n<<if>>\n<<endif>>\n===\n"}});
    ASSERT_GE(result.errors.size(), 4u);
    // A search with rfind from position 0 can match at the start alone, so this asks whether the
    // first error begins with the place of the first mistake.
    EXPECT_EQ(result.errors[0].ToString().rfind("a.yarn:3:", 0), 0u);
    bool sawB = false;
    for (const Diagnostic& error : result.errors)
        sawB = sawB || error.file == "b.yarn";
    // The mistakes in a.yarn must not keep b.yarn from being checked.
    EXPECT_TRUE(sawB);
}

TEST(Compiler, NodesKeepTheirHeadersTagsAndLabels) {
    Project project = testing::CompileOrFail(
        "title: Office\ntags: npc  evening\ncolour: blue\n---\n-> A\n    a\n-> B\n===\n");
    const Node* node = project.Compiled().GetNode("Office");
    ASSERT_NE(node, nullptr);
    // The two spaces between the tags in the script must not give an empty tag between them.
    EXPECT_EQ(node->tags, (std::vector<std::string>{"npc", "evening"}));
    EXPECT_EQ(node->headers.at("colour"), "blue");
    ASSERT_FALSE(node->labels.empty());
    for (const auto& [label, index] : node->labels) {
        ASSERT_GE(index, 0);
        // An index equal to the number of instructions is accepted: it stands for the place just
        // after the last one.
        ASSERT_LE(static_cast<size_t>(index), node->instructions.size()) << label;
    }
    // Code that walks or patches a node's instructions can rely on this closing Return.
    EXPECT_EQ(node->instructions.back().opcode, OpCode::Return);
}

// One line has a written ID and two do not, so both ways of getting an ID are covered. The two
// "Untagged" lines have the same text but sit in different nodes and must get entries of their
// own.
TEST(Compiler, LinesCarryTheirIDTextPlaceAndTagsInTheStringTable) {
    Project project = testing::CompileOrFail("title: Start\n---\n<<declare $x = 1>>\nMae: Hi {$x} "
                                             "#line:greet #emo:Happy\nUntagged\n===\n"
                                             "title: Other\n---\nUntagged\n===\n",
                                             "scene.yarn");
    const Program& program = project.Compiled();
    const LineInfo* greet = program.GetLine("line:greet");
    ASSERT_NE(greet, nullptr);
    // The stored text has a numbered placeholder where the inline value stood, and the speaker's
    // name is still part of it.
    EXPECT_EQ(greet->text, "Mae: Hi {0}");
    EXPECT_EQ(greet->file.Text(), "scene.yarn");
    EXPECT_EQ(greet->lineNumber, 4);
    // The #line: hashtag supplies the ID and is not repeated among the tags.
    EXPECT_EQ(greet->tags, std::vector<std::string>{"emo:Happy"});
    // A generated ID joins the file name without its extension, the node and a number from 0.
    // "Untagged" is the second line of Start but gets 0, since the line with a written ID uses up
    // no number. Other begins again at 0.
    const LineInfo* generated = program.GetLine("line:scene-Start-0");
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->text, "Untagged");
    ASSERT_NE(program.GetLine("line:scene-Other-0"), nullptr);
    const Node& start = *program.GetNode("Start");
    bool carriesID = false;
    // The instruction refers to its line by ID, and the text is looked up in the string table. An
    // ID that differed between the two would leave the line without its text.
    for (const Instruction& instruction : start.instructions)
        carriesID = carriesID || (instruction.opcode == OpCode::RunLine &&
                                  instruction.TextOperand(0) == "line:greet");
    EXPECT_TRUE(carriesID);
}

// The clashing ID is written below the line that would have taken it, so the written IDs of the
// node must be known before the first one is generated.
TEST(Compiler, GeneratedLineIDsStepOverTheIDsWrittenInTheScripts) {
    // The written ID is what the first untagged line would have been given; an ID of another
    // file's form changes nothing.
    Project project =
        testing::CompileOrFail("title: Start\n---\nFirst\nSecond #line:scene-Start-0\n"
                               "Third #line:other-Start-1\nFourth\n===\n",
                               "scene.yarn");
    const Program& program = project.Compiled();
    ASSERT_NE(program.GetLine("line:scene-Start-0"), nullptr);
    EXPECT_EQ(program.GetLine("line:scene-Start-0")->text, "Second");
    ASSERT_NE(program.GetLine("line:scene-Start-1"), nullptr);
    EXPECT_EQ(program.GetLine("line:scene-Start-1")->text, "First");
    // "Third" has a written ID and takes no number, so "Fourth" gets the next one after the 1
    // given to "First".
    ASSERT_NE(program.GetLine("line:scene-Start-2"), nullptr);
    EXPECT_EQ(program.GetLine("line:scene-Start-2")->text, "Fourth");
}

/// A file long enough for its nodes to be parsed and compiled on several threads: nodes of
/// options, conditions, once-only lines and inline values, visit counts, empty nodes, blank lines
/// and comments between them; `broken` adds syntax and type errors in nodes here and there, a line
/// ID written twice and a last node without its closing line.
std::string ManyNodes(bool broken) {
    std::string text;
    for (int n = 0; n < 500; ++n) {
        std::string id = std::to_string(n);
        text += "title: N" + id + "\ntags: t" + id + "\n---\n";
        // Holds for 7, 57 and so on up to 457: ten empty nodes, which leaves 490 with a body. The
        // line count expected further down depends on this.
        if (n % 50 == 7) {
            text += "===\n"; // an empty node: a warning
            continue;
        }
        text += "<<declare $v" + id + " = " + id + ">>\n";
        text += "A: Line {$v" + id + " + 1} of " + id + ". #tag" + id + "\n";
        // Every tenth node writes its own ID here, among them once0 and once250, which the broken
        // variant uses a second time.
        text += "Seen once. <<once>>" + std::string(n % 10 == 0 ? " #line:once" + id : "") + "\n";
        text += "-> Go on <<if $v" + id + " > 2>>\n    B: Gone.\n-> Stay\n    <<wait 1>>\n";
        // Holds for 60, 160, 260, 360 and 460. The node asked about, such as N59, is never one of
        // the empty ones. Each of the five adds one line, "Back.".
        if (n % 100 == 60) // the visited node counts its visits
            text += "<<if visited(\"N" + std::to_string(n - 1) + "\")>>\nBack.\n<<endif>>\n";
        if (broken && n == 250) // IDs written twice, far apart and in the next node
            text += "Again. #line:once0\n";
        if (broken && n == 251)
            text += "Twice. #line:once250\n";
        // Holds for the six nodes 5, 102, 199, 296, 393 and 490, none of them empty. They lie far
        // apart, so that errors come from different stretches of the file.
        if (broken && n % 97 == 5)
            text += "<<if>>\n<<endif>>\n{1 +}\n<<set $v" + id + " = \"text\">>\n<<jump Nowhere>>\n";
        // Each jump names the following node, so compiling a node needs the titles of nodes that
        // come after it. The last node has no successor and ends with a line.
        text += n + 1 < 500 ? "<<jump N" + std::to_string(n + 1) + ">>\n" : "The end.\n";
        // Leaves N499 without its === line, which makes the end of the file an error too.
        if (broken && n == 499)
            break;
        text += "===\n";
        text += n % 3 == 0 ? "\n// between nodes\n\n" : "";
    }
    return text;
}

/// Everything a compiled program holds, readably: the dump, every line's entry in the string
/// table and the variables' types and initial values.
std::string Describe(const Program& program) {
    std::string out = program.Dump();
    // Follows the instructions to the lines they use, both spoken lines and options. A line used
    // by two instructions would appear twice.
    for (const auto& [name, node] : program.nodes)
        for (const Instruction& instruction : node.instructions)
            if (instruction.opcode == OpCode::RunLine || instruction.opcode == OpCode::AddOption)
                if (const LineInfo* line = program.GetLine(instruction.TextOperand(0))) {
                    out += line->id.Text() + " " + line->file.Text() + " " + line->node.Text() +
                           ":" + std::to_string(line->lineNumber) + " " + line->text;
                    for (const std::string& tag : line->tags)
                        out += " #" + tag;
                    out += "\n";
                }
    // A sorted map puts the variables in order of name, whatever order the program's own
    // containers give. Without it two equal programs could be described differently.
    std::map<std::string, std::string> variables;
    for (const auto& [name, type] : program.variableTypes)
        variables[name] = TypeName(type);
    // Appends to the type found above. A value whose variable has no type still gets an entry, so
    // such a difference would show as well.
    for (const auto& [name, value] : program.initialValues)
        variables[name] += " = " + value.ToString();
    for (const auto& [name, description] : variables)
        out += name + ": " + description + "\n";
    // The count also covers entries of the string table that no instruction points at, which the
    // loop over the instructions cannot find.
    return out + "lines: " + std::to_string(program.LineCount()) + "\n";
}

// Compiles the same text twice and compares everything that can be seen of the results. Messages
// are compared as lists, so their order must match as well as their wording.
TEST(Compiler, ALargeFileParsedAndCompiledOnSeveralThreadsCompilesAsOnOne) {
    // Variant 0 is clean with "\n", 1 is broken with "\n", 2 is clean with "\r\n" and 3 is broken
    // with "\r\n".
    for (int variant = 0; variant < 4; ++variant) {
        bool broken = variant % 2 == 1;
        // The last two end their lines with "\r\n", and their last line without an end.
        bool crlf = variant >= 2;
        SCOPED_TRACE(std::string(broken ? "with errors" : "without errors") +
                     (crlf ? ", CR LF" : ""));
        std::string text = ManyNodes(broken);
        if (crlf) {
            std::string converted;
            for (char c : text)
                converted += c == '\n' ? "\r\n" : std::string(1, c);
            // ManyNodes ends its text with "\n" in both forms, so after the conversion the last
            // two characters are the "\r\n" to cut. The file then ends in "===", or in "The end."
            // when broken.
            converted.resize(converted.size() - 2);
            text = converted;
        }
        // Guards the test itself: a file below these sizes might not be split between threads, and
        // the comparison would then prove nothing.
        ASSERT_GE(std::count(text.begin(), text.end(), '\n'), PARALLEL_PARSE_LINES);
        ASSERT_GE(text.size(), PARALLEL_PARSE_BYTES);
        CompileOptions one, several;
        several.threads = 4;
        CompileResult alone = Compile({{"many.yarn", text}}, one);
        CompileResult shared = Compile({{"many.yarn", text}}, several);
        ASSERT_EQ(alone.Succeeded(), !broken);
        auto messages = [](const Diagnostics& list) {
            std::vector<std::string> all;
            for (const Diagnostic& diagnostic : list)
                all.push_back(diagnostic.ToString());
            return all;
        };
        EXPECT_EQ(messages(alone.errors), messages(shared.errors));
        EXPECT_EQ(messages(alone.warnings), messages(shared.warnings));
        EXPECT_GE(alone.warnings.size(), 10u); // the empty nodes
        if (!broken) {
            EXPECT_EQ(Describe(alone.project.Compiled()), Describe(shared.project.Compiled()));
            EXPECT_EQ(shared.project.NodeNames().size(), 500u);
            // Each of the 490 nodes with a body has five lines: "A: Line", "Seen once.", the two
            // options and "B: Gone.". "The end." adds 1 and the "Back." lines add 5, which gives
            // 2456.
            EXPECT_EQ(shared.project.Compiled().LineCount(), 5u * 490 + 1 + 5);
            // N60 asks whether N59 was visited, so the program must hold a starting value for that
            // count.
            EXPECT_EQ(shared.project.Compiled().initialValues.count(VisitVariable("N59")), 1u);
        } else {
            EXPECT_GE(alone.errors.size(),
                      25u); // four or five in each of six nodes, one at the end
        }
    }
}

// An inline value in a command becomes a placeholder numbered from 0, as it does in a line, and
// the command's name stays at the front of the text.
TEST(Compiler, CommandInstructionsCarryTheCommandText) {
    Project project =
        testing::CompileOrFail("title: Start\n---\n<<PresentPrompt Knife {1}>>\n===\n");
    const Node& node = *project.Compiled().GetNode("Start");
    bool found = false;
    for (const Instruction& instruction : node.instructions)
        if (instruction.opcode == OpCode::RunCommand)
            found = instruction.TextOperand(0) == "PresentPrompt Knife {0}" &&
                    instruction.NumberOperand(1) == 1;
    EXPECT_TRUE(found);
}

// Hosts may patch the program they get. Emptying the instructions and adding a label in one copy
// must not reach a program taken later from the project, even though the first came from a copy of
// that project.
TEST(Project, EachProgramIsAnIndependentCopy) {
    Project project = testing::CompileOrFail("title: Start\n---\nA\n===\n");
    Project copy = project;
    Program first = copy.GetProgram();
    first.GetNode("Start")->instructions.clear();
    first.GetNode("Start")->labels["x"] = 4;
    Program second = project.GetProgram();
    EXPECT_FALSE(second.GetNode("Start")->instructions.empty());
    EXPECT_EQ(second.GetNode("Start")->labels.count("x"), 0u);
}

// Looks for pieces instead of the whole text, so the layout of the dump may change. Labels end in
// a colon, and the text of a line follows its instruction after a semicolon.
TEST(Program, DumpShowsNodesLabelsAndInstructions) {
    Project project = testing::CompileOrFail("title: Start\n---\n-> Yes\n    Fine\n===\n");
    std::string dump = project.Compiled().Dump();
    EXPECT_NE(dump.find("node Start"), std::string::npos);
    EXPECT_NE(dump.find("L1_option:"), std::string::npos) << dump;
    EXPECT_NE(dump.find("ShowOptions"), std::string::npos);
    EXPECT_NE(dump.find("; Fine"), std::string::npos);
}

TEST(Compiler, KnownHostFunctionsAreTypeChecked) {
    Library library;
    library.AddFunction("hasEvidence", [](std::string) { return true; });
    CompileOptions options;
    // The options hold a pointer, so the library must outlive each call to Compile that uses them.
    options.library = &library;
    // Makes a call to a function that is not known an error at compile time, as for nope() below.
    options.requireKnownFunctions = true;
    EXPECT_TRUE(
        Compile({{"a.yarn", "title: A\n---\n<<if hasEvidence(\"x\")>>\n<<endif>>\n===\n"}}, options)
            .Succeeded());
    CompileResult wrong = Compile(
        {{"a.yarn", "title: A\n---\n<<if hasEvidence(1)>>\n<<endif>>\n{nope()}\n===\n"}}, options);
    // Exactly two, in the order of the script: the number passed where the bound function takes a
    // string, then the unknown name.
    ASSERT_EQ(wrong.errors.size(), 2u);
    EXPECT_NE(wrong.errors[0].message.find("must be a string"), std::string::npos);
    EXPECT_NE(wrong.errors[1].message.find("unknown function 'nope'"), std::string::npos);
}

// Each body would drive a compiler that recurses without a limit very deep. The limits must turn
// it into an ordinary error.
TEST(Compiler, HugeExpressionsAndDeepNestingAreErrorsNotCrashes) {
    std::string sum = "1";
    for (int i = 0; i < 50000; ++i)
        sum += "+1";
    std::string parentheses(5000, '(');
    std::string nested;
    // Each option is indented four spaces more than the one before and so lies inside it, 1000
    // levels deep. The indentation alone comes to nearly two million characters.
    for (int i = 0; i < 1000; ++i)
        nested += std::string(static_cast<size_t>(i) * 4, ' ') + "-> Option\n";
    struct Case {
        std::string body;
        const char* message;
    } cases[] = {
        {"{" + sum + "}\n", "too many operators"},
        {"{" + parentheses + "}\n", "nested too deeply"},
        {nested, "nested too deeply"},
    };
    for (const Case& test : cases) {
        CompileResult result = Compile({{"big.yarn", "title: A\n---\n" + test.body + "===\n"}});
        ASSERT_FALSE(result.Succeeded());
        // The limit must be the first error, ahead of others that the same text could cause, such
        // as the parentheses that are never closed.
        EXPECT_NE(result.errors[0].message.find(test.message), std::string::npos)
            << result.errors[0].ToString();
    }
}

// Cuts and damages one script that uses many features, at each position in turn. It has no
// expectations of its own: a changed script may compile or not, and may fail while running, as
// long as the process survives.
TEST(Compiler, NoInputCrashesTheCompilerOrTheDialogue) {
    const std::string seed =
        "title: Start\ntags: a\n---\n<<declare $n = 1>>\nMae: Hi [b]{$n}[/b] #t\n-> A <<if $n > "
        "0>>\n"
        "    <<set $n += 1>>\n    <<jump Start>>\n-> B\n<<cmd {\"x\"} y>>\n<<if $n == 2>>\nX\n"
        "<<elseif true>>\n<<else>>\n<<endif>>\n[select value={$n} 1=\"one\"/]\n===\n";
    for (size_t length = 0; length <= seed.size(); ++length) {
        // Variant 0 keeps the first `length` characters, 1 leaves out the single character at
        // `length`, and 2 follows the cut with a run of opening brackets and a backslash. At full
        // length variant 1 has nothing to leave out and equals variant 0.
        for (int variant = 0; variant < 3; ++variant) {
            std::string text = seed.substr(0, length);
            if (variant == 1 && length < seed.size())
                text += seed.substr(length + 1);
            if (variant == 2)
                text += "{((<<[\\";
            CompileResult result = Compile({{"f.yarn", text}});
            if (!result.Succeeded())
                continue;
            MemoryVariableStorage storage;
            Dialogue dialogue(storage);
            struct ChoosingView : DialogueView {
                void RunLine(const Line&, std::function<void()> done) override { done(); }
                void RunOptions(const std::vector<Option>& options,
                                std::function<void(int)> chosen) override {
                    // Takes the last option. In the whole script that is B, which has no body, so
                    // the jump back to Start under A is not taken.
                    chosen(static_cast<int>(options.size()) - 1);
                }
            } view;
            dialogue.AddView(view);
            // A changed script can jump in a circle without reaching a line; the limit ends such a
            // run.
            dialogue.SetInstructionLimit(10000);
            dialogue.SetErrorHandler([](const std::string&) {});
            // No command is bound here. Letting unknown ones continue carries the run past <<cmd>>
            // to the statements behind it.
            dialogue.SetUnhandledCommandHandler(
                [](const std::string&) { return CommandResult::Continue; });
            dialogue.SetProgram(result.project);
            for (const std::string& name : result.project.NodeNames())
                dialogue.Start(name);
        }
    }
}

} // namespace
} // namespace corvane::script

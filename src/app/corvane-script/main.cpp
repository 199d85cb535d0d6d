// corvane-script: compiles, plays and tests dialogue scripts from the command line.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "script/Compiler.h"
#include "script/Dialogue.h"
#include "script/TestPlan.h"

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define CORVANE_ONE_STEP_HEAP 1
#include <malloc.h>
#endif

namespace fs = std::filesystem;
using namespace corvane::script;

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// A run makes a few hundred thousand small allocations, some ten megabytes. The heap grows in
/// one step and is kept whole, so the run makes no system call for it midway. It is not backed by
/// large pages: on a virtual machine whose host takes back the memory the guest leaves free, a
/// large page of cold memory costs several milliseconds to bring in, where the same memory in
/// small pages costs about half a millisecond a megabyte, the same every run.
void PrepareHeap() {
#ifdef CORVANE_ONE_STEP_HEAP
    constexpr size_t HEAP = size_t(64) << 20;
    mallopt(M_MMAP_THRESHOLD, HEAP / 2); // the source text and the tables come from the heap too
    mallopt(M_TRIM_THRESHOLD, HEAP * 4); // nothing is handed back midway
    mallopt(M_TOP_PAD, HEAP);            // the heap grows in one step
#endif
}

CompileOptions ToolCompileOptions(int languageVersion = CURRENT_LANGUAGE_VERSION) {
    // The test runner's functions are known to the tool so that plans can call them.
    static Library library = [] {
        Library tools;
        tools.AddFunction("assert", [](bool condition) { return condition; });
        tools.AddFunction("add_three_operands",
                          [](float a, float b, float c) { return a + b + c; });
        return tools;
    }();
    CompileOptions options;
    options.library = &library;
    options.languageVersion = languageVersion;
    // A few threads share a large file's parse and compile. Measured on the generated 500-node
    // script (15 processors, shared): 4 threads 13.7 ms, 6 and 8 about 12.5, 10 13.5 (median
    // compile); beyond six each helper costs about what it saves, more so on a busy machine.
    options.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 6u));
    return options;
}

/// Writes the warnings, then the errors; returns whether the compile succeeded.
bool ReportErrors(const CompileResult& result) {
    for (const Diagnostic& warning : result.warnings)
        std::cerr << warning.file << ':' << warning.line << ':' << warning.column
                  << ": warning: " << warning.message << '\n';
    for (const Diagnostic& error : result.errors)
        std::cerr << error.ToString() << '\n';
    return result.Succeeded();
}

int Compile(const std::vector<std::string>& files, bool dump, int languageVersion) {
    CompileResult result = CompileFiles(files, ToolCompileOptions(languageVersion));
    if (!ReportErrors(result))
        return 1;
    if (dump)
        std::cout << result.project.Compiled().Dump();
    return 0;
}

class TerminalView : public DialogueView {
public:
    bool quiet = false;
    bool cycle = false;
    size_t lines = 0;
    size_t optionSets = 0;
    size_t cycleIndex = 0;
    bool inputEnded = false;

    void RunLine(const Line& line, std::function<void()> done) override {
        ++lines;
        if (!quiet) {
            std::cout << line.fullText;
            for (const std::string& tag : line.tags)
                std::cout << " #" << tag;
            std::cout << '\n';
        }
        done();
    }

    void RunOptions(const std::vector<Option>& options, std::function<void(int)> chosen) override {
        ++optionSets;
        if (!quiet)
            for (const Option& option : options)
                std::cout << "  " << option.index + 1 << ") " << option.line.fullText
                          << (option.available ? "" : " (unavailable)") << '\n';
        std::vector<int> available;
        for (const Option& option : options)
            if (option.available)
                available.push_back(option.index);
        if (available.empty()) {
            // Nothing can be chosen: the script goes on after the option set.
            if (!quiet)
                std::cout << "> (none available)\n";
            chosen(Dialogue::NO_OPTION);
            return;
        }
        if (cycle) {
            int pick = available[cycleIndex++ % available.size()];
            if (!quiet)
                std::cout << "> " << pick + 1 << '\n';
            chosen(pick);
            return;
        }
        while (true) {
            std::cout << "> " << std::flush;
            std::string input;
            if (!std::getline(std::cin, input)) {
                inputEnded = true;
                return;
            }
            int number = 0;
            try {
                number = std::stoi(input);
            } catch (...) {
                number = 0;
            }
            if (number >= 1 && static_cast<size_t>(number) <= options.size() &&
                options[static_cast<size_t>(number) - 1].available) {
                chosen(number - 1);
                return;
            }
            std::cout << "choose one of the available numbers\n";
        }
    }
};

int Run(const std::vector<std::string>& files, const std::string& start, const std::string& choose,
        bool quiet, int languageVersion) {
    PrepareHeap();
    auto compileStart = Clock::now();
    CompileResult result = CompileFiles(files, ToolCompileOptions(languageVersion));
    double compileMs = MillisecondsSince(compileStart);
    if (!ReportErrors(result))
        return 1;
    MemoryVariableStorage storage;
    Dialogue dialogue(storage);
    TerminalView view;
    view.quiet = quiet;
    view.cycle = choose == "cycle";
    dialogue.AddView(view);
    dialogue.AddFunction("assert", [](bool condition) { return condition; });
    dialogue.AddFunction("add_three_operands", [](float a, float b, float c) { return a + b + c; });
    size_t commands = 0;
    dialogue.SetUnhandledCommandHandler([&](const std::string& text) {
        ++commands;
        if (!quiet)
            std::cout << "<<" << text << ">>\n";
        return CommandResult::Continue;
    });
    bool failed = false;
    dialogue.SetErrorHandler([&](const std::string& message) {
        std::cerr << "error: " << message << '\n';
        failed = true;
    });
    // A script that loops without ever showing anything would otherwise hang the terminal.
    dialogue.SetInstructionLimit(10'000'000);
    dialogue.SetProgram(std::move(result.project).TakeProgram());
    auto runStart = Clock::now();
    dialogue.Start(start);
    double runMs = MillisecondsSince(runStart);
    if (quiet || view.cycle)
        std::cout << "lines: " << view.lines << ", option sets: " << view.optionSets
                  << ", commands: " << commands << ", instructions: " << dialogue.InstructionCount()
                  << ", compile: " << compileMs << " ms, run: " << runMs << " ms\n";
    int status = (view.inputEnded && dialogue.IsActive()) || failed ? 1 : 0;
    // The process ends here: the system takes back the compiled program and the dialogue whole,
    // where destroying them would free their many pieces one at a time for nothing.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}

std::string ReadFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs one case; returns "" on success or the reason it failed.
std::string TestOne(const fs::path& script, const fs::path& plan, bool mustFail, bool checkTags) {
    CompileResult result = CompileFiles({script.string()}, ToolCompileOptions());
    if (mustFail)
        return result.Succeeded() ? "compiled, but it must fail to compile" : "";
    if (!result.Succeeded())
        return result.errors.front().ToString() +
               (result.errors.size() > 1
                    ? " (and " + std::to_string(result.errors.size() - 1) + " more)"
                    : "");
    if (plan.empty())
        return "";
    bool ok = false;
    std::string text = ReadFile(plan.string(), ok);
    if (!ok)
        return plan.string() + ": cannot read this file";
    Diagnostics errors;
    std::vector<TestStep> steps = ParseTestPlan(plan.string(), text, errors);
    if (!errors.empty())
        return errors.front().ToString();
    TestPlanOptions options;
    options.checkTags = checkTags;
    return RunTestPlan(result.project, steps, plan.string(), options);
}

int Test(const std::vector<std::string>& arguments, bool checkTags) {
    struct Case {
        fs::path script;
        fs::path plan;
        bool mustFail = false;
    };
    std::vector<Case> cases;
    if (arguments.size() == 2 && fs::path(arguments[1]).extension() == ".testplan") {
        cases.push_back({arguments[0], arguments[1], false});
    } else {
        for (const std::string& argument : arguments) {
            fs::path path(argument);
            std::error_code error;
            if (fs::is_directory(path, error)) {
                std::vector<fs::path> scripts;
                for (auto it = fs::recursive_directory_iterator(path, error);
                     it != fs::recursive_directory_iterator(); it.increment(error)) {
                    if (error)
                        break;
                    if (it->is_regular_file() && it->path().extension() == ".yarn")
                        scripts.push_back(it->path());
                }
                if (error) {
                    std::cerr << argument << ": " << error.message() << '\n';
                    return 1;
                }
                std::sort(scripts.begin(), scripts.end());
                for (const fs::path& script : scripts) {
                    bool mustFail = false;
                    for (const auto& part : script.parent_path())
                        if (part == "ParseFailures")
                            mustFail = true;
                    fs::path plan = script;
                    plan.replace_extension(".testplan");
                    cases.push_back({script, fs::exists(plan) ? plan : fs::path(), mustFail});
                }
            } else if (fs::exists(path, error)) {
                bool mustFail = path.parent_path().filename() == "ParseFailures";
                fs::path plan = path;
                plan.replace_extension(".testplan");
                cases.push_back({path, fs::exists(plan) ? plan : fs::path(), mustFail});
            } else {
                std::cerr << argument << ": no such file or folder\n";
                return 1;
            }
        }
    }
    int passed = 0, failed = 0;
    for (const Case& test : cases) {
        std::string reason = TestOne(test.script, test.plan, test.mustFail, checkTags);
        if (reason.empty()) {
            ++passed;
        } else {
            ++failed;
            std::cout << "FAIL " << test.script.string() << ": " << reason << '\n';
        }
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 && passed > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Compiles, plays and tests dialogue scripts.", "corvane-script"};
    app.set_version_flag("--version", std::string("corvane-script ") + CORVANE_VERSION);
    app.require_subcommand(1);

    std::vector<std::string> compileFiles;
    bool dump = false;
    CLI::App* compile = app.add_subcommand("compile", "Compile scripts and report their errors");
    compile->add_option("files", compileFiles, "Script files")->required();
    compile->add_flag("--dump", dump, "Print every node's labels and instructions");
    int languageVersion = CURRENT_LANGUAGE_VERSION;
    const std::string versionHelp = "The version of the script language the files are written in";
    compile->add_option("--language-version", languageVersion, versionHelp)
        ->check(CLI::Range(2, CURRENT_LANGUAGE_VERSION))
        ->capture_default_str();

    std::vector<std::string> runFiles;
    std::string start = "Start";
    std::string choose = "ask";
    bool quiet = false;
    CLI::App* run = app.add_subcommand("run", "Play scripts in the terminal");
    run->add_option("files", runFiles, "Script files")->required();
    run->add_option("--start", start, "Node to start at")->capture_default_str();
    run->add_option("--choose", choose,
                    "How options are chosen: ask (read a number from "
                    "standard input) or cycle (first available, second, ...)")
        ->check(CLI::IsMember({"ask", "cycle"}))
        ->capture_default_str();
    run->add_flag("--quiet", quiet, "Print only a closing summary");
    run->add_option("--language-version", languageVersion, versionHelp)
        ->check(CLI::Range(2, CURRENT_LANGUAGE_VERSION))
        ->capture_default_str();

    std::vector<std::string> testArguments;
    bool checkTags = false;
    CLI::App* test = app.add_subcommand(
        "test", "Run test plans: FILE.yarn [PLAN.testplan], or folders of scripts and plans");
    test->add_option("paths", testArguments, "Scripts, plans or folders")->required();
    test->add_flag("--check-tags", checkTags,
                   "Also require the hashtags a plan writes after a line to be on the line");

    CLI11_PARSE(app, argc, argv);
    if (*compile)
        return Compile(compileFiles, dump, languageVersion);
    if (*run)
        return Run(runFiles, start, choose, quiet, languageVersion);
    return Test(testArguments, checkTags);
}

/*
 * Turns recorded runs into coverage files and reports how much of the scripts they reached. A
 * recorder gathers node names and line ids in sets and writes them as JSON with a fingerprint of
 * the scripts. The command reads such files back, refuses one whose fingerprint differs from the
 * content at hand, and unites the rest. It then starts the engine on that content to get the
 * compiled scripts, which supply the totals. The text report and the HTML pages share one count
 * per node, so their figures agree.
 */
#include "app/corvane/Coverage.h"

#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "game/stage/EpisodeLibrary.h"
#include "script/Program.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace corvane::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Written by ToJson and demanded by Read, which refuses a file when either differs. A change to
// the keys or their meaning needs a new version number, or older files would be taken for current
// ones.
constexpr const char* kFormat = "corvane-coverage";
constexpr int kVersion = 1;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

json ToList(const std::set<std::string>& values) {
    return json(std::vector<std::string>(values.begin(), values.end()));
}

std::set<std::string> FromList(const json& doc, const char* key, const std::string& file) {
    auto found = doc.find(key);
    if (found == doc.end() || !found->is_array())
        throw std::runtime_error(file + ": /" + key + ": expected a list of texts");
    std::set<std::string> values;
    for (const json& value : *found) {
        if (!value.is_string())
            throw std::runtime_error(file + ": /" + key + ": expected a list of texts");
        values.insert(value.get<std::string>());
    }
    return values;
}

// Rounds to one decimal: 1 of 3 gives "33.3%", and 2999 of 3000 gives "100.0%", so only the counts
// printed with it prove that nothing is missing. A whole of zero cannot be divided by and gives
// "-".
std::string Percent(size_t part, size_t whole) {
    if (whole == 0)
        return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%",
                  100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

// Makes text fit for HTML content and for a double-quoted attribute such as the href in the index.
// Going character by character keeps the ampersands it writes from being escaped again.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One node of a script as compiled: the lines it can show and the options it can offer.
struct NodeShape {
    std::string name;
    int line = 0;
    std::vector<std::string> lines;
    std::vector<std::string> options;
};

struct ScriptShape {
    std::string file;
    std::map<std::string, NodeShape> nodes;
};

// Counts for a node, a file or the whole content. Count fills one for a single node and Add sums
// them up; percentages are worked out from the sums, never averaged.
struct Tally {
    size_t lines = 0, linesReached = 0, options = 0, optionsTaken = 0, nodes = 0, nodesEntered = 0;
    void Add(const Tally& other) {
        lines += other.lines;
        linesReached += other.linesReached;
        options += other.options;
        optionsTaken += other.optionsTaken;
        nodes += other.nodes;
        nodesEntered += other.nodesEntered;
    }
    std::string Summary() const {
        return "lines " + std::to_string(linesReached) + "/" + std::to_string(lines) + " (" +
               Percent(linesReached, lines) + "), options taken " + std::to_string(optionsTaken) +
               "/" + std::to_string(options) + " (" + Percent(optionsTaken, options) +
               "), nodes entered " + std::to_string(nodesEntered) + "/" + std::to_string(nodes);
    }
    // Lines and options weigh the same and nodes are left out: 8 of 10 lines and 1 of 5 options
    // give 9 of 15, "60.0%".
    std::string Overall() const { return Percent(linesReached + optionsTaken, lines + options); }
};

// The compiled shape of every episode's scripts, from the content's episode library.
std::map<std::string, ScriptShape> LoadShapes(const fs::path& contentDir, std::string& contentId,
                                              std::map<std::string, script::LineInfo>& lineInfo) {
    // The engine gets a preferences file of its own, so that it is not pointed at the user's. The
    // process id in the name keeps two reports running at once apart.
    const fs::path prefsDir =
        fs::temp_directory_path() / ("corvane-coverage-" + std::to_string(::getpid()));
    fs::create_directories(prefsDir);
    // Declared before the engine and so destroyed after it: the directory goes when the engine no
    // longer needs it, and also when loading throws.
    struct RemoveAfter {
        fs::path dir;
        ~RemoveAfter() { fs::remove_all(dir); }
    } removeAfter{prefsDir};
    EngineOptions options;
    options.content = contentDir;
    options.prefs = prefsDir / "prefs.json";
    Engine engine(options);
    contentId = engine.Content().Id();
    engine.LoadMainScene();
    std::map<std::string, ScriptShape> scripts;
    auto* library = game::EpisodeLibrary::instance.Get();
    if (!library)
        throw std::runtime_error(contentDir.string() + ": the main scene has no episode library");
    for (const game::EpisodeData& episode : library->episodes) {
        const script::Program& program = episode.project.Compiled();
        for (const auto& [name, node] : program.nodes) {
            ScriptShape& script = scripts[node.file];
            script.file = node.file;
            NodeShape& shape = script.nodes[name];
            // An empty name means that operator[] has just made the entry. Without this test a
            // script shared by two episodes would have its lines and options counted twice.
            if (!shape.name.empty())
                continue; // the same file in two episodes
            shape.name = name;
            shape.line = node.lineNumber;
            for (const script::Instruction& instruction : node.instructions) {
                if (instruction.opcode == script::OpCode::RunLine)
                    shape.lines.push_back(instruction.TextOperand(0));
                else if (instruction.opcode == script::OpCode::AddOption)
                    shape.options.push_back(instruction.TextOperand(0));
                else
                    continue;
                // An id unknown to the program gets no entry, so readers of lineInfo must cope
                // with a missing one.
                if (const script::LineInfo* info = program.GetLine(instruction.TextOperand(0)))
                    lineInfo[instruction.TextOperand(0)] = *info;
            }
        }
    }
    engine.GetScene().Clear();
    return scripts;
}

// Walks the compiled node and not the recorded data, so ids of other nodes are ignored and a
// reached count cannot exceed its total. Each count() on a set is 0 or 1: a node with lines a, b
// and c and a record of a and c gives 2 of 3.
Tally Count(const NodeShape& node, const CoverageData& data) {
    Tally tally;
    tally.nodes = 1;
    tally.nodesEntered = data.nodes.count(node.name);
    tally.lines = node.lines.size();
    for (const std::string& id : node.lines)
        tally.linesReached += data.lines.count(id);
    tally.options = node.options.size();
    for (const std::string& id : node.options)
        tally.optionsTaken += data.optionsChosen.count(id);
    return tally;
}

// Slashes become underscores so that the pages lie flat beside index.html, as the links between
// them expect: "Resources/ep/a.yarn" gives "Resources_ep_a.yarn.html".
std::string PageName(const std::string& file) {
    std::string name = file;
    std::replace(name.begin(), name.end(), '/', '_');
    return name + ".html";
}

// WriteHtml writes the class names n, hit, part and miss as literals, so a rename has to be made
// in both places.
constexpr const char* kStyle =
    "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
    "td,th{padding:2px 10px;border-bottom:1px solid #ddd;text-align:left}"
    "pre{font-family:monospace;line-height:1.35}.n{color:#888;display:inline-block;width:4em}"
    ".hit{background:#dff5df}.miss{background:#f8d7d7}.part{background:#fbeec2}</style>";

void WriteHtml(const fs::path& dir, const fs::path& contentDir,
               const std::map<std::string, ScriptShape>& scripts,
               const std::map<std::string, script::LineInfo>& lineInfo, const CoverageData& data) {
    fs::create_directories(dir);
    std::ofstream index(dir / "index.html");
    index << "<!doctype html><meta charset=utf-8><title>Script coverage</title>" << kStyle
          << "<h1>Script coverage</h1><table><tr><th>script</th><th>lines</th><th>options "
             "taken</th><th>nodes entered</th><th>overall</th></tr>";
    Tally total;
    for (const auto& [file, script] : scripts) {
        Tally tally;
        // Each source line that carries a line or an option, with what the runs made of it.
        std::map<int, std::string> marks;
        for (const auto& [name, node] : script.nodes) {
            tally.Add(Count(node, data));
            for (const std::string& id : node.lines)
                if (auto info = lineInfo.find(id); info != lineInfo.end())
                    marks[info->second.lineNumber] = data.lines.count(id) ? "hit" : "miss";
            for (const std::string& id : node.options)
                if (auto info = lineInfo.find(id); info != lineInfo.end())
                    marks[info->second.lineNumber] = data.optionsChosen.count(id)    ? "hit"
                                                     : data.optionsOffered.count(id) ? "part"
                                                                                     : "miss";
        }
        total.Add(tally);
        index << "<tr><td><a href=\"" << Escape(PageName(file)) << "\">" << Escape(file)
              << "</a></td><td>" << tally.linesReached << "/" << tally.lines << " ("
              << Percent(tally.linesReached, tally.lines) << ")</td><td>" << tally.optionsTaken
              << "/" << tally.options << " (" << Percent(tally.optionsTaken, tally.options)
              << ")</td><td>" << tally.nodesEntered << "/" << tally.nodes << "</td><td>"
              << tally.Overall() << "</td></tr>";

        std::ofstream page(dir / PageName(file));
        page << "<!doctype html><meta charset=utf-8><title>" << Escape(file) << "</title>" << kStyle
             << "<p><a href=\"index.html\">all scripts</a></p><h1>" << Escape(file) << "</h1><p>"
             << Escape(tally.Summary())
             << "</p><p><span class=hit>reached or taken</span> <span class=part>offered, never "
                "taken</span> <span class=miss>never reached</span></p><pre>";
        std::istringstream source(ReadText(contentDir / file));
        int number = 0;
        for (std::string line; std::getline(source, line);) {
            ++number;
            auto mark = marks.find(number);
            page << "<span class=\"" << (mark == marks.end() ? "" : mark->second)
                 << "\"><span class=n>" << number << "</span>" << Escape(line) << "</span>\n";
        }
        page << "</pre>";
    }
    index << "<tr><th>all</th><td>" << total.linesReached << "/" << total.lines << "</td><td>"
          << total.optionsTaken << "/" << total.options << "</td><td>" << total.nodesEntered << "/"
          << total.nodes << "</td><th>" << total.Overall() << "</th></tr></table>";
}

} // namespace

// Hashes paths as well as texts, so a renamed or moved script changes the result even when no text
// does. Only regular files ending in .yarn count. The error code keeps a missing Resources folder
// from throwing: the loop ends at once and the hash covers no files.
std::string ScriptsFingerprint(const fs::path& contentDir) {
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(contentDir / "Resources", error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && it->path().extension() == ".yarn")
            files.push_back(it->path());
    // Directory iteration has no fixed order; without the sort, equal scripts could give different
    // fingerprints.
    std::sort(files.begin(), files.end());
    // FNV-1a over each file's path (relative to the root) and text.
    uint64_t hash = 1469598103934665603ull;
    auto feed = [&hash](const std::string& bytes) {
        // Unsigned, because a negative char would be sign-extended and change the upper bits of
        // the hash as well.
        for (unsigned char c : bytes) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        // Ends each piece with a byte that UTF-8 text does not contain, so that "ab" then "c" is
        // fed differently from "a" then "bc".
        hash ^= 0xff;
        hash *= 1099511628211ull;
    };
    for (const fs::path& file : files) {
        feed(fs::relative(file, contentDir).generic_string());
        feed(ReadText(file));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string CoverageData::ToJson() const {
    json doc = {{"format", kFormat},
                {"version", kVersion},
                {"content", content},
                {"scripts", fingerprint},
                {"nodes", ToList(nodes)},
                {"lines", ToList(lines)},
                {"optionsOffered", ToList(optionsOffered)},
                {"optionsChosen", ToList(optionsChosen)}};
    return doc.dump(1) + "\n";
}

CoverageData CoverageData::Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be read");
    // The false turns a parse error into a discarded value, so bad JSON gets the message below and
    // not the library's exception. The object test has to precede value(), which throws on
    // anything else.
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        throw std::runtime_error(file.string() + ": not a coverage file (not a JSON object)");
    if (doc.value("format", "") != kFormat || doc.value("version", 0) != kVersion)
        throw std::runtime_error(file.string() + ": not a coverage file of this version (format " +
                                 kFormat + " " + std::to_string(kVersion) + ")");
    CoverageData data;
    data.content = doc.value("content", "");
    data.fingerprint = doc.value("scripts", "");
    data.nodes = FromList(doc, "nodes", file.string());
    data.lines = FromList(doc, "lines", file.string());
    data.optionsOffered = FromList(doc, "optionsOffered", file.string());
    data.optionsChosen = FromList(doc, "optionsChosen", file.string());
    return data;
}

// A union of sets, so neither the order of the files nor a file named twice makes a difference.
// Content and fingerprint stay as they are; the caller must make sure that both sides come from
// the same scripts.
void CoverageData::Merge(const CoverageData& other) {
    nodes.insert(other.nodes.begin(), other.nodes.end());
    lines.insert(other.lines.begin(), other.lines.end());
    optionsOffered.insert(other.optionsOffered.begin(), other.optionsOffered.end());
    optionsChosen.insert(other.optionsChosen.begin(), other.optionsChosen.end());
}

CoverageRecorder::CoverageRecorder(fs::path file, std::string content, std::string fingerprint)
    : file_(std::move(file)) {
    data_.content = std::move(content);
    data_.fingerprint = std::move(fingerprint);
}

void CoverageRecorder::OptionsOffered(const std::vector<script::Option>& options) {
    for (const script::Option& option : options)
        data_.optionsOffered.insert(option.line.id);
}

// Writes a temporary file beside the target and renames it, so a failed write leaves an earlier
// coverage file whole. The error pointer may be null and is set only on failure.
bool CoverageRecorder::Write(std::string* error) const {
    const fs::path temporary = file_.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << data_.ToJson();
        // Flushing pushes the buffered bytes out, so a full disk shows here; so does a failed
        // open, as the stream is then already in a failed state.
        if (!out.flush()) {
            if (error)
                *error = "cannot write the coverage file " + file_.string();
            return false;
        }
    }
    // The block above has closed the stream, so the file is complete before it takes its final
    // name.
    std::error_code failure;
    fs::rename(temporary, file_, failure);
    if (failure && error)
        *error = "cannot write the coverage file " + file_.string() + ": " + failure.message();
    return !failure;
}

// Parses the arguments, merges the files, then loads the compiled scripts and reports. Returns 0
// after a report or --help, 1 for an unusable file or another failure, 2 for a usage error and 3
// for a content error. Low coverage does not change the result.
int RunCoverageCommand(const std::vector<std::string>& args) {
    fs::path content = CORVANE_DEFAULT_CONTENT;
    std::optional<fs::path> html;
    std::vector<fs::path> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::cout
                << "usage: corvane coverage FILE... [--html DIR] [--content DIR]\n"
                   "Merges coverage files written by corvane --coverage FILE and reports, per "
                   "script and node, the lines reached, the options taken and never taken, "
                   "and the nodes never entered.\n";
            return 0;
        }
        // An option given last has no value, so it fails this test and ends at the error for words
        // that begin with a dash.
        if (arg == "--html" && i + 1 < args.size()) {
            html = args[++i];
        } else if (arg == "--content" && i + 1 < args.size()) {
            content = args[++i];
        } else if (!arg.empty() && arg.front() == '-') {
            std::cerr << "corvane coverage: unknown option or missing value: " << arg << "\n";
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::cerr << "corvane coverage: name one or more coverage files (see --help)\n";
        return 2;
    }
    try {
        const std::string fingerprint = ScriptsFingerprint(content);
        CoverageData merged;
        for (const fs::path& file : files) {
            CoverageData data = CoverageData::Read(file);
            // Compared before merging, because node names and ids of changed scripts could still
            // match and spoil the counts.
            if (data.fingerprint != fingerprint) {
                std::cerr << "corvane coverage: " << file.string()
                          << " was recorded on other scripts than those in " << content.string()
                          << " (scripts " << data.fingerprint << ", here " << fingerprint
                          << "): record it again\n";
                return 1;
            }
            merged.Merge(data);
        }
        // Swallows log messages while the engine loads, keeping them out of the report. The old
        // sink has to return on both ways out, hence the catch that restores it and throws on.
        Log::Sink previous = Log::SetSink([](Log::Level, std::string_view) {});
        std::string contentId;
        std::map<std::string, script::LineInfo> lineInfo;
        std::map<std::string, ScriptShape> scripts;
        try {
            scripts = LoadShapes(content, contentId, lineInfo);
        } catch (...) {
            Log::SetSink(std::move(previous));
            throw;
        }
        Log::SetSink(std::move(previous));

        Tally total;
        for (const auto& [file, script] : scripts) {
            Tally fileTally;
            // Buffered because the file's summary is printed first but is known only after its
            // nodes are counted.
            std::ostringstream details;
            for (const auto& [name, node] : script.nodes) {
                Tally tally = Count(node, merged);
                // Added before the test below, so the lines and options of a node never entered
                // still count towards the totals.
                fileTally.Add(tally);
                if (!tally.nodesEntered) {
                    details << "  " << file << ":" << node.line << ": node " << name
                            << " never entered\n";
                    continue;
                }
                details << "  node " << name << ": lines " << tally.linesReached << "/"
                        << tally.lines << ", options taken " << tally.optionsTaken << "/"
                        << tally.options << "\n";
                for (const std::string& id : node.options)
                    if (!merged.optionsChosen.count(id)) {
                        auto info = lineInfo.find(id);
                        details << "    " << file << ":"
                                << (info == lineInfo.end() ? 0 : info->second.lineNumber)
                                << ": option never taken"
                                << (merged.optionsOffered.count(id) ? "" : " (never offered)");
                        if (info != lineInfo.end())
                            details << ": " << info->second.text;
                        details << "\n";
                    }
            }
            total.Add(fileTally);
            std::cout << file << ": " << fileTally.Summary() << "\n" << details.str();
        }
        std::cout << "overall " << total.Overall() << ": " << total.Summary() << "\n";
        if (html) {
            WriteHtml(*html, content, scripts, lineInfo, merged);
            std::cout << "HTML report: " << (*html / "index.html").string() << "\n";
        }
        return 0;
    } catch (const ContentError& e) {
        std::cerr << "corvane coverage: content error: " << e.what() << "\n";
        return 3;
    } catch (const std::exception& e) {
        std::cerr << "corvane coverage: " << e.what() << "\n";
        return 1;
    }
}

} // namespace corvane::app

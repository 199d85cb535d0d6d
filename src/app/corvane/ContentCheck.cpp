/*
 * Checks a content root without playing it, by loading its main scene and comparing what the
 * scripts name with what the content defines. The names held by the scene's libraries are copied
 * into a Catalog, while each script is read as plain text into a ScannedScript and also compiled.
 * Checker ties the two together and gathers its findings in one report, which it sorts and rids of
 * repeats at the end. Order matters: scanning fills the known nodes and each script's episodes,
 * which the name checks then read, and the scene stays loaded until the last check. CheckContent
 * runs one Checker with logging silenced, and RunCheckCommand prints the result and picks the exit
 * code.
 */
#include "app/corvane/ContentCheck.h"

#include "engine/core/Template.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/JsonFile.h"
#include "engine/services/Log.h"
#include "game/TextCase.h"
#include "game/audio/MusicHandler.h"
#include "game/audio/SFXHandler.h"
#include "game/audio/VideoHandler.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/effects/ScreenParticleLoader.h"
#include "game/gui/GUILoader.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CloseUpLoader.h"
#include "game/stage/CourtroomHandler.h"
#include "game/stage/CourtroomLoader.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/stage/ItemLibrary.h"
#include "game/stage/LocationLibrary.h"
#include "game/stage/SpellLibrary.h"
#include "script/Compiler.h"
#include "script/Dialogue.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace corvane::app {

namespace fs = std::filesystem;
using game::ToLowerText;

std::string CheckFinding::ToString() const {
    std::string where = file.empty() ? std::string("<content>") : file;
    if (line > 0)
        where += ":" + std::to_string(line) + ":" + std::to_string(column);
    else if (!pointer.empty())
        where += ": " + pointer;
    return where + ": " + (warning ? "warning: " : "error: ") + message;
}

int CheckReport::Errors() const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [](const CheckFinding& f) { return !f.warning; }));
}

// Worked out from the total, so errors and warnings add up to the number of findings.
int CheckReport::Warnings() const {
    return static_cast<int>(findings.size()) - Errors();
}

namespace {

// What a command's or a function's argument names, when it names something the content must have.
enum class Names {
    None,
    Character,
    EmotionOfCharacter, ///< an emotion of the character named by the argument before it
    AnyEmotion,         ///< an emotion of some character (the one on stage is not known here)
    Location,
    Sound,
    Particle,
    ClueOrSpell, ///< a clue of the script's episode, else a spell (profiles are not searched)
    Sprite,      ///< a picture's resource path
    Node,
    MusicTrack,
    Clip,         ///< a video clip of the clip list
    CourtView,    ///< Defense, Prosecution, Witness, Judge or Assistant
    JudgeEmotion, ///< an emotion of the judge's portrait
    CloseUp,      ///< a character with a dramatic close-up
    Courtroom,    ///< an index into the courtroom list
    TokenType,    ///< a battle map token: killer, victim or witness (any letter case)
};

// The list is by position: entry 0 describes the first argument after the command name. It may be
// shorter than the command's parameter list, and the arguments past its end are then not looked
// up. EmotionOfCharacter reads the argument before it, so in these lists it has to follow a
// Character. ArgumentTableProblems compares the keys and lengths with the bound commands.
const std::map<std::string, std::vector<Names>>& CommandArgumentNames() {
    using N = Names;
    static const std::map<std::string, std::vector<Names>> table = {
        {"ActBreak", {N::Node, N::Location}},
        {"BattleMap", {N::Sprite}},
        {"CharIntro", {N::Character}},
        {"CollapseChar", {N::Sound}},
        {"CollapseCourtChar", {N::CourtView, N::Sound}},
        {"CorneredWitness", {N::Character}},
        {"CutToCourtView", {N::CourtView, N::AnyEmotion}},
        {"DiscreteRemoveEvidence", {N::ClueOrSpell}},
        {"DiscreteUnlockProfile", {N::Character}},
        {"DramaticFlash", {N::CourtView, N::AnyEmotion}},
        {"GalleryMurmurAnimEnd", {N::Clip}},
        {"JudgeGavel", {N::JudgeEmotion}},
        {"LoadCG", {N::Sprite}},
        {"LoadChar", {N::Character, N::EmotionOfCharacter}},
        {"LoadCourtroomByIndex", {N::Courtroom}},
        {"LoadLocation", {N::Location}},
        {"LoadToken", {N::TokenType}},
        {"OverrideLocBack", {N::Location, N::Sprite}},
        {"OverrideOccupation", {N::Character}},
        {"PlayAnim", {N::Clip}},
        {"PlayMusic", {N::MusicTrack}},
        {"PlayParticle", {N::Particle}},
        {"PlaySFX", {N::Sound}},
        {"RemoveEvidence", {N::ClueOrSpell}},
        {"SetCourtEmotion", {N::CourtView, N::AnyEmotion}},
        {"SetCourtView", {N::CourtView, N::AnyEmotion}},
        {"SetEmotion", {N::AnyEmotion}},
        {"SetOccupant", {N::Character, N::EmotionOfCharacter}},
        {"SetProtag", {N::Character}},
        {"ShowPainting", {N::Sprite}},
        {"StartArgument", {N::Character}},
        {"StopParticle", {N::Particle}},
        {"StopSFX", {N::Sound}},
        {"Tutorial", {N::Sprite}},
        {"UnlockEvidence", {N::ClueOrSpell}},
        {"UpdateEvidence", {N::ClueOrSpell, N::ClueOrSpell}},
        {"UseAltCloseUp", {N::CloseUp}},
    };
    return table;
}

// Commands whose text arguments are the author's own words (messages, titles, descriptions, a
// music parameter's name), so that nothing needs to exist for them.
const std::set<std::string>& FreeTextCommands() {
    // This list has no effect on checking a script. ArgumentTableProblems reads it, so that a
    // command with a text parameter has to appear either here or in CommandArgumentNames.
    static const std::set<std::string> commands = {
        "Confirmation",     "Console",           "DeduceTypewriter", "Deduction", "InterpretPrompt",
        "LoadArgueProfile", "SetDeductionField", "SetOsmerParam",    "TitleCard", "Typewriter",
    };
    return commands;
}

// Describes the first argument alone, because that is the one ScanScript keeps, and then just when
// it is a quoted literal.
const std::map<std::string, Names>& FunctionArgumentNames() {
    static const std::map<std::string, Names> table = {
        {"evidenceMessage", Names::ClueOrSpell},
        {"evidenceUpdateMessage", Names::ClueOrSpell},
        {"hasEvidence", Names::ClueOrSpell},
        {"isPlayingSFX", Names::Sound},
    };
    return table;
}

// The GUI elements a command opens or looks up by name: the registry must have each, with a
// template that loads, or the command fails in play.
const std::map<std::string, std::vector<const char*>>& CommandElements() {
    using G = game::GUILoader;
    // The key is the command as written in a script. Each element listed is tried through
    // CheckElement, so a command with three entries can give up to three findings.
    static const std::map<std::string, std::vector<const char*>> table = {
        {"ActBreak", {G::CONFIRMATION, G::SAVE_LOAD}},
        {"BattleMap", {G::BATTLE_MAP}},
        {"CharIntro", {G::SCREEN_WIPE, G::CHAR_INTRO}},
        {"Confirmation", {G::CONFIRMATION}},
        {"CorneredWitness", {G::ARGUMENT_HP}},
        {"DeduceTypewriter", {G::DEDUCTION_TYPEWRITER}},
        {"Deduction", {G::DEDUCTION}},
        {"ElocutionPrompt", {G::ELOCUTION_PROMPT, G::TYPEWRITER}},
        {"EndArgument", {G::TYPEWRITER, G::ARGUE_PROFILE}},
        {"EndArgumentKeepMusic", {G::TYPEWRITER, G::ARGUE_PROFILE}},
        {"HidePainting", {G::PAINTING}},
        {"InterpretPrompt", {G::INTERPRET_PROMPT, G::TYPEWRITER, G::THOUGHT_VIEW}},
        {"LoadArgueProfile", {G::ARGUE_PROFILE}},
        {"LoadInsightGauge", {G::INSIGHT_GAUGE}},
        {"LoadNPC", {G::NPC_TOOLBAR}},
        {"LoadPresent", {G::ITEMS}},
        {"LoadPsychProfile", {G::PSYCH_PROFILE}},
        {"LoadTalk", {G::TALK_OPTIONS}},
        {"Move", {G::MOVE_LOCATION}},
        {"PresentPrompt", {G::PRESENT_PROMPT, G::TYPEWRITER, G::ITEMS}},
        {"ShowPainting", {G::PAINTING}},
        {"ShowPsychProfile", {G::PSYCH_PROFILE}},
        {"StartArgument", {G::ARGUMENT_HP}},
        {"SwitchToProject", {G::PRESENT_PROMPT}},
        {"TitleCard", {G::TITLE_CARD}},
        {"Tutorial", {G::TUTORIAL}},
        {"Typewriter", {G::TYPEWRITER}},
        {"UnloadArgueProfile", {G::ARGUE_PROFILE}},
        {"UnloadBattleMap", {G::BATTLE_MAP}},
        {"UnloadInsightGauge", {G::INSIGHT_GAUGE}},
        {"UnlockEvidence", {G::EVIDENCE_NOTIF}},
        {"UpdateEvidence", {G::EVIDENCE_NOTIF}},
    };
    return table;
}

// Words inside << >> that the script language itself owns, not the game.
bool IsLanguageKeyword(const std::string& word) {
    // These words are kept out of the scanned commands, since otherwise CheckScriptNames would
    // report each as a command that is not bound. The targets of "jump" and "detour" are taken
    // before this filter applies.
    static const std::set<std::string> keywords = {
        "if",   "elseif",  "else",   "endif",  "set",  "declare", "jump",    "stop",  "call",
        "once", "endonce", "detour", "return", "enum", "case",    "endenum", "local",
    };
    return keywords.count(word) != 0;
}

// The first word is the command name, so argument n, counted from 1, is `words[n]`. ScanScript
// stores no entry without words. The column counts bytes from 1 and points just after the "<<".
struct ScriptCommand {
    int line = 0, column = 0;
    std::vector<std::string> words;
};

struct ScriptCall {
    int line = 0, column = 0;
    std::string function;
    std::optional<std::string> literal; ///< the first argument, when it is a plain text literal
};

// `line` is that of the "title:" header and stays 0 for a node without one. The targets also
// include the node an act break names, but not a target holding "{", which is worked out while
// playing.
struct ScriptNode {
    std::string title;
    int line = 0;
    std::set<std::string> targets; ///< nodes it jumps or detours to
};

// One name an option of a present gives: the notes list (after "LoadPresent") and the present
// prompt take the option whose names hold the name of the entry presented.
struct PresentName {
    int line = 0, column = 0;
    std::string name;
};

// The options that follow a "LoadPresent" or a "PresentPrompt", each with its names.
struct PresentBlock {
    // Kept because it decides how many options at the end of the block name no evidence; see
    // CheckPresents.
    std::string command;
    std::vector<std::vector<PresentName>> options;
};

// The names of the option written on `line` from byte `start` (just after its "->"): the text
// before any condition or hashtag, without a speaker's name, split at "|" and trimmed. Names
// worked out while playing are left out.
std::vector<PresentName> OptionNames(const std::string& line, size_t start, int lineNumber) {
    // Taking the smaller of the two results works when one is missing, because npos is the largest
    // size_t. When both are missing the option runs to the end of the line.
    size_t end = std::min(line.find("<<", start), line.find(" #", start));
    if (end == std::string::npos)
        end = line.size();
    // A ": " marks a speaker only when it comes before the end, the first "|" and the first quote.
    // "Judge: Knife|Rope" loses "Judge: ", whereas in "Knife|Note: old" the colon stays part of
    // the second name.
    if (size_t colon = line.find(": ", start);
        colon < end && line.find('|', start) > colon && line.find('"', start) > colon)
        start = colon + 2;
    std::vector<PresentName> names;
    // Takes one part between bars each turn. For "-> Knife | Rope" with start 2, the bar is at 9,
    // giving "Knife" at column 4. The next part starts at 10 and ends at the line's end, 15,
    // giving "Rope" at column 12. `from` then becomes 16 and the loop stops. A part that is empty
    // or blank gives no name.
    for (size_t from = start; from <= end;) {
        size_t bar = std::min(line.find('|', from), end);
        size_t first = line.find_first_not_of(" \t", from);
        if (first != std::string::npos && first < bar) {
            // `bar` is greater than `first` here, so `bar - 1` cannot wrap below zero.
            size_t last = line.find_last_not_of(" \t", bar - 1);
            std::string name = line.substr(first, last + 1 - first);
            if (name.find('{') == std::string::npos)
                names.push_back({lineNumber, static_cast<int>(first) + 1, std::move(name)});
        }
        from = bar + 1;
    }
    return names;
}

// A script file read as text: its nodes, the commands and the function calls in their bodies.
// Reading the text directly (rather than the compiled program) keeps every place exact and works
// even on a file that does not compile.
struct ScannedScript {
    // The name shown in findings, as made by Checker::Display, rather than a path to open.
    std::string file;
    std::vector<ScriptNode> nodes;
    std::vector<ScriptCommand> commands;
    std::vector<ScriptCall> calls;
    std::vector<std::pair<int, int>> thoughts; ///< line and column of each "[mind" markup
    std::vector<PresentBlock> presents;
};

// Goes through the text line by line in two states, header and body. "---" opens a body and turns
// the header read so far into a node; "===" closes it. Presents, thoughts, calls and commands are
// gathered in bodies alone. Nothing here reports a fault: doubtful text is either passed over or
// recorded for CheckScriptNames to judge.
ScannedScript ScanScript(const std::string& file, const std::string& text) {
    ScannedScript scanned;
    scanned.file = file;
    std::istringstream in(text);
    bool inBody = false;
    ScriptNode header;
    int lineNumber = 0;
    // A present's options are the first options after its command, at one indentation, up to
    // the first line that is not indented deeper than they are and is not one of them.
    std::optional<PresentBlock> present;
    size_t presentIndent = std::string::npos;
    auto endPresent = [&] {
        // A present command without options leaves nothing to check, so it is dropped. The reset
        // below is needed even after the move, because a moved-from optional still counts as
        // holding a value.
        if (present && !present->options.empty())
            scanned.presents.push_back(std::move(*present));
        present.reset();
        presentIndent = std::string::npos;
    };
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // getline splits at the line feed alone, so a file with CRLF endings leaves a carriage
        // return. It would end up in titles, which would then match no jump target.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string trimmed = line;
        // On a blank line the search gives npos, and erasing that many characters empties the
        // string. Later tests rely on `trimmed` being empty for blank lines.
        trimmed.erase(0, trimmed.find_first_not_of(" \t"));
        if (!inBody) {
            if (trimmed.rfind("---", 0) == 0) {
                inBody = true;
                // The node is added where its body starts, so a header without "---" makes no
                // node. Clearing the header keeps a following node without a title from taking
                // over this one's title and line.
                scanned.nodes.push_back(header);
                header = {};
            } else if (trimmed.rfind("title:", 0) == 0) {
                header.title = trimmed.substr(6);
                header.title.erase(0, header.title.find_first_not_of(" \t"));
                // For an empty or blank title the search gives npos, and npos + 1 wraps to 0, so
                // the erase clears the string.
                header.title.erase(header.title.find_last_not_of(" \t") + 1);
                header.line = lineNumber;
            }
            continue;
        }
        // Ending the present here keeps its options from running on into the next node.
        if (trimmed.rfind("===", 0) == 0) {
            inBody = false;
            endPresent();
            continue;
        }
        // A line that is wholly a comment is passed over before any other step, so names in it
        // give no findings, and it does not end a present either. A comment after other text on a
        // line is still scanned.
        if (trimmed.rfind("//", 0) == 0)
            continue;
        // There is at least one node here, since `inBody` is set just where a node is added. The
        // list does not grow while a body line is handled, so the reference holds to the end of
        // the iteration.
        ScriptNode& node = scanned.nodes.back();
        if (present && !trimmed.empty()) {
            // `trimmed` lost only leading blanks, so the difference in length is the indentation
            // in bytes. A tab counts as one.
            const size_t indent = line.size() - trimmed.size();
            const bool option = trimmed.rfind("->", 0) == 0;
            // The first option after the command fixes the indentation. With options at 4, another
            // "->" at 4 adds an option, a line at 8 belongs to the option above it and changes
            // nothing, and plain text at 4 ends the block. Before the first option `presentIndent`
            // is npos, so lines between the command and its options do not end the block.
            if (option && (presentIndent == std::string::npos || indent == presentIndent)) {
                presentIndent = indent;
                present->options.push_back(OptionNames(line, indent + 2, lineNumber));
            } else if (presentIndent != std::string::npos && indent <= presentIndent) {
                endPresent();
            }
        }
        for (size_t at = line.find("[mind"); at != std::string::npos;
             at = line.find("[mind", at + 5))
            scanned.thoughts.emplace_back(lineNumber, static_cast<int>(at) + 1);
        // Function calls anywhere in the line: conditions, inline expressions, set and call.
        for (size_t i = 0; i < line.size();) {
            // The cast matters: passing a negative char to the character tests of <cctype> is
            // undefined, and bytes of UTF-8 text can be negative.
            auto isStart = [](char c) {
                return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
            };
            auto isPart = [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            };
            // A name starts where no name character comes before it. Requiring no "$" either
            // leaves out variables: in "$count (", the "c" fails because of the "$", and each
            // later letter because it follows a name character.
            if (!isStart(line[i]) || (i > 0 && (isPart(line[i - 1]) || line[i - 1] == '$'))) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < line.size() && isPart(line[end]))
                ++end;
            // Blanks are allowed between a name and its bracket, so prose such as "word (aside)"
            // is recorded as a call too. CheckScriptNames passes over names that are not bound
            // functions.
            size_t paren = line.find_first_not_of(" \t", end);
            if (paren == std::string::npos || line[paren] != '(') {
                i = end;
                continue;
            }
            ScriptCall call;
            call.line = lineNumber;
            call.column = static_cast<int>(i) + 1;
            call.function = line.substr(i, end - i);
            size_t quote = line.find_first_not_of(" \t", paren + 1);
            if (quote != std::string::npos && line[quote] == '"') {
                // Looks for the closing quote, stepping over a backslash together with the
                // character after it, so an escaped quote does not end the text. If the quote is
                // never closed, `close` ends at or past the line's end and substr cuts the length
                // down.
                size_t close = quote + 1;
                while (close < line.size() && line[close] != '"')
                    close += line[close] == '\\' ? 2 : 1;
                // Uses the same splitter as command arguments, so a quoted text is read by one set
                // of rules in both places. No words at all becomes an empty literal, which Missing
                // accepts.
                std::vector<std::string> words =
                    script::SplitCommandWords(line.substr(quote, close + 1 - quote));
                call.literal = words.empty() ? std::string() : words.front();
            }
            scanned.calls.push_back(std::move(call));
            // Goes on right after the name instead of after the closing bracket, so a call inside
            // another call's arguments is found as well.
            i = end;
        }
        // Every pass looks for the next "<<" two bytes past `open`. Once a command is handled,
        // `open` is moved to its ">>", so the search resumes behind it. For "<<if $x>> <<jump A>>"
        // the first pass gives a keyword and the second the target "A". An opening without a ">>"
        // on the same line ends the search for that line.
        for (size_t open = line.find("<<"); open != std::string::npos;
             open = line.find("<<", open + 2)) {
            size_t close = line.find(">>", open + 2);
            if (close == std::string::npos)
                break;
            std::string inner = line.substr(open + 2, close - open - 2);
            std::vector<std::string> words = script::SplitCommandWords(inner);
            if (words.empty())
                continue;
            const std::string& first = words.front();
            // An act break names the node the next part of the episode starts at.
            if ((first == "jump" || first == "detour" || first == "ActBreak") && words.size() > 1 &&
                words[1].find('{') == std::string::npos)
                node.targets.insert(words[1]);
            if (first == "LoadPresent" || first == "PresentPrompt") {
                // A second present command closes the first one's block. The new block is set up
                // after the option test above, so the line holding the command is not counted
                // among its own options.
                endPresent();
                present = PresentBlock{first, {}};
            }
            // Comes after the uses of `words` above because it hands the vector over. The column
            // adds 2 for the "<<" and 1 because columns count from 1.
            if (!IsLanguageKeyword(first))
                scanned.commands.push_back(
                    {lineNumber, static_cast<int>(open) + 3, std::move(words)});
            open = close;
        }
    }
    // The text may stop without a "===", and a block still open would be lost without this.
    endPresent();
    return scanned;
}

// Finds where the value a JSON pointer names starts in JSON text that is known to parse, so that
// a finding about an authored value names its own line rather than the first equal text.
class PointerFinder {
public:
    // The text is held as a view and must outlive the finder; the target is copied.
    PointerFinder(std::string_view text, std::string target) : text_(text), target_(target) {}

    /// The byte offset of the value at the pointer, or npos.
    size_t Find() {
        // Starting state is set here, so one finder can search more than once. The walk begins
        // with an empty pointer, which in JSON Pointer names the whole document.
        at_ = 0;
        found_ = std::string::npos;
        const std::string root;
        Value(&root, 0);
        return found_;
    }

private:
    std::string_view text_;
    std::string target_;
    size_t at_ = 0;
    size_t found_ = std::string::npos;

    void Space() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }
    std::string String() { // at the opening quote; the key as written (escapes kept)
        size_t start = ++at_;
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string. That step may go past the end of the text, which is why the length below is
        // clamped. Afterwards `at_` is behind the closing quote.
        while (at_ < text_.size() && text_[at_] != '"')
            at_ += text_[at_] == '\\' ? 2 : 1;
        std::string key(text_.substr(start, std::min(at_, text_.size()) - start));
        ++at_;
        return key;
    }
    // Escapes a key as JSON Pointer asks, "~" as "~0" and "/" as "~1", so "a/b" becomes "a~1b".
    // Working character by character keeps the "~" it writes from being escaped again.
    static std::string Segment(const std::string& key) {
        std::string escaped;
        for (char c : key)
            escaped += c == '~'   ? std::string("~0")
                       : c == '/' ? std::string("~1")
                                  : std::string(1, c);
        return escaped;
    }
    // Whether `path` can still lead to the target (it is the target or one of its prefixes).
    bool OnTheWay(const std::string& path) const {
        // The character after the prefix must be a "/". Without that test "/episodes/1" would
        // count as leading to "/episodes/12/startNode".
        return target_.compare(0, path.size(), path) == 0 &&
               (target_.size() == path.size() || target_[path.size()] == '/');
    }
    // Skips the value at `at_`; `path` is its pointer while it may lead to the target, nullptr
    // once it cannot.
    void Value(const std::string* path, int depth) {
        Space();
        if (at_ >= text_.size() || found_ != std::string::npos || depth > MAX_JSON_DEPTH)
            return;
        // Compared after the blanks are skipped, so the offset is that of the value's first
        // character. For target "/episodes/1/startNode" the walk goes into "/episodes", skips over
        // "/episodes/0", enters "/episodes/1" and stops at the value of "startNode".
        if (path && *path == target_) {
            found_ = at_;
            return;
        }
        // Off the way, children are given nullptr. They still have to be read to move `at_` past
        // them, but no pointer text is built for them.
        const bool inside = path && OnTheWay(*path);
        char c = text_[at_];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            // `index` is used for arrays alone. The loop also ends once a nested call has found
            // the target, so `at_` is not moved any further.
            for (int index = 0; found_ == std::string::npos; ++index) {
                Space();
                if (at_ >= text_.size() || text_[at_] == close) {
                    ++at_;
                    return;
                }
                std::string child;
                if (c == '{') {
                    std::string key = String();
                    if (inside)
                        child = *path + "/" + Segment(key);
                    Space();
                    ++at_; // the colon
                } else if (inside) {
                    child = *path + "/" + std::to_string(index);
                }
                Value(inside ? &child : nullptr, depth + 1);
                Space();
                if (at_ < text_.size() && text_[at_] == ',')
                    ++at_;
            }
        } else if (c == '"') {
            String();
        } else {
            // A number, true, false or null has no closing mark, so it runs to the next comma,
            // bracket or blank. That character is left for the caller to read.
            while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' &&
                   text_[at_] != ']' && !std::isspace(static_cast<unsigned char>(text_[at_])))
                ++at_;
        }
    }
};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Everything the content defines that scripts may name, read from the libraries of the loaded
// scene.
struct Catalog {
    // Stays false when the scene could not be loaded. The checks that need the content's names are
    // then skipped, as otherwise each name would be reported missing.
    bool loaded = false;
    // A character of the library has an entry even when no emotions were found for it. Missing
    // takes an empty set as not known and reports nothing.
    std::map<std::string, std::set<std::string>> emotions; ///< lower-case character → emotions
    std::set<std::string> anyEmotion;                      ///< lower case
    std::set<std::string> locations;
    std::set<std::string> sounds;
    std::set<std::string> particles;
    std::vector<std::set<std::string>> clues; ///< the items of each episode, by episode index
    std::set<std::string> anyClue;            ///< the items of every episode
    std::set<std::string> spells;
    std::set<std::string> music;
    std::set<std::string> clips;
    std::set<std::string> closeUps;
    int courtrooms = -1; ///< -1 without a courtroom loader

    // The library's own name rules: the full name, or a first word that picks the full name.
    std::string CharacterKey(const std::string& name) const {
        // Tries the name as it stands first and its full form second. Both results are lower case,
        // as are the keys of `emotions`, so the key can be looked up there directly. An empty key
        // means that no character was found.
        auto* library = game::CharacterLibrary::instance.Get();
        if (!library)
            return "";
        if (const game::CharacterData* data = library->GetCharacter(name))
            return ToLowerText(data->name);
        std::string full = library->GetFullName(name);
        return full.empty() ? "" : ToLowerText(full);
    }
};

// Searches the whole document at whatever depth, because the lists may sit anywhere in the
// portrait's tree. Just entries of an "emotions" array with a text "emotion" count; other shapes
// are passed over without an error. The names are stored in lower case, the form in which Missing
// compares them.
void CollectEmotions(const nlohmann::json& node, std::set<std::string>& out) {
    if (node.is_object()) {
        if (auto list = node.find("emotions"); list != node.end() && list->is_array())
            for (const auto& entry : *list)
                if (entry.is_object() && entry.contains("emotion") && entry["emotion"].is_string())
                    out.insert(ToLowerText(entry["emotion"].get<std::string>()));
        for (const auto& [key, value] : node.items())
            CollectEmotions(value, out);
    } else if (node.is_array()) {
        for (const auto& value : node)
            CollectEmotions(value, out);
    }
}

// Copies the names, so the catalog holds no pointers into the scene. Each library is reached
// through its `instance`, which means the scene has to be loaded at this point. A library that is
// absent leaves its set empty.
Catalog ReadCatalog() {
    Catalog catalog;
    catalog.loaded = true;
    if (auto* library = game::CharacterLibrary::instance.Get())
        for (const game::CharacterData& character : library->characterList) {
            // The lookup creates the entry, so a character without a portrait still gets one with
            // an empty set.
            std::set<std::string>& emotions = catalog.emotions[ToLowerText(character.name)];
            if (auto portrait = library->GetCharTemplate(character.name); portrait && portrait->doc)
                CollectEmotions(*portrait->doc, emotions);
            catalog.anyEmotion.insert(emotions.begin(), emotions.end());
        }
    if (auto* library = game::LocationLibrary::instance.Get())
        for (const auto* list :
             {&library->debugLocations, &library->caseOneLocations, &library->caseTwoLocations,
              &library->caseThreeLocations, &library->caseFourLocations})
            for (const game::Location& location : *list)
                catalog.locations.insert(location.name);
    if (auto* sounds = game::SFXHandler::instance.Get())
        for (const auto& entry : sounds->sfxList)
            catalog.sounds.insert(entry.key);
    if (auto* particles = game::ScreenParticleLoader::instance.Get())
        for (const auto& particle : particles->particleList)
            catalog.particles.insert(particle.name);
    if (auto* items = game::ItemLibrary::instance.Get())
        for (const auto& list : items->items) {
            // Adds a set for each list, even an empty one, so that a position in `clues` stays the
            // episode index that IsClueOf is given.
            std::set<std::string>& clues = catalog.clues.emplace_back();
            for (const auto& item : list.itemList) {
                clues.insert(item.name);
                catalog.anyClue.insert(item.name);
            }
        }
    if (auto* spells = game::SpellLibrary::instance.Get())
        for (const auto& spell : spells->spellList)
            catalog.spells.insert(spell.name);
    if (auto* music = game::MusicHandler::instance.Get())
        for (const auto& track : music->musicList)
            catalog.music.insert(track.name);
    if (auto* video = game::VideoHandler::instance.Get())
        for (const auto& clip : video->videos)
            catalog.clips.insert(clip.videoName);
    if (auto* closeUps = game::CloseUpLoader::instance.Get())
        for (const auto& portrait : closeUps->portraits)
            catalog.closeUps.insert(portrait.name);
    if (auto* courtrooms = game::CourtroomLoader::instance.Get())
        catalog.courtrooms = static_cast<int>(courtrooms->courtroomList.size());
    return catalog;
}

// Good for one run: the findings and the caches build up in its members, and Run moves the report
// out at the end.
class Checker {
public:
    explicit Checker(const fs::path& directory) : directory_(directory) {}

    CheckReport Run() {
        // The engine is held in this function until the checks are done, since they go on asking
        // the libraries after the catalog has been read. A null engine means loading failed; the
        // scripts are then still scanned and compiled, without the checks against content names.
        std::unique_ptr<Engine> engine = LoadScene();
        if (engine)
            catalog_ = ReadCatalog();
        std::vector<const game::EpisodeData*> episodes;
        if (auto* library = game::EpisodeLibrary::instance.Get(); engine && library)
            for (const game::EpisodeData& episode : library->episodes)
                episodes.push_back(&episode);

        if (!episodes.empty()) {
            for (size_t i = 0; i < episodes.size(); ++i)
                CheckEpisode(static_cast<int>(i), *episodes[i], *engine);
        } else {
            // Without an episode library, each script under Resources/ is checked on its own.
            for (const fs::path& path : ScriptsUnder(directory_ / "Resources")) {
                // The reference holds while further scripts are scanned, because `scanned_` is a
                // map and its entries do not move.
                const ScannedScript& scanned = Scan(path);
                Compile({path});
                for (const ScriptNode& node : scanned.nodes)
                    knownNodes_.insert(node.title);
            }
        }
        // Runs after every script has been scanned, so a node named by an act break may be in a
        // later script or another episode. A script used by several episodes is visited once, with
        // all their indices. Without an episode library the lookup gives an empty set, which
        // Missing takes to mean any episode.
        for (auto& [path, scanned] : scanned_)
            CheckScriptNames(scanned, episodesOf_[path]);
        // Has to follow the loop above, which is what records the commands and functions in use.
        ReportUnused();
        if (engine) {
            engine->GetScene().Clear();
            engine.reset();
        }
        // The flag is static and outlives this run. LoadScene cleared it, so it is set here for
        // scenes loaded later in the same process.
        game::EpisodeLibrary::compileScripts = true;
        // Orders the findings by file and place, whatever order the checks found them in. It also
        // brings equal findings together, which the removal below needs, as std::unique compares
        // neighbours alone.
        std::sort(report_.findings.begin(), report_.findings.end(),
                  [](const CheckFinding& a, const CheckFinding& b) {
                      return std::tie(a.file, a.line, a.column, a.pointer, a.message) <
                             std::tie(b.file, b.line, b.column, b.pointer, b.message);
                  });
        // Repeats do occur: a script shared by two episodes is compiled with each, and its
        // diagnostics are added both times. Comparing the printed form drops just those lines a
        // reader could not tell apart.
        report_.findings.erase(std::unique(report_.findings.begin(), report_.findings.end(),
                                           [](const CheckFinding& a, const CheckFinding& b) {
                                               return a.ToString() == b.ToString();
                                           }),
                               report_.findings.end());
        // The explicit move avoids a copy, because returning a member does not move it by itself.
        return std::move(report_);
    }

private:
    fs::path directory_;
    // Empty until LoadScene opens the root, and still empty if that fails. Display then falls back
    // to the plain path.
    std::optional<ContentRoot> root_;
    Catalog catalog_;
    CheckReport report_;
    // Besides being a cache, this owns the nodes that CheckEpisode points to. Entries must not be
    // removed during a run.
    std::map<fs::path, ScannedScript> scanned_;
    // An entry without text means that reading was tried and failed, which keeps the same failure
    // from being reported again.
    std::map<fs::path, std::optional<std::string>> texts_;
    std::set<std::string> knownNodes_; ///< every node of every script checked
    std::set<std::string> usedCommands_, usedFunctions_;
    std::map<fs::path, std::set<int>> episodesOf_; ///< the episodes each script belongs to
    // Covers the whole run, not one script.
    std::set<std::string> elementsReported_;       ///< GUI elements already found missing
    fs::path prefsDir_;

    void Add(std::string file, int line, int column, std::string message, bool warning = false) {
        report_.findings.push_back(
            {std::move(file), line, column, "", warning, std::move(message)});
    }

    void AddAt(const std::string& file, std::string pointer, std::string message) {
        report_.findings.push_back({file, 0, 0, std::move(pointer), false, std::move(message)});
    }

    std::string Display(const fs::path& path) const {
        return root_ ? root_->DisplayName(path) : path.string();
    }

    std::unique_ptr<Engine> LoadScene() {
        // Must come before the scene is loaded; Run sets the flag back to true when the checks are
        // over. The scripts are compiled by Compile instead, where each diagnostic becomes a
        // finding.
        game::EpisodeLibrary::compileScripts = false;
        // The check must leave the player's preferences alone.
        prefsDir_ = fs::temp_directory_path() / ("corvane-check-" + std::to_string(::getpid()));
        // The process id in the name keeps two checks running at once from sharing the directory.
        // It is removed both on success and after the failures caught below.
        fs::create_directories(prefsDir_);
        try {
            // Inside the try, so that a root which cannot be opened becomes a finding. It is set
            // before the engine is made, so file names can still be shown relative to it when the
            // engine or the scene fails.
            root_.emplace(directory_);
            EngineOptions options;
            options.content = directory_;
            options.prefs = prefsDir_ / "prefs.json";
            auto engine = std::make_unique<Engine>(options);
            engine->LoadMainScene();
            fs::remove_all(prefsDir_);
            return engine;
        } catch (const ContentError& e) {
            report_.findings.push_back(FromContentError(e));
        } catch (const std::exception& e) {
            Add(directory_.string(), 0, 0, e.what());
        }
        fs::remove_all(prefsDir_);
        return nullptr;
    }

    static CheckFinding FromContentError(const ContentError& e) {
        CheckFinding finding;
        finding.file = e.file;
        finding.message = e.detail;
        int line = 0, column = 0;
        char colon = 0;
        std::istringstream place(e.place);
        if (!e.place.empty() && e.place.front() != '/' && (place >> line >> colon >> column)) {
            finding.line = line;
            finding.column = column;
        } else {
            finding.pointer = e.place;
        }
        return finding;
    }

    static std::vector<fs::path> ScriptsUnder(const fs::path& dir) {
        std::vector<fs::path> found;
        // With the error code a missing or unreadable directory ends the walk instead of throwing,
        // and the scripts found up to then are returned. Sorting makes the order independent of
        // the file system.
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(dir, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file() && it->path().extension() == ".yarn")
                found.push_back(it->path());
        std::sort(found.begin(), found.end());
        return found;
    }

    // The text of a script, or nothing when it cannot be read (reported once, with the reason).
    const std::string* ScriptText(const fs::path& path) {
        auto found = texts_.find(path);
        if (found == texts_.end()) {
            std::optional<std::string> text;
            try {
                text = ReadTextFile(path);
            } catch (const ContentError& e) {
                Add(Display(path), 0, 0, e.detail);
            }
            // Stores failures as well as texts. The pointer returned leads into this map and stays
            // valid while other scripts are added.
            found = texts_.emplace(path, std::move(text)).first;
        }
        return found->second ? &*found->second : nullptr;
    }

    const ScannedScript& Scan(const fs::path& path) {
        auto found = scanned_.find(path);
        if (found == scanned_.end()) {
            const std::string* text = ScriptText(path);
            // A script that cannot be read is scanned as empty text, so it has no nodes or
            // commands, and ScriptText has already reported why.
            found = scanned_.emplace(path, ScanScript(Display(path), text ? *text : "")).first;
        }
        return found->second;
    }

    // Compiles files as one project and reports each error and warning once.
    void Compile(const std::vector<fs::path>& files) {
        // The files go in together, so a jump from one script of an episode to another can be
        // resolved. Unreadable ones are left out. `functions` has to live until compiling is done,
        // because the options hold a pointer to it.
        std::vector<script::SourceFile> sources;
        for (const fs::path& path : files)
            if (const std::string* text = ScriptText(path))
                sources.push_back({Display(path), *text});
        script::Library functions;
        game::ScriptBindings::AddFunctions(functions);
        script::CompileOptions options;
        options.library = &functions;
        options.requireKnownFunctions = true;
        const script::CompileResult compiled = script::Compile(sources, options);
        for (const script::Diagnostic& diagnostic : compiled.errors)
            Add(diagnostic.file, diagnostic.line, diagnostic.column, diagnostic.message);
        // What the compiler warns of (a variable never declared, an empty node) is the
        // author's to see here too, not only in the script tool.
        for (const script::Diagnostic& diagnostic : compiled.warnings)
            Add(diagnostic.file, diagnostic.line, diagnostic.column, diagnostic.message, true);
    }

    fs::path ScriptPath(const std::string& resourcePath) const {
        std::string path = resourcePath;
        // "Intro" becomes "Intro.yarn", while "Intro.yarn" stays as it is. The length test keeps
        // `size() - 5` from wrapping for short names and also treats a bare ".yarn" as a name
        // without an extension.
        if (path.size() <= 5 || path.compare(path.size() - 5, 5, ".yarn") != 0)
            path += ".yarn";
        return root_->ResourcesDir() / path;
    }

    // Scans and compiles the episode's scripts, checks what its starting state names, and finally
    // warns of nodes that cannot be reached. `index` is the episode's place in the library, and it
    // also picks the clue and location lists. Needs a loaded scene with an episode library.
    void CheckEpisode(int index, const game::EpisodeData& episode, Engine& engine) {
        auto* library = game::EpisodeLibrary::instance.Get();
        fs::path libraryFile =
            engine.Content().Resolve(ResourceKind::Template, library->library.path);
        const std::string file = engine.Content().DisplayName(libraryFile);
        const std::string pointer = "/episodes/" + std::to_string(index);

        std::vector<fs::path> files;
        std::set<std::string> nodes;
        std::map<std::string, const ScriptNode*> byTitle;
        for (const std::string& script : episode.scripts) {
            files.push_back(ScriptPath(script));
            // Remembered for CheckScriptNames, which later holds the script's clues and locations
            // against each of these episodes.
            episodesOf_[files.back()].insert(index);
            const ScannedScript& scanned = Scan(files.back());
            for (const ScriptNode& node : scanned.nodes) {
                nodes.insert(node.title);
                // If two nodes share a title, emplace keeps the first, and the reachability walk
                // below follows that one's targets.
                byTitle.emplace(node.title, &node);
                knownNodes_.insert(node.title);
            }
        }
        Compile(files);

        std::string libraryText;
        try {
            libraryText = ReadTextFile(libraryFile);
        } catch (const ContentError&) {
            // The library was read when the scene loaded; without its text only pointers remain.
        }
        // Turns a pointer into a line and column of the library file. For episode 2, "/startNode"
        // is searched as "/episodes/2/startNode". When the text could not be read or holds no such
        // value, the finding keeps the pointer as its place.
        auto at = [&](const std::string& where, std::string message) {
            const size_t offset = PointerFinder(libraryText, pointer + where).Find();
            if (offset == std::string::npos) {
                AddAt(file, pointer + where, std::move(message));
                return;
            }
            int line = 0, column = 0;
            char colon = 0;
            std::istringstream(LineColumnAt(libraryText, offset)) >> line >> colon >> column;
            Add(file, line, column, std::move(message));
        };
        const std::string& start = episode.initState.currentNode;
        if (!nodes.count(start))
            at("/startNode", "episode " + std::to_string(index) + " starts at " + Quoted(start) +
                                 ", which none of its scripts has");
        auto* locations = game::LocationLibrary::instance.Get();
        auto hasLocation = [&](const std::string& name) {
            return locations && locations->GetLocation(name, index) != nullptr;
        };
        const game::GameState& state = episode.initState;
        // An empty location is accepted and gives no finding.
        if (!state.location.empty() && !hasLocation(state.location))
            at("/initState/location", "episode " + std::to_string(index) + " starts in " +
                                          Quoted(state.location) +
                                          ", which is not one of its locations");
        const std::string starts = "episode " + std::to_string(index) + " starts with the ";
        // Runs `problem` on each name and reports the reason it returns, if there is one. The
        // position is added to the pointer, so the second unlocked clue is looked up as
        // "/initState/unlockedClues/1" and the finding points at that entry rather than at the
        // list.
        auto each = [&](const std::vector<std::string>& names, const std::string& where,
                        auto&& problem) {
            for (size_t i = 0; i < names.size(); ++i)
                if (std::optional<std::string> why = problem(names[i]))
                    at(where + "/" + std::to_string(i), starts + *why);
        };
        each(state.unlockedClues, "/initState/unlockedClues",
             [&](const std::string& name) -> std::optional<std::string> {
                 if (IsClueOf(name, index))
                     return std::nullopt;
                 return "clue " + Quoted(name) + ", which is not one of its items";
             });
        each(state.unlockedSpells, "/initState/unlockedSpells",
             [&](const std::string& name) -> std::optional<std::string> {
                 if (catalog_.spells.count(name))
                     return std::nullopt;
                 return "spell " + Quoted(name) + ", which the spell library lacks";
             });
        auto* characters = game::CharacterLibrary::instance.Get();
        each(state.unlockedProfiles, "/initState/unlockedProfiles",
             [&](const std::string& name) -> std::optional<std::string> {
                 // Without a character library nothing can be compared, so the profiles pass.
                 if (!characters || characters->GetCharacter(name))
                     return std::nullopt;
                 return "profile " + Quoted(name) + ", which is no character of the library";
             });
        // The tester's list may be shorter than the list of episodes, hence the bounds test before
        // it is indexed.
        if (auto* tester = game::AutomatedTester::instance.Get();
            tester && index < static_cast<int>(tester->episodeTesters.size()))
            for (const std::string& name :
                 tester->episodeTesters[static_cast<size_t>(index)].locationOrder)
                if (!hasLocation(name))
                    ReportInContent("locationOrder", name,
                                    "the automated walk of episode " + std::to_string(index) +
                                        " moves to " + Quoted(name) +
                                        ", which is not one of its locations");

        // Nodes that no jump, detour or act break leads to from the start.
        std::set<std::string> reached;
        // Follows the targets from the start node with a list of titles still to visit. If A leads
        // to B, and B to A and C, then A, B and C are reached. The second visit to A ends at the
        // failed insert, so loops between nodes come to an end. A title that none of these scripts
        // has is marked but leads nowhere.
        std::vector<std::string> pending = {start};
        while (!pending.empty()) {
            std::string title = pending.back();
            pending.pop_back();
            if (!reached.insert(title).second)
                continue;
            auto found = byTitle.find(title);
            if (found == byTitle.end())
                continue;
            for (const std::string& target : found->second->targets)
                pending.push_back(target);
        }
        // Scan returns the stored result here, so no file is read twice. A node entered just
        // through a target written with "{" counts as not reached, because ScanScript leaves such
        // targets out.
        for (const fs::path& path : files)
            for (const ScriptNode& node : Scan(path).nodes)
                if (!reached.count(node.title))
                    Add(Display(path), node.line, 1,
                        "the node " + Quoted(node.title) + " is not reached from episode " +
                            std::to_string(index) + "'s start node " + Quoted(start),
                        true);
    }

    // A value authored in some template of the content: reported where its text first appears
    // after `key`.
    void ReportInContent(const std::string& key, const std::string& value, std::string message) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(root_->ResourcesDir(), error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_regular_file() || it->path().extension() != ".json")
                continue;
            std::string text;
            try {
                text = ReadTextFile(it->path());
            } catch (const ContentError&) {
                continue; // a file that cannot be read has nothing to point at
            }
            // Searches text, not parsed JSON: the first file that has the quoted key with the
            // quoted value somewhere after it is taken. The place is therefore the nearest match
            // by text and not a proven owner of the value.
            size_t keyAt = text.find(Quoted(key));
            if (keyAt == std::string::npos)
                continue;
            size_t valueAt = text.find(Quoted(value), keyAt);
            if (valueAt == std::string::npos)
                continue;
            // The line is one more than the number of line feeds before the value. With the last
            // line feed at 6 and the value at 10, the column is 10 - 7 + 1 = 4; on the first line
            // it is the offset plus 1.
            int line = 1 + static_cast<int>(std::count(
                               text.begin(), text.begin() + static_cast<long>(valueAt), '\n'));
            size_t lineStart = text.rfind('\n', valueAt);
            int column =
                static_cast<int>(valueAt - (lineStart == std::string::npos ? 0 : lineStart + 1)) +
                1;
            Add(root_->DisplayName(it->path()), line, column, std::move(message));
            return;
        }
        // No file matched, so the finding is kept without a place and is printed under
        // "<content>".
        Add("", 0, 0, std::move(message));
    }

    // Whether `name` is an item of episode `index`; any episode's when the index is -1.
    bool IsClueOf(const std::string& name, int index) const {
        // An index past the end of the clue lists gives false, so an episode without an item list
        // has no clues.
        if (index < 0)
            return catalog_.anyClue.count(name) != 0;
        return index < static_cast<int>(catalog_.clues.size()) &&
               catalog_.clues[static_cast<size_t>(index)].count(name) != 0;
    }

    // Whether `value` names something the content has; `previous` is the argument before it and
    // `episodes` the episodes whose scripts hold it (none when no episode library names it).
    std::optional<std::string> Missing(Names kind, const std::string& value,
                                       const std::string& previous,
                                       const std::set<int>& episodes = {}) const {
        // The return value is the reason for a finding, and nullopt means there is nothing to
        // report. An empty value or one with "{" in it passes, since the latter is known just
        // while playing.
        if (value.empty() || value.find('{') != std::string::npos)
            return std::nullopt;
        switch (kind) {
        case Names::None:
            return std::nullopt;
        case Names::Character:
            if (catalog_.CharacterKey(value).empty())
                return "no character is called " + Quoted(value);
            return std::nullopt;
        case Names::EmotionOfCharacter: {
            // An unknown character gives an empty key and thus no emotions, so nothing is said
            // here; the argument before it is reported by the Character case instead. A character
            // whose emotions are not known passes too.
            std::string key = catalog_.CharacterKey(previous);
            auto found = catalog_.emotions.find(key);
            if (found != catalog_.emotions.end() && !found->second.empty() &&
                !found->second.count(ToLowerText(value)))
                return previous + " has no emotion " + Quoted(value);
            return std::nullopt;
        }
        case Names::AnyEmotion:
            if (!catalog_.anyEmotion.empty() && !catalog_.anyEmotion.count(ToLowerText(value)))
                return "no character has an emotion " + Quoted(value);
            return std::nullopt;
        case Names::Location: {
            // Each episode has its own list of locations; the courtroom belongs to all.
            auto* locations = game::LocationLibrary::instance.Get();
            // With no episode to go by, a location from whichever list is enough, and the
            // courtroom is allowed by name because it may be in none of them.
            if (episodes.empty() || !locations) {
                if (!catalog_.locations.count(value) && value != game::LocationLibrary::COURTROOM)
                    return "no location is called " + Quoted(value);
                return std::nullopt;
            }
            // The location has to exist in every episode that uses the script. If it belongs to
            // episode 0 but the script also runs in episode 2, the finding names episode 2.
            for (int episode : episodes)
                if (!locations->GetLocation(value, episode))
                    return "no location of episode " + std::to_string(episode) + " is called " +
                           Quoted(value);
            return std::nullopt;
        }
        case Names::Sound:
            if (!catalog_.sounds.count(value))
                return "the sound library has no sound " + Quoted(value);
            return std::nullopt;
        case Names::Particle:
            if (!catalog_.particles.count(value))
                return "no particle effect is called " + Quoted(value);
            return std::nullopt;
        case Names::ClueOrSpell: {
            // Spells are tried first because they belong to no episode. After that the name has to
            // be a clue in each episode that uses the script.
            if (catalog_.spells.count(value))
                return std::nullopt;
            if (episodes.empty())
                return IsClueOf(value, -1)
                           ? std::nullopt
                           : std::optional<std::string>("no clue of any episode and no spell is "
                                                        "called " +
                                                        Quoted(value));
            for (int episode : episodes)
                if (!IsClueOf(value, episode))
                    return "no clue of episode " + std::to_string(episode) +
                           " and no spell is called " + Quoted(value);
            return std::nullopt;
        }
        case Names::Sprite:
            try {
                // Exists can refuse a path by throwing. Catching it here makes the refusal the
                // reason of a finding, and the check goes on with the next argument.
                if (!root_->Exists(ResourceKind::Sprite, value))
                    return "no picture " + Quoted(value) + " (.png or .svg) under Resources/";
            } catch (const ContentError& e) {
                return "the picture path " + Quoted(value) + " is refused: " + e.detail;
            }
            return std::nullopt;
        case Names::Node:
            // Known nodes are those of all scanned scripts, so a node of another episode is
            // accepted.
            if (!knownNodes_.count(value))
                return "no node is called " + Quoted(value);
            return std::nullopt;
        case Names::MusicTrack:
            if (!catalog_.music.count(value))
                return "the music list has no track " + Quoted(value);
            return std::nullopt;
        case Names::Clip:
            if (!catalog_.clips.count(value))
                return "the clip list has no clip " + Quoted(value);
            return std::nullopt;
        case Names::CourtView:
            if (!game::CourtroomHandler::ParseView(value))
                return Quoted(value) +
                       " is not a courtroom view (Defense, Prosecution, Witness, Judge, Assistant)";
            return std::nullopt;
        case Names::JudgeEmotion:
            // Treated as an emotion that follows the name "Judge", so the same leniency applies
            // when that character or its emotions are not known.
            return Missing(Names::EmotionOfCharacter, value, "Judge");
        case Names::CloseUp:
            if (!catalog_.closeUps.count(value))
                return "no dramatic close-up is authored for " + Quoted(value);
            return std::nullopt;
        case Names::TokenType: {
            const std::string type = game::ToLowerText(value);
            if (type != "killer" && type != "victim" && type != "witness")
                return Quoted(value) + " is not a token type (killer, victim, witness)";
            return std::nullopt;
        }
        case Names::Courtroom: {
            int index = 0;
            // With 3 courtrooms the indices 0 to 2 pass and 3 is reported. The test is off when
            // the count is -1, and a word that is not an integer passes here, since Converts deals
            // with argument types.
            if (catalog_.courtrooms >= 0 && script::detail::ConvertWord(value, index) &&
                (index < 0 || index >= catalog_.courtrooms))
                return "the courtroom list has no index " + value + " (it has " +
                       std::to_string(catalog_.courtrooms) + ")";
            return std::nullopt;
        }
        }
        return std::nullopt;
    }

    // Why the GUI element `name` cannot be opened from this content, or nothing when it can.
    std::optional<std::string> ElementProblem(const std::string& name) const {
        auto* loader = game::GUILoader::instance.Get();
        if (!loader)
            return std::string("the scene has no GUI loader");
        auto record = std::find_if(loader->guiElements.begin(), loader->guiElements.end(),
                                   [&](const game::LoadableGUI& r) { return r.name == name; });
        if (record == loader->guiElements.end())
            return "the GUI registry has no element " + Quoted(name);
        try {
            // Called just to see whether it throws; a template that fails to load does so here
            // instead of in play.
            loader->PrepareGUIElement(name);
        } catch (const ContentError& e) {
            return std::string("its template cannot be loaded: ") + e.what();
        }
        return std::nullopt;
    }

    // Each element that cannot be opened is reported once, where the script first needs it.
    void CheckElement(const std::string& file, int line, int column, const std::string& element,
                      const std::string& user) {
        // Only elements that failed are remembered. One that can be opened is tried again the next
        // time a script needs it.
        if (!catalog_.loaded || elementsReported_.count(element))
            return;
        if (auto why = ElementProblem(element)) {
            elementsReported_.insert(element);
            Add(file, line, column,
                user + " needs the GUI element " + Quoted(element) + ": " + *why);
        }
    }

    // The options of a present that name evidence: all but the notes list's default and back
    // options after "LoadPresent", all but the default option after "PresentPrompt". Each name
    // must be a clue of the episode, a spell or a profile, or no entry can ever take the option.
    void CheckPresents(const ScannedScript& scanned, const std::set<int>& episodes) {
        auto* characters = game::CharacterLibrary::instance.Get();
        for (const PresentBlock& block : scanned.presents) {
            // "LoadPresent" ends with two options that name no evidence, a present prompt with
            // one. Of five options after "LoadPresent", the first three are checked.
            const size_t trailing = block.command == "LoadPresent" ? 2 : 1;
            // Written as a sum because the sizes are unsigned. For one option and a `trailing` of
            // 2, `size - trailing` would wrap to a huge number, while 0 + 2 < 1 is simply false.
            for (size_t i = 0; i + trailing < block.options.size(); ++i)
                for (const PresentName& part : block.options[i]) {
                    // Profiles are accepted here because the ClueOrSpell check below does not
                    // search them.
                    if (characters && characters->GetCharacter(part.name))
                        continue;
                    if (auto why = Missing(Names::ClueOrSpell, part.name, "", episodes))
                        Add(scanned.file, part.line, part.column,
                            "option " + std::to_string(i + 1) + " of " + Quoted(block.command) +
                                " can never be taken: " + *why + ", nor any character");
                }
        }
    }

    // Checks one script's commands and calls in stages: bound, number of arguments, type of each,
    // and last what each names. The last stage needs the catalog; the others also work when the
    // scene could not be loaded.
    void CheckScriptNames(const ScannedScript& scanned, const std::set<int>& episodes) {
        if (catalog_.loaded)
            CheckPresents(scanned, episodes);
        for (const auto& [line, column] : scanned.thoughts)
            CheckElement(scanned.file, line, column, game::GUILoader::THOUGHT_VIEW,
                         "a thought (\"[mind]\" markup)");
        for (const ScriptCommand& command : scanned.commands) {
            const std::string& name = command.words.front();
            usedCommands_.insert(name);
            const game::CommandSignature* signature = game::ScriptBindings::SignatureOf(name);
            if (!signature) {
                Add(scanned.file, command.line, command.column,
                    "the command " + Quoted(name) + " is not bound");
                continue;
            }
            if (auto elements = CommandElements().find(name); elements != CommandElements().end())
                for (const char* element : elements->second)
                    CheckElement(scanned.file, command.line, command.column, element,
                                 "the command " + Quoted(name));
            const size_t given = command.words.size() - 1;
            const size_t most = signature->parameters.size();
            // With 3 parameters and 1 default the command takes 2 to 3 arguments. Taking the
            // smaller of the two values keeps the unsigned subtraction from wrapping if there are
            // more defaults than parameters.
            const size_t least = most - std::min(most, signature->defaults);
            if (given < least || given > most) {
                std::string range = least == most
                                        ? std::to_string(most)
                                        : std::to_string(least) + " to " + std::to_string(most);
                Add(scanned.file, command.line, command.column,
                    "the command " + Quoted(name) + " takes " + range + " argument(s), not " +
                        std::to_string(given));
                // The loop below indexes the parameters by argument, so a command with too many
                // arguments must not get there.
                continue;
            }
            for (size_t i = 0; i < given; ++i) {
                const std::string& word = command.words[i + 1];
                if (word.find('{') != std::string::npos)
                    continue; // worked out while playing
                if (!Converts(signature->parameters[i], word)) {
                    Add(scanned.file, command.line, command.column,
                        "argument " + std::to_string(i + 1) + " of " + Quoted(name) + " (" +
                            Quoted(word) + ") is not a " + signature->parameters[i]);
                    continue;
                }
            }
            if (!catalog_.loaded)
                continue;
            auto names = CommandArgumentNames().find(name);
            if (names == CommandArgumentNames().end())
                continue;
            // `words[i]` is the argument before the one checked, because the command name sits at
            // 0. For "<<LoadChar Judge Angry>>", "Judge" is checked first, without a predecessor,
            // and then "Angry" with "Judge" as the character whose emotions count. Arguments past
            // the end of the table's list are not looked up.
            for (size_t i = 0; i < given && i < names->second.size(); ++i)
                if (auto why = Missing(names->second[i], command.words[i + 1],
                                       i > 0 ? command.words[i] : std::string(), episodes))
                    Add(scanned.file, command.line, command.column,
                        "argument " + std::to_string(i + 1) + " of " + Quoted(name) + ": " + *why);
        }
        const std::vector<std::string> functions = game::ScriptBindings::FunctionNames();
        for (const ScriptCall& call : scanned.calls) {
            if (std::find(functions.begin(), functions.end(), call.function) == functions.end())
                continue;
            usedFunctions_.insert(call.function);
            auto names = FunctionArgumentNames().find(call.function);
            // A first argument that is not a quoted literal, such as a variable, has no value to
            // look up here.
            if (!catalog_.loaded || names == FunctionArgumentNames().end() || !call.literal)
                continue;
            if (auto why = Missing(names->second, *call.literal, "", episodes))
                Add(scanned.file, call.line, call.column,
                    "argument 1 of " + Quoted(call.function) + ": " + *why);
        }
    }

    // Tries the script layer's own conversion and throws the value away. Kinds other than these
    // three, "text" among them, accept any word.
    static bool Converts(const std::string& kind, const std::string& word) {
        if (kind == "integer") {
            int value = 0;
            return script::detail::ConvertWord(word, value);
        }
        if (kind == "number") {
            float value = 0;
            return script::detail::ConvertWord(word, value);
        }
        if (kind == "bool") {
            bool value = false;
            return script::detail::ConvertWord(word, value);
        }
        return true;
    }

    void ReportUnused() {
        // With no scripts scanned, each command and function would be reported as unused.
        if (scanned_.empty())
            return;
        for (const std::string& name : game::ScriptBindings::CommandNames())
            if (!usedCommands_.count(name))
                Add("", 0, 0, "no script uses the command " + Quoted(name), true);
        for (const std::string& name : game::ScriptBindings::FunctionNames())
            if (!usedFunctions_.count(name))
                Add("", 0, 0, "no script uses the function " + Quoted(name), true);
    }
};

} // namespace

// Compares this file's own tables with the bound commands and needs no content. It catches entries
// for commands that are not bound, lists longer than the parameters, and commands with a text
// parameter that no table explains. An empty result means the tables and the bindings agree.
std::vector<std::string> ArgumentTableProblems() {
    std::vector<std::string> problems;
    for (const auto& [name, names] : CommandArgumentNames()) {
        const game::CommandSignature* signature = game::ScriptBindings::SignatureOf(name);
        if (!signature) {
            problems.push_back("the argument table names " + Quoted(name) +
                               ", which is not a bound command");
            continue;
        }
        if (names.size() > signature->parameters.size())
            problems.push_back("the argument table gives " + Quoted(name) + " " +
                               std::to_string(names.size()) + " names for " +
                               std::to_string(signature->parameters.size()) + " parameter(s)");
    }
    for (const auto& [name, elements] : CommandElements())
        if (!game::ScriptBindings::SignatureOf(name))
            problems.push_back("the element table names " + Quoted(name) +
                               ", which is not a bound command");
    for (const std::string& name : game::ScriptBindings::CommandNames()) {
        const game::CommandSignature* signature = game::ScriptBindings::SignatureOf(name);
        const bool takesText =
            signature && std::find(signature->parameters.begin(), signature->parameters.end(),
                                   "text") != signature->parameters.end();
        // This is the test a newly bound command with a text parameter meets: it needs an entry in
        // CommandArgumentNames, or in FreeTextCommands when its text may be anything.
        if (takesText && !CommandArgumentNames().count(name) && !FreeTextCommands().count(name))
            problems.push_back("the command " + Quoted(name) +
                               " takes text, but the checker does not know what it names");
    }
    return problems;
}

CheckReport CheckContent(const fs::path& directory) {
    // The libraries log what they could not find; the findings say it better, with places.
    Log::Sink previous = Log::SetSink([](Log::Level, std::string_view) {});
    // The Checker is a temporary and is gone after this line, before the caller's log sink is put
    // back.
    CheckReport report = Checker(directory).Run();
    Log::SetSink(std::move(previous));
    Log::ResetOnce();
    return report;
}

// Returns 0 when nothing was found, 1 when there is at least one finding and 2 when the command
// line is wrong. Help returns 0 at once, without looking at later arguments.
int RunCheckCommand(const std::vector<std::string>& args) {
    fs::path directory = CORVANE_DEFAULT_CONTENT;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << "usage: corvane check [CONTENT_DIR]\n"
                         "Checks a content root without playing it (default: the bundled demo).\n"
                         "Prints file:line:column: error|warning: reason; exits 1 when anything "
                         "is found.\n";
            return 0;
        }
        if (!arg.empty() && arg.front() == '-') {
            std::cerr << "corvane check: unknown option " << arg << " (see corvane check --help)\n";
            return 2;
        }
        // If several directories are given, the last one is used.
        directory = arg;
    }
    if (!fs::is_directory(directory)) {
        std::cerr << "corvane check: " << directory.string() << " is not a directory\n";
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    CheckReport report = CheckContent(directory);
    // Findings go to standard output and the summary below to standard error, so the list can be
    // piped on without the summary in it.
    for (const CheckFinding& finding : report.findings)
        std::cout << finding.ToString() << "\n";
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    std::cerr << "corvane check: " << report.Errors() << " error(s), " << report.Warnings()
              << " warning(s) in " << directory.string() << " (" << static_cast<int>(ms)
              << " ms)\n";
    // Warnings count here too, so a run with no errors but one warning returns 1.
    return report.findings.empty() ? 0 : 1;
}

} // namespace corvane::app

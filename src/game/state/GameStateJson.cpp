// The save text of GameState. One declaration of fields per record drives writing and reading,
// so the keys and their order cannot differ between the two. nlohmann-json checks the syntax of
// a text and escapes the strings written; the numbers are spelled here, because the text keeps a
// number variable in the shortest digits that read back to the same 32-bit float, which the
// library (spelling doubles) does not give.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/text/Utf8.h"
#include "game/state/GameState.h"

namespace corvane::game {

namespace {

// ---------------------------------------------------------------------------------------------
// The fields of each record, in the order of the save text's keys.

template <class R, class Record>
concept RecordOf = std::is_same_v<std::remove_const_t<R>, Record>;

template <class R, class F>
requires RecordOf<R, GameState>
void EachField(R& r, F&& f) {
    f("currentNode", r.currentNode);
    f("currentProgram", r.currentProgram);
    f("episodeNum", r.episodeNum);
    f("detectMagicUnlocked", r.detectMagicUnlocked);
    f("protagonist", r.protagonist);
    f("location", r.location);
    f("saveDate", r.saveDate);
    f("courtroom", r.courtroom);
    f("courtState", r.courtState);
    f("testimony", r.testimony);
    f("deduction", r.deduction);
    f("deductionFields", r.deductionFields);
    f("testimonyIndex", r.testimonyIndex);
    f("currentMusic", r.currentMusic);
    f("pushes", r.pushes);
    f("loadedChar", r.loadedChar);
    f("charEmotion", r.charEmotion);
    f("blackScreen", r.blackScreen);
    f("flashback", r.flashback);
    f("anger", r.anger);
    f("loadedCG", r.loadedCG);
    f("psychLocation", r.psychLocation);
    f("typewriter", r.typewriter);
    f("typewriterHovered", r.typewriterHovered);
    f("psychValue", r.psychValue);
    f("psychMax", r.psychMax);
    f("insight", r.insight);
    f("insightMax", r.insightMax);
    f("autoOptionIndex", r.autoOptionIndex);
    f("autoTestimonyIndex", r.autoTestimonyIndex);
    f("autoTalkIndex", r.autoTalkIndex);
    f("autoNPCIndex", r.autoNPCIndex);
    f("autoLocIndex", r.autoLocIndex);
    f("autoOptionInit", r.autoOptionInit);
    f("autoPresentInit", r.autoPresentInit);
    f("autoLocInit", r.autoLocInit);
    f("autoNPCActDone", r.autoNPCActDone);
    f("autoNPCTalkDone", r.autoNPCTalkDone);
    f("autoTestimony", r.autoTestimony);
    f("autoPressDone", r.autoPressDone);
    f("occupantOverrides", r.occupantOverrides);
    f("unlockedClues", r.unlockedClues);
    f("unlockedSpells", r.unlockedSpells);
    f("unlockedProfiles", r.unlockedProfiles);
    f("locationDialogues", r.locationDialogues);
    f("locationExaminations", r.locationExaminations);
    f("stringVars", r.stringVars);
    f("floatVars", r.floatVars);
    f("boolVars", r.boolVars);
    f("occupationOverrides", r.occupationOverrides);
    f("locationBackOverrides", r.locationBackOverrides);
    f("altCloseUps", r.altCloseUps);
}

template <class R, class F>
requires RecordOf<R, CourtroomState>
void EachField(R& r, F&& f) {
    f("defenseEmotion", r.defenseEmotion);
    f("prosecutionEmotion", r.prosecutionEmotion);
    f("view", r.view);
    f("wideShot", r.wideShot);
    f("wideShotEnding", r.wideShotEnding);
}

template <class R, class F>
requires RecordOf<R, StringToString> || RecordOf<R, StringToFloat> || RecordOf<R, StringToBool>
void EachField(R& r, F&& f) {
    f("key", r.key);
    f("value", r.value);
}

template <class R, class F>
requires RecordOf<R, LocationDialogues>
void EachField(R& r, F&& f) {
    f("name", r.name);
    f("convos", r.convos);
}

template <class R>
concept Record = requires(R& r) {
    EachField(r, [](std::string_view, auto&) {});
};

// JSON has no spelling for these, and a script may well divide by zero.
constexpr std::string_view NOT_A_NUMBER = "NaN";
constexpr std::string_view POSITIVE_INFINITY = "Infinity";
constexpr std::string_view NEGATIVE_INFINITY = "-Infinity";

// ---------------------------------------------------------------------------------------------
// Text that stays readable: a byte that is not part of well-formed UTF-8 becomes U+FFFD, in the
// save text and in the copy alike, so a copy equals what its save text reads back as.

void MakeTextValid(std::string& text) {
    if (!IsValidUtf8(text)) {
        text = ValidUtf8(text);
    }
}
void MakeTextValid(int&) {}
void MakeTextValid(bool&) {}
void MakeTextValid(float&) {}
void MakeTextValid(CourtroomView&) {}
template <Record R> void MakeTextValid(R& record);

template <class T> void MakeTextValid(std::vector<T>& entries) {
    for (T& entry : entries) {
        MakeTextValid(entry);
    }
}
template <Record R> void MakeTextValid(R& record) {
    EachField(record, [](std::string_view, auto& member) { MakeTextValid(member); });
}

// ---------------------------------------------------------------------------------------------
// Writing

void WriteValue(std::string& out, const std::string& text) {
    nlohmann::json string = IsValidUtf8(text) ? text : ValidUtf8(text);
    out += string.dump();
}

void WriteValue(std::string& out, int number) {
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void WriteValue(std::string& out, CourtroomView view) {
    WriteValue(out, static_cast<int>(view));
}

void WriteValue(std::string& out, bool flag) {
    out += flag ? "true" : "false";
}

// The shortest digits that read back to the same float; a whole number keeps a ".0" so the text
// shows that the value is a number variable, not a count.
void WriteValue(std::string& out, float number) {
    if (std::isnan(number)) {
        out.append("\"").append(NOT_A_NUMBER).append("\"");
        return;
    }
    if (std::isinf(number)) {
        out.append("\"").append(number > 0 ? POSITIVE_INFINITY : NEGATIVE_INFINITY).append("\"");
        return;
    }
    char digits[32];
    char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
    if (std::none_of(digits, end, [](char c) { return c == '.' || c == 'e'; })) {
        out += ".0";
    }
}

template <Record R> void WriteValue(std::string& out, const R& record);

template <class T> void WriteValue(std::string& out, const std::vector<T>& entries) {
    out += '[';
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        WriteValue(out, entries[i]);
    }
    out += ']';
}

template <Record R> void WriteValue(std::string& out, const R& record) {
    char before = '{';
    EachField(record, [&](std::string_view name, const auto& member) {
        // Keys are plain identifiers: nothing in them needs escaping.
        out.append(1, before).append("\"").append(name).append("\":");
        before = ',';
        WriteValue(out, member);
    });
    out += '}';
}

// ---------------------------------------------------------------------------------------------
// Reading, in two steps: the library checks the syntax and hands over the values in order, kept
// as a flat list of tokens with the spelling of each fractional number; then the fields are read
// from that list, each by its declaration, with the path of a bad value at hand for the reason.

struct Token {
    enum class Kind : std::uint8_t {
        Null,
        Boolean,
        Integer,
        Unsigned,
        Float,
        String,
        Key,
        BeginObject,
        EndObject,
        BeginArray,
        EndArray,
    };
    Kind kind = Kind::Null;
    bool flag = false;
    std::int64_t integer = 0;
    std::uint64_t whole = 0;
    // A string's or key's text, or a fractional number's spelling, in the list's text buffer.
    std::size_t offset = 0, length = 0;
};

struct TokenList {
    std::vector<Token> tokens;
    std::string texts;

    std::string_view Text(const Token& token) const {
        return std::string_view(texts).substr(token.offset, token.length);
    }
};

// The SAX handler that fills the token list, and turns a syntax error into a reason that names
// line and column.
class Tokenizer : public nlohmann::json_sax<nlohmann::json> {
public:
    Tokenizer(std::string_view source, TokenList& into) : text(source), list(into) {}

    bool null() override { return Add(Token::Kind::Null); }
    bool boolean(bool value) override {
        Add(Token::Kind::Boolean);
        list.tokens.back().flag = value;
        return true;
    }
    bool number_integer(number_integer_t value) override {
        Add(Token::Kind::Integer);
        list.tokens.back().integer = value;
        return true;
    }
    bool number_unsigned(number_unsigned_t value) override {
        Add(Token::Kind::Unsigned);
        list.tokens.back().whole = value;
        return true;
    }
    bool number_float(number_float_t, const string_t& spelling) override {
        return AddText(Token::Kind::Float, spelling);
    }
    bool string(string_t& value) override { return AddText(Token::Kind::String, value); }
    bool binary(binary_t&) override { return Add(Token::Kind::Null); } // JSON text has none
    bool key(string_t& value) override { return AddText(Token::Kind::Key, value); }
    bool start_object(std::size_t) override {
        ++depth;
        return Add(Token::Kind::BeginObject);
    }
    bool end_object() override {
        --depth;
        return Add(Token::Kind::EndObject);
    }
    bool start_array(std::size_t) override {
        ++depth;
        return Add(Token::Kind::BeginArray);
    }
    bool end_array() override {
        --depth;
        return Add(Token::Kind::EndArray);
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& failure) override {
        Describe(position, failure.what());
        return false;
    }

    const std::string& Error() const { return error; }

private:
    bool Add(Token::Kind kind) {
        list.tokens.push_back({.kind = kind});
        return true;
    }
    bool AddText(Token::Kind kind, std::string_view value) {
        list.tokens.push_back({.kind = kind, .offset = list.texts.size(), .length = value.size()});
        list.texts += value;
        return true;
    }

    // The library's message reads "... syntax error while parsing CONTEXT - DETAIL; last read:
    // ...". A token of the wrong kind (DETAIL "unexpected ...") is described by where it stands;
    // a malformed token keeps the library's own words ("invalid literal").
    void Describe(std::size_t position, std::string_view message) {
        constexpr std::string_view SYNTAX = "syntax error while parsing ";
        std::string_view detail = message;
        std::string_view context;
        if (std::size_t at = message.find(SYNTAX); at != std::string_view::npos) {
            detail = message.substr(at + SYNTAX.size());
            std::size_t dash = detail.find(" - ");
            context = detail.substr(0, dash);
            detail = dash == std::string_view::npos ? std::string_view() : detail.substr(dash + 3);
        }
        detail = detail.substr(0, detail.find("; last read"));
        // The library counts the byte it stopped at; the reason points at the token it could not
        // take, which for a malformed literal or number starts some bytes before.
        std::size_t at = std::min(position == 0 ? 0 : position - 1, text.size());
        std::string what;
        bool malformed = false;
        if (detail.starts_with("unexpected end of input")) {
            what = depth > 0 ? "the text ends inside an object or array"
                             : "the text ends where a value was expected";
        } else if (detail.starts_with("unexpected ")) {
            if (detail.ends_with("expected end of input")) {
                what = "the text goes on after the value";
            } else if (context == "array") {
                what = "',' or ']' was expected";
            } else if (context == "object") {
                what = "',' or '}' was expected";
            } else if (context == "object key") {
                what = "a key in double quotes was expected";
            } else if (context == "object separator") {
                what = "':' was expected after the key";
            } else {
                what = "a value was expected";
            }
        } else {
            what = detail;
            malformed = true;
        }
        at = TokenStart(at, malformed && !detail.starts_with("invalid string"));
        std::size_t line = 1, lineStart = 0;
        for (std::size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        error = "not valid JSON at line " + std::to_string(line) + ", column " +
                std::to_string(at - lineStart + 1) + ": " + what;
    }

    // Where the token that holds byte `at` starts: a string back to its opening quote, a number
    // or literal back to its first letter. A malformed word may have stopped at the byte after it.
    std::size_t TokenStart(std::size_t at, bool malformedWord) const {
        if (at >= text.size()) {
            return at;
        }
        if (!malformedWord && text[at] == '"') {
            for (std::size_t i = at; i-- > 0;) {
                std::size_t backslashes = 0;
                while (backslashes < i && text[i - 1 - backslashes] == '\\') {
                    ++backslashes;
                }
                if (text[i] == '"' && backslashes % 2 == 0) {
                    return i;
                }
            }
            return at;
        }
        if (malformedWord || PartOfAWord(text[at])) {
            while (at > 0 && PartOfAWord(text[at - 1])) {
                --at;
            }
        }
        return at;
    }

    static bool PartOfAWord(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    }

    std::string_view text;
    TokenList& list;
    int depth = 0;
    std::string error;
};

const char* Describe(const Token& token, std::string_view spelling) {
    switch (token.kind) {
    case Token::Kind::Null:
        return "null";
    case Token::Kind::Boolean:
        return "a boolean";
    case Token::Kind::Integer:
    case Token::Kind::Unsigned:
        return "an integer";
    case Token::Kind::Float:
        // An integer too large for 64 bits comes as a fractional number with integer digits.
        return spelling.find_first_of(".eE") == std::string_view::npos
                   ? "an integer"
                   : "a number with a fraction or exponent";
    case Token::Kind::String:
        return "a string";
    case Token::Kind::BeginObject:
        return "an object";
    case Token::Kind::BeginArray:
        return "an array";
    case Token::Kind::Key:
    case Token::Kind::EndObject:
    case Token::Kind::EndArray:
        break;
    }
    return "not a value";
}

// Reads a record from the token list, field by field. Every record and array is read into a new
// one, so a field the text does not name keeps the value of a new record and a later duplicate
// key wins. A failure deep inside records the places it passes on the way out, so the path of the
// bad field costs nothing while reading succeeds.
class RecordReader {
public:
    explicit RecordReader(const TokenList& tokens) : list(tokens) {}

    bool AtObject() const { return Peek().kind == Token::Kind::BeginObject; }
    const char* FirstKind() const { return Describe(Peek(), list.Text(Peek())); }

    template <Record R> bool ReadObject(R& record) {
        ++at; // '{'
        while (Peek().kind == Token::Kind::Key) {
            std::string_view key = list.Text(list.tokens[at++]);
            bool known = false;
            bool read = true;
            EachField(record, [&](std::string_view name, auto& member) {
                if (known || name != key) {
                    return;
                }
                known = true;
                if (!ReadValue(member)) {
                    places.emplace_back(name);
                    read = false;
                }
            });
            if (!known) {
                SkipValue();
            } else if (!read) {
                return false;
            }
        }
        ++at; // '}'
        return true;
    }

    /// The reason of a failed read: which field held what.
    std::string Reason() const {
        std::string path;
        for (auto place = places.rbegin(); place != places.rend(); ++place) {
            if (!path.empty() && place->front() != '[') {
                path += '.';
            }
            path += *place;
        }
        return "the value of \"" + path + "\"" + failure;
    }

private:
    const Token& Peek() const { return list.tokens[at]; }

    // Steps over one value with everything inside it.
    void SkipValue() {
        std::size_t open = 0;
        do {
            switch (list.tokens[at++].kind) {
            case Token::Kind::BeginObject:
            case Token::Kind::BeginArray:
                ++open;
                break;
            case Token::Kind::EndObject:
            case Token::Kind::EndArray:
                --open;
                break;
            default:
                break;
            }
        } while (open > 0);
    }

    template <Record R> bool ReadValue(R& record) {
        if (!AtObject()) {
            return WrongType("an object");
        }
        R read{};
        if (!ReadObject(read)) {
            return false;
        }
        record = std::move(read);
        return true;
    }

    template <class T> bool ReadValue(std::vector<T>& entries) {
        if (Peek().kind != Token::Kind::BeginArray) {
            return WrongType("an array");
        }
        ++at; // '['
        std::vector<T> read;
        while (Peek().kind != Token::Kind::EndArray) {
            if (!ReadValue(read.emplace_back())) {
                places.push_back('[' + std::to_string(read.size() - 1) + ']');
                return false;
            }
        }
        ++at; // ']'
        entries = std::move(read);
        return true;
    }

    bool ReadValue(std::string& text) {
        if (Peek().kind != Token::Kind::String) {
            return WrongType("a string");
        }
        text = list.Text(list.tokens[at++]);
        return true;
    }

    bool ReadValue(bool& flag) {
        if (Peek().kind != Token::Kind::Boolean) {
            return WrongType("true or false");
        }
        flag = list.tokens[at++].flag;
        return true;
    }

    bool ReadValue(int& number) {
        const Token& token = Peek();
        constexpr std::int64_t lowest = std::numeric_limits<int>::min();
        constexpr std::int64_t highest = std::numeric_limits<int>::max();
        bool fits = false;
        switch (token.kind) {
        case Token::Kind::Integer:
            fits = token.integer >= lowest && token.integer <= highest;
            break;
        case Token::Kind::Unsigned:
            fits = token.whole <= static_cast<std::uint64_t>(highest);
            break;
        case Token::Kind::Float:
            // Integer digits beyond 64 bits do not fit either; a fraction is the wrong kind.
            if (std::string_view("an integer") != Describe(token, list.Text(token))) {
                return WrongType("an integer");
            }
            break;
        default:
            return WrongType("an integer");
        }
        if (!fits) {
            return ValueFailure(" does not fit a 32-bit integer");
        }
        number = static_cast<int>(token.kind == Token::Kind::Integer
                                      ? token.integer
                                      : static_cast<std::int64_t>(token.whole));
        ++at;
        return true;
    }

    bool ReadValue(CourtroomView& view) {
        int number = 0;
        if (!ReadValue(number)) {
            return false;
        }
        if (number < static_cast<int>(CourtroomView::Defense) ||
            number > static_cast<int>(CourtroomView::Assistant)) {
            return ValueFailure(" is " + std::to_string(number) +
                                ", but a courtroom view from 0 (Defense) to 4 (Assistant) is "
                                "expected");
        }
        view = static_cast<CourtroomView>(number);
        return true;
    }

    bool ReadValue(float& value) {
        const Token& token = Peek();
        switch (token.kind) {
        case Token::Kind::String: {
            std::string_view text = list.Text(token);
            if (text == NOT_A_NUMBER) {
                value = std::numeric_limits<float>::quiet_NaN();
            } else if (text == POSITIVE_INFINITY) {
                value = std::numeric_limits<float>::infinity();
            } else if (text == NEGATIVE_INFINITY) {
                value = -std::numeric_limits<float>::infinity();
            } else {
                return ValueFailure(" is the string \"" + std::string(text) +
                                    "\", but a number is expected");
            }
            break;
        }
        case Token::Kind::Integer:
            value = static_cast<float>(token.integer);
            break;
        case Token::Kind::Unsigned:
            value = static_cast<float>(token.whole);
            break;
        case Token::Kind::Float: {
            // Read from the number's own digits: going through a double first could round twice.
            std::string_view spelling = list.Text(token);
            const char* end = spelling.data() + spelling.size();
            auto result = std::from_chars(spelling.data(), end, value);
            if (result.ec != std::errc() || result.ptr != end) {
                return ValueFailure(" (" + std::string(spelling) + ") does not fit a 32-bit float");
            }
            break;
        }
        default:
            return WrongType("a number");
        }
        ++at;
        return true;
    }

    bool WrongType(const char* expected) {
        return ValueFailure(std::string(" is ") + FirstKind() + ", but " + expected +
                            " is expected");
    }

    bool ValueFailure(std::string what) {
        failure = std::move(what);
        return false;
    }

    const TokenList& list;
    std::size_t at = 0;
    std::string failure;
    std::vector<std::string> places;
};

// Numbers that their meaning alone bounds. What bounds the others depends on the game (the
// episode, the node's instructions and stack, the courtroom list) and is checked where a save is
// resumed; the automated walk's indices wrap where they are used.
std::string OutOfRange(const GameState& state) {
    // The statement shown is an index into the testimony's statements.
    if (state.testimonyIndex < 0) {
        return "the value of \"testimonyIndex\" is " + std::to_string(state.testimonyIndex) +
               ", but a statement index from 0 is expected";
    }
    return "";
}

} // namespace

void GameState::WriteJson(std::string& out) const {
    WriteValue(out, *this);
}

std::string GameState::ToJson() const {
    std::string out;
    WriteJson(out);
    return out;
}

std::optional<GameState> GameState::FromJson(std::string_view text, std::string* error) {
    GameState state;
    if (!FromJsonInto(text, state, error)) {
        return std::nullopt;
    }
    return state;
}

bool GameState::FromJsonInto(std::string_view text, GameState& state, std::string* error) {
    // Editors put a byte order mark in front of hand-edited files; it says nothing about the data.
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    TokenList list;
    Tokenizer tokenizer(text, list);
    if (!nlohmann::json::sax_parse(text, &tokenizer)) {
        if (error != nullptr) {
            *error = tokenizer.Error();
        }
        return false;
    }
    RecordReader reader(list);
    if (!reader.AtObject()) {
        if (error != nullptr) {
            *error = std::string("the save text is ") + reader.FirstKind() + ", not an object";
        }
        return false;
    }
    GameState read;
    if (!reader.ReadObject(read)) {
        if (error != nullptr) {
            *error = reader.Reason();
        }
        return false;
    }
    if (std::string why = OutOfRange(read); !why.empty()) {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return false;
    }
    state = std::move(read);
    return true;
}

std::optional<GameState> GameState::FromJsonValue(const nlohmann::json& value, std::string* error) {
    return FromJson(value.dump(), error);
}

GameState GameState::Copy() const {
    GameState copy = *this;
    MakeTextValid(copy);
    return copy;
}

void GameState::CopyInto(GameState& target) const {
    if (&target == this) {
        return;
    }
    // Assigning reuses the target's buffers, so refreshing the copy after each line hardly
    // allocates.
    target = *this;
    MakeTextValid(target);
}

} // namespace corvane::game

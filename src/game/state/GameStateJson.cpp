// The save text of GameState: a writer of our own, so the text is exactly the same on every
// platform and fast enough to copy the live record after every line, and a reader driven by
// JSON events, so a record is filled in one pass without building a document first.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include "game/state/CorvaneException.h"
#include "game/state/GameState.h"
#include "game/state/JsonEvents.h"

namespace corvane::game {

namespace {

template <class Record>
using Member =
    std::variant<std::string Record::*, int Record::*, bool Record::*, float Record::*,
                 CourtroomView Record::*, CourtroomState Record::*,
                 std::vector<std::string> Record::*, std::vector<StringToString> Record::*,
                 std::vector<StringToFloat> Record::*, std::vector<StringToBool> Record::*,
                 std::vector<LocationDialogues> Record::*>;

template <class Record> struct Field {
    std::string_view name;
    Member<Record> member;
};

template <class Record> struct Fields;

#define CORVANE_FIELD(Record, name)                                                                \
    Field<Record> {                                                                                \
#name, &Record::name                                                                       \
    }

template <> struct Fields<GameState> {
    static inline const std::array list{
        CORVANE_FIELD(GameState, currentNode),
        CORVANE_FIELD(GameState, currentProgram),
        CORVANE_FIELD(GameState, episodeNum),
        CORVANE_FIELD(GameState, detectMagicUnlocked),
        CORVANE_FIELD(GameState, protagonist),
        CORVANE_FIELD(GameState, location),
        CORVANE_FIELD(GameState, saveDate),
        CORVANE_FIELD(GameState, courtroom),
        CORVANE_FIELD(GameState, courtState),
        CORVANE_FIELD(GameState, testimony),
        CORVANE_FIELD(GameState, deduction),
        CORVANE_FIELD(GameState, deductionFields),
        CORVANE_FIELD(GameState, testimonyIndex),
        CORVANE_FIELD(GameState, currentMusic),
        CORVANE_FIELD(GameState, pushes),
        CORVANE_FIELD(GameState, loadedChar),
        CORVANE_FIELD(GameState, charEmotion),
        CORVANE_FIELD(GameState, blackScreen),
        CORVANE_FIELD(GameState, flashback),
        CORVANE_FIELD(GameState, anger),
        CORVANE_FIELD(GameState, loadedCG),
        CORVANE_FIELD(GameState, psychLocation),
        CORVANE_FIELD(GameState, typewriter),
        CORVANE_FIELD(GameState, typewriterHovered),
        CORVANE_FIELD(GameState, psychValue),
        CORVANE_FIELD(GameState, psychMax),
        CORVANE_FIELD(GameState, insight),
        CORVANE_FIELD(GameState, insightMax),
        CORVANE_FIELD(GameState, autoOptionIndex),
        CORVANE_FIELD(GameState, autoTestimonyIndex),
        CORVANE_FIELD(GameState, autoTalkIndex),
        CORVANE_FIELD(GameState, autoNPCIndex),
        CORVANE_FIELD(GameState, autoLocIndex),
        CORVANE_FIELD(GameState, autoOptionInit),
        CORVANE_FIELD(GameState, autoPresentInit),
        CORVANE_FIELD(GameState, autoLocInit),
        CORVANE_FIELD(GameState, autoNPCActDone),
        CORVANE_FIELD(GameState, autoNPCTalkDone),
        CORVANE_FIELD(GameState, autoTestimony),
        CORVANE_FIELD(GameState, autoPressDone),
        CORVANE_FIELD(GameState, occupantOverrides),
        CORVANE_FIELD(GameState, unlockedClues),
        CORVANE_FIELD(GameState, unlockedSpells),
        CORVANE_FIELD(GameState, unlockedProfiles),
        CORVANE_FIELD(GameState, locationDialogues),
        CORVANE_FIELD(GameState, locationExaminations),
        CORVANE_FIELD(GameState, stringVars),
        CORVANE_FIELD(GameState, floatVars),
        CORVANE_FIELD(GameState, boolVars),
        CORVANE_FIELD(GameState, occupationOverrides),
        CORVANE_FIELD(GameState, locationBackOverrides),
        CORVANE_FIELD(GameState, altCloseUps),
    };
};

template <> struct Fields<CourtroomState> {
    static inline const std::array list{
        CORVANE_FIELD(CourtroomState, defenseEmotion),
        CORVANE_FIELD(CourtroomState, prosecutionEmotion),
        CORVANE_FIELD(CourtroomState, view),
        CORVANE_FIELD(CourtroomState, wideShot),
        CORVANE_FIELD(CourtroomState, wideShotEnding),
    };
};

template <> struct Fields<StringToString> {
    static inline const std::array list{CORVANE_FIELD(StringToString, key),
                                        CORVANE_FIELD(StringToString, value)};
};

template <> struct Fields<StringToFloat> {
    static inline const std::array list{CORVANE_FIELD(StringToFloat, key),
                                        CORVANE_FIELD(StringToFloat, value)};
};

template <> struct Fields<StringToBool> {
    static inline const std::array list{CORVANE_FIELD(StringToBool, key),
                                        CORVANE_FIELD(StringToBool, value)};
};

template <> struct Fields<LocationDialogues> {
    static inline const std::array list{CORVANE_FIELD(LocationDialogues, name),
                                        CORVANE_FIELD(LocationDialogues, convos)};
};

#undef CORVANE_FIELD

// JSON has no spelling for these, and a script may well divide by zero.
constexpr std::string_view NOT_A_NUMBER = "NaN";
constexpr std::string_view POSITIVE_INFINITY = "Infinity";
constexpr std::string_view NEGATIVE_INFINITY = "-Infinity";

// ---------------------------------------------------------------------------------------------
// Writing

// A byte that is not part of well-formed UTF-8 is written as U+FFFD: the text must stay readable
// by a strict parser, or the copy made from it would fail.
void WriteString(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    const char* data = text.data();
    std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        std::size_t run = PlainStringPrefix(text.substr(i));
        out.append(data + i, run);
        i += run;
        if (i == size) {
            break;
        }
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c >= 0x80) {
            std::size_t length = Utf8SequenceLength(text.substr(i));
            if (length != 0) {
                out.append(data + i, length);
                i += length;
            } else {
                out += "\xEF\xBF\xBD";
                ++i;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
        ++i;
    }
    out += '"';
}

void WriteValue(std::string& out, const std::string& text) {
    WriteString(out, text);
}

void WriteValue(std::string& out, int number) {
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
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
        WriteString(out, NOT_A_NUMBER);
        return;
    }
    if (std::isinf(number)) {
        WriteString(out, number > 0 ? POSITIVE_INFINITY : NEGATIVE_INFINITY);
        return;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += digits;
    if (digits.find_first_of(".e") == std::string_view::npos) {
        out += ".0";
    }
}

template <class Record> void WriteObject(std::string& out, const Record& record);

void WriteValue(std::string& out, const CourtroomState& state) {
    WriteObject(out, state);
}
void WriteValue(std::string& out, const StringToString& pair) {
    WriteObject(out, pair);
}
void WriteValue(std::string& out, const StringToFloat& pair) {
    WriteObject(out, pair);
}
void WriteValue(std::string& out, const StringToBool& pair) {
    WriteObject(out, pair);
}
void WriteValue(std::string& out, const LocationDialogues& seen) {
    WriteObject(out, seen);
}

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

template <class Record> void WriteObject(std::string& out, const Record& record) {
    out += '{';
    bool first = true;
    for (const Field<Record>& field : Fields<Record>::list) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += '"';
        out += field.name;
        out += "\":";
        std::visit([&](auto member) { WriteValue(out, record.*member); }, field.member);
    }
    out += '}';
}

// ---------------------------------------------------------------------------------------------
// Reading

enum class JsonKind { Null, Boolean, Integer, Unsigned, Fraction, String, Object, Array };

const char* Describe(JsonKind kind) {
    switch (kind) {
    case JsonKind::Null:
        return "null";
    case JsonKind::Boolean:
        return "a boolean";
    case JsonKind::Integer:
    case JsonKind::Unsigned:
        return "an integer";
    case JsonKind::Fraction:
        return "a number with a fraction or exponent";
    case JsonKind::String:
        return "a string";
    case JsonKind::Object:
        return "an object";
    case JsonKind::Array:
        return "an array";
    }
    return "a value";
}

template <class T> const char* Expected() {
    if constexpr (std::is_same_v<T, std::string>) {
        return "a string";
    } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, CourtroomView>) {
        return "an integer";
    } else if constexpr (std::is_same_v<T, bool>) {
        return "true or false";
    } else if constexpr (std::is_same_v<T, float>) {
        return "a number";
    } else if constexpr (std::is_same_v<T, CourtroomState> || std::is_same_v<T, StringToString> ||
                         std::is_same_v<T, StringToFloat> || std::is_same_v<T, StringToBool> ||
                         std::is_same_v<T, LocationDialogues>) {
        return "an object";
    } else {
        return "an array";
    }
}

template <class T> constexpr bool IsArray = false;
template <class T> constexpr bool IsArray<std::vector<T>> = true;

// One scalar event of the parser.
struct Scalar {
    explicit Scalar(JsonKind of) : kind(of) {}

    JsonKind kind;
    bool flag = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    std::string_view text; // the string's value, or the number's own spelling
};

class SaveTextReader {
public:
    explicit SaveTextReader(GameState& record) : state(record) { levels.reserve(8); }

    std::string error;

    bool Null() { return Put(Scalar(JsonKind::Null)); }
    bool Boolean(bool value) {
        Scalar scalar(JsonKind::Boolean);
        scalar.flag = value;
        return Put(scalar);
    }
    bool Integer(std::int64_t value) {
        Scalar scalar(JsonKind::Integer);
        scalar.integer = value;
        return Put(scalar);
    }
    bool Unsigned(std::uint64_t value) {
        Scalar scalar(JsonKind::Unsigned);
        scalar.unsignedInteger = value;
        return Put(scalar);
    }
    bool Fraction(std::string_view spelling) {
        Scalar scalar(JsonKind::Fraction);
        scalar.text = spelling;
        return Put(scalar);
    }
    bool String(std::string_view value) {
        Scalar scalar(JsonKind::String);
        scalar.text = value;
        return Put(scalar);
    }

    bool StartObject() { return Open(JsonKind::Object); }
    bool StartArray() { return Open(JsonKind::Array); }
    bool EndObject() { return Close(); }
    bool EndArray() { return Close(); }

    bool Key(std::string_view name) {
        if (skipDepth > 0) {
            return true;
        }
        Level& level = levels.back();
        std::visit([&](auto* target) { level.field = FieldIndex(*target, name, level.field); },
                   level.target);
        return true;
    }

private:
    using Target = std::variant<GameState*, CourtroomState*, StringToString*, StringToFloat*,
                                StringToBool*, LocationDialogues*, std::vector<std::string>*,
                                std::vector<StringToString>*, std::vector<StringToFloat>*,
                                std::vector<StringToBool>*, std::vector<LocationDialogues>*>;

    static constexpr int UNKNOWN = -1;

    // An object or array being filled. For an object, `field` is the field its last key named
    // (UNKNOWN for a key it does not have); for an array, `count` is the number of entries read.
    struct Level {
        Target target;
        int field = UNKNOWN;
        std::size_t count = 0;
    };

    template <class Record> static int FieldIndex(Record&, std::string_view name, int previous) {
        const auto& list = Fields<Record>::list;
        // Keys usually come in field order, so the one after the previous is tried first.
        std::size_t next = static_cast<std::size_t>(previous + 1);
        if (next < list.size() && list[next].name == name) {
            return static_cast<int>(next);
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].name == name) {
                return static_cast<int>(i);
            }
        }
        return UNKNOWN;
    }
    template <class T> static int FieldIndex(std::vector<T>&, std::string_view, int) {
        return UNKNOWN;
    }

    bool Put(const Scalar& scalar) {
        if (skipDepth > 0) {
            return true;
        }
        if (levels.empty()) {
            return Fail("the save text is " + std::string(Describe(scalar.kind)) +
                        ", not an object");
        }
        return std::visit([&](auto* target) { return PutInto(*target, scalar); },
                          levels.back().target);
    }

    template <class Record> bool PutInto(Record& record, const Scalar& scalar) {
        int field = levels.back().field;
        if (field == UNKNOWN) {
            return true;
        }
        return std::visit([&](auto member) { return Assign(record.*member, scalar); },
                          Fields<Record>::list[static_cast<std::size_t>(field)].member);
    }
    bool PutInto(std::vector<std::string>& entries, const Scalar& scalar) {
        if (scalar.kind != JsonKind::String) {
            return WrongType("a string", scalar.kind);
        }
        entries.emplace_back(scalar.text);
        ++levels.back().count;
        return true;
    }
    template <class T> bool PutInto(std::vector<T>&, const Scalar& scalar) {
        return WrongType("an object", scalar.kind);
    }

    bool Assign(std::string& value, const Scalar& scalar) {
        if (scalar.kind != JsonKind::String) {
            return WrongType("a string", scalar.kind);
        }
        value.assign(scalar.text);
        return true;
    }
    bool Assign(bool& value, const Scalar& scalar) {
        if (scalar.kind != JsonKind::Boolean) {
            return WrongType("true or false", scalar.kind);
        }
        value = scalar.flag;
        return true;
    }
    bool Assign(int& value, const Scalar& scalar) {
        constexpr std::int64_t lowest = std::numeric_limits<int>::min();
        constexpr std::int64_t highest = std::numeric_limits<int>::max();
        if (scalar.kind == JsonKind::Integer && scalar.integer >= lowest &&
            scalar.integer <= highest) {
            value = static_cast<int>(scalar.integer);
            return true;
        }
        if (scalar.kind == JsonKind::Unsigned &&
            scalar.unsignedInteger <= static_cast<std::uint64_t>(highest)) {
            value = static_cast<int>(scalar.unsignedInteger);
            return true;
        }
        if (scalar.kind == JsonKind::Integer || scalar.kind == JsonKind::Unsigned) {
            return Fail("the value of \"" + Path() + "\" does not fit a 32-bit integer");
        }
        return WrongType("an integer", scalar.kind);
    }
    bool Assign(CourtroomView& value, const Scalar& scalar) {
        int number = 0;
        if (!Assign(number, scalar)) {
            return false;
        }
        value = static_cast<CourtroomView>(number);
        return true;
    }
    bool Assign(float& value, const Scalar& scalar) {
        switch (scalar.kind) {
        case JsonKind::Integer:
            value = static_cast<float>(scalar.integer);
            return true;
        case JsonKind::Unsigned:
            value = static_cast<float>(scalar.unsignedInteger);
            return true;
        case JsonKind::Fraction: {
            // Read from the number's own digits: going through a double first could round twice.
            std::string_view digits = scalar.text;
            const char* end = digits.data() + digits.size();
            auto result = std::from_chars(digits.data(), end, value);
            if (result.ec != std::errc() || result.ptr != end) {
                return Fail("the value of \"" + Path() + "\" (" + std::string(digits) +
                            ") does not fit a 32-bit float");
            }
            return true;
        }
        case JsonKind::String:
            if (scalar.text == NOT_A_NUMBER) {
                value = std::numeric_limits<float>::quiet_NaN();
                return true;
            }
            if (scalar.text == POSITIVE_INFINITY) {
                value = std::numeric_limits<float>::infinity();
                return true;
            }
            if (scalar.text == NEGATIVE_INFINITY) {
                value = -std::numeric_limits<float>::infinity();
                return true;
            }
            return Fail("the value of \"" + Path() + "\" is the string \"" +
                        std::string(scalar.text) + "\", but a number is expected");
        default:
            return WrongType("a number", scalar.kind);
        }
    }
    template <class T> bool Assign(T&, const Scalar& scalar) {
        return WrongType(Expected<T>(), scalar.kind);
    }

    bool Open(JsonKind kind) {
        if (skipDepth > 0) {
            ++skipDepth;
            return true;
        }
        if (levels.empty()) {
            if (kind != JsonKind::Object) {
                return Fail("the save text is an array, not an object");
            }
            levels.push_back(Level{&state});
            return true;
        }
        return std::visit([&](auto* target) { return OpenIn(*target, kind); },
                          levels.back().target);
    }

    template <class Record> bool OpenIn(Record& record, JsonKind kind) {
        int field = levels.back().field;
        if (field == UNKNOWN) {
            skipDepth = 1;
            return true;
        }
        return std::visit([&](auto member) { return OpenValue(record.*member, kind); },
                          Fields<Record>::list[static_cast<std::size_t>(field)].member);
    }
    bool OpenIn(std::vector<std::string>&, JsonKind kind) { return WrongType("a string", kind); }
    template <class T> bool OpenIn(std::vector<T>& entries, JsonKind kind) {
        if (kind != JsonKind::Object) {
            return WrongType("an object", kind);
        }
        entries.emplace_back();
        ++levels.back().count;
        levels.push_back(Level{&entries.back()});
        return true;
    }

    bool OpenValue(CourtroomState& value, JsonKind kind) {
        if (kind != JsonKind::Object) {
            return WrongType("an object", kind);
        }
        levels.push_back(Level{&value});
        return true;
    }
    template <class T> bool OpenValue(std::vector<T>& entries, JsonKind kind) {
        if (kind != JsonKind::Array) {
            return WrongType("an array", kind);
        }
        entries.clear();
        levels.push_back(Level{&entries});
        return true;
    }
    template <class T> bool OpenValue(T&, JsonKind kind) { return WrongType(Expected<T>(), kind); }

    bool Close() {
        if (skipDepth > 0) {
            --skipDepth;
        } else {
            levels.pop_back();
        }
        return true;
    }

    // Where the value in hand sits, as a path of field names and entry indices.
    std::string Path() const {
        std::string path;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const Level& level = levels[i];
            bool innermost = i + 1 == levels.size();
            std::visit(
                [&](auto* target) {
                    using T = std::remove_pointer_t<decltype(target)>;
                    if constexpr (!IsArray<T>) {
                        if (!path.empty()) {
                            path += '.';
                        }
                        if (level.field != UNKNOWN) {
                            path += Fields<T>::list[static_cast<std::size_t>(level.field)].name;
                        }
                    } else {
                        std::size_t index = innermost ? level.count : level.count - 1;
                        path += '[' + std::to_string(index) + ']';
                    }
                },
                level.target);
        }
        return path;
    }

    bool WrongType(const char* expected, JsonKind got) {
        return Fail("the value of \"" + Path() + "\" is " + Describe(got) + ", but " + expected +
                    " is expected");
    }

    bool Fail(std::string reason) {
        error = std::move(reason);
        return false;
    }

    GameState& state;
    std::vector<Level> levels;
    int skipDepth = 0;
};

} // namespace

void GameState::WriteJson(std::string& out) const {
    WriteObject(out, *this);
}

std::string GameState::ToJson() const {
    std::string out;
    out.reserve(1024);
    WriteJson(out);
    return out;
}

std::optional<GameState> GameState::FromJson(std::string_view text, std::string* error) {
    GameState state;
    SaveTextReader reader(state);
    JsonEvents json;
    if (!json.Read(text, reader)) {
        if (error != nullptr) {
            *error = json.Error().empty() ? reader.error : json.Error();
        }
        return std::nullopt;
    }
    return state;
}

GameState GameState::Copy() const {
    // Copies are taken after every line; keeping the text's buffer saves growing it each time.
    thread_local std::string text;
    text.clear();
    WriteJson(text);
    std::string error;
    std::optional<GameState> copy = FromJson(text, &error);
    if (!copy) {
        // The writer only makes text the reader accepts; reaching this is a defect, not bad input.
        throw CorvaneException("A record could not be read back from its own save text: " + error);
    }
    return std::move(*copy);
}

} // namespace corvane::game

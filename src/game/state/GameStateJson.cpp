// The save text of GameState. Both directions are driven by one table of fields per record, so
// the keys and their order cannot differ between writing and reading. The writer is our own, so
// the text is the same on every platform; the reader knows the shape of the record and reads
// each value straight into its field. A copy through the text is taken after every line of
// dialogue, which is why neither builds a JSON document on the way.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "game/state/CorvaneException.h"
#include "game/state/GameState.h"
#include "game/state/JsonCursor.h"

namespace corvane::game {

namespace {

// A field: its key and the member it stands for. Each record lists only the kinds of member it
// has, so nothing is ever done with a kind of member the record cannot hold.
template <class Record, class... Kinds> struct FieldOf {
    std::string_view name;
    std::variant<Kinds Record::*...> member;
};

template <class Record> struct Fields;

#define CORVANE_FIELD(name)                                                                        \
    Field {                                                                                        \
#name, &Record::name                                                                       \
    }

template <> struct Fields<GameState> {
    using Record = GameState;
    using Field = FieldOf<Record, std::string, int, bool, CourtroomState, std::vector<std::string>,
                          std::vector<LocationDialogues>, std::vector<StringToString>,
                          std::vector<StringToFloat>, std::vector<StringToBool>>;
    static inline const std::array list{
        CORVANE_FIELD(currentNode),
        CORVANE_FIELD(currentProgram),
        CORVANE_FIELD(episodeNum),
        CORVANE_FIELD(detectMagicUnlocked),
        CORVANE_FIELD(protagonist),
        CORVANE_FIELD(location),
        CORVANE_FIELD(saveDate),
        CORVANE_FIELD(courtroom),
        CORVANE_FIELD(courtState),
        CORVANE_FIELD(testimony),
        CORVANE_FIELD(deduction),
        CORVANE_FIELD(deductionFields),
        CORVANE_FIELD(testimonyIndex),
        CORVANE_FIELD(currentMusic),
        CORVANE_FIELD(pushes),
        CORVANE_FIELD(loadedChar),
        CORVANE_FIELD(charEmotion),
        CORVANE_FIELD(blackScreen),
        CORVANE_FIELD(flashback),
        CORVANE_FIELD(anger),
        CORVANE_FIELD(loadedCG),
        CORVANE_FIELD(psychLocation),
        CORVANE_FIELD(typewriter),
        CORVANE_FIELD(typewriterHovered),
        CORVANE_FIELD(psychValue),
        CORVANE_FIELD(psychMax),
        CORVANE_FIELD(insight),
        CORVANE_FIELD(insightMax),
        CORVANE_FIELD(autoOptionIndex),
        CORVANE_FIELD(autoTestimonyIndex),
        CORVANE_FIELD(autoTalkIndex),
        CORVANE_FIELD(autoNPCIndex),
        CORVANE_FIELD(autoLocIndex),
        CORVANE_FIELD(autoOptionInit),
        CORVANE_FIELD(autoPresentInit),
        CORVANE_FIELD(autoLocInit),
        CORVANE_FIELD(autoNPCActDone),
        CORVANE_FIELD(autoNPCTalkDone),
        CORVANE_FIELD(autoTestimony),
        CORVANE_FIELD(autoPressDone),
        CORVANE_FIELD(occupantOverrides),
        CORVANE_FIELD(unlockedClues),
        CORVANE_FIELD(unlockedSpells),
        CORVANE_FIELD(unlockedProfiles),
        CORVANE_FIELD(locationDialogues),
        CORVANE_FIELD(locationExaminations),
        CORVANE_FIELD(stringVars),
        CORVANE_FIELD(floatVars),
        CORVANE_FIELD(boolVars),
        CORVANE_FIELD(occupationOverrides),
        CORVANE_FIELD(locationBackOverrides),
        CORVANE_FIELD(altCloseUps),
    };
};

template <> struct Fields<CourtroomState> {
    using Record = CourtroomState;
    using Field = FieldOf<Record, std::string, CourtroomView, bool>;
    static inline const std::array list{
        CORVANE_FIELD(defenseEmotion), CORVANE_FIELD(prosecutionEmotion), CORVANE_FIELD(view),
        CORVANE_FIELD(wideShot),       CORVANE_FIELD(wideShotEnding),
    };
};

template <> struct Fields<StringToString> {
    using Record = StringToString;
    using Field = FieldOf<Record, std::string>;
    static inline const std::array list{CORVANE_FIELD(key), CORVANE_FIELD(value)};
};

template <> struct Fields<StringToFloat> {
    using Record = StringToFloat;
    using Field = FieldOf<Record, std::string, float>;
    static inline const std::array list{CORVANE_FIELD(key), CORVANE_FIELD(value)};
};

template <> struct Fields<StringToBool> {
    using Record = StringToBool;
    using Field = FieldOf<Record, std::string, bool>;
    static inline const std::array list{CORVANE_FIELD(key), CORVANE_FIELD(value)};
};

template <> struct Fields<LocationDialogues> {
    using Record = LocationDialogues;
    using Field = FieldOf<Record, std::string, std::vector<std::string>>;
    static inline const std::array list{CORVANE_FIELD(name), CORVANE_FIELD(convos)};
};

#undef CORVANE_FIELD

// JSON has no spelling for these, and a script may well divide by zero.
constexpr std::string_view NOT_A_NUMBER = "NaN";
constexpr std::string_view POSITIVE_INFINITY = "Infinity";
constexpr std::string_view NEGATIVE_INFINITY = "-Infinity";

// ---------------------------------------------------------------------------------------------
// Writing

// Appends to a text through a raw cursor; room is made before each piece, so writing a piece
// never checks capacity byte by byte.
class TextOut {
public:
    explicit TextOut(std::string& text) : text(text), used(text.size()) {}
    ~TextOut() { text.resize(used); }

    char* Room(std::size_t bytes) {
        if (text.size() - used < bytes) {
            text.resize(std::max(text.size() * 2, used + bytes + 4096));
        }
        return text.data() + used;
    }
    void Commit(char* upTo) { used = static_cast<std::size_t>(upTo - text.data()); }

    void Put(char c) {
        char* at = Room(1);
        *at = c;
        Commit(at + 1);
    }
    void Put(std::string_view piece) {
        char* at = Room(piece.size());
        CopyBytes(at, piece.data(), piece.size());
        Commit(at + piece.size());
    }

    // Most pieces are a few bytes long, for which a plain loop beats calling out to memcpy.
    static void CopyBytes(char* to, const char* from, std::size_t size) {
        if (size > 16) {
            std::memcpy(to, from, size);
            return;
        }
        for (std::size_t i = 0; i < size; ++i) {
            to[i] = from[i];
        }
    }

private:
    std::string& text;
    std::size_t used;
};

// A byte that is not part of well-formed UTF-8 is written as U+FFFD: the text must stay readable
// by a strict reader, or the copy made from it would fail.
void WriteString(TextOut& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    // Worst case: every byte becomes \u00XX, six bytes.
    char* at = out.Room(text.size() * 6 + 2);
    *at++ = '"';
    const char* data = text.data();
    std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        std::size_t run = PlainStringPrefix(text.substr(i));
        TextOut::CopyBytes(at, data + i, run);
        at += run;
        i += run;
        if (i == size) {
            break;
        }
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c >= 0x80) {
            std::size_t length = Utf8SequenceLength(text.substr(i));
            if (length != 0) {
                std::memcpy(at, data + i, length);
                at += length;
                i += length;
            } else {
                std::memcpy(at, "\xEF\xBF\xBD", 3);
                at += 3;
                ++i;
            }
            continue;
        }
        *at++ = '\\';
        switch (c) {
        case '"':
            *at++ = '"';
            break;
        case '\\':
            *at++ = '\\';
            break;
        case '\b':
            *at++ = 'b';
            break;
        case '\f':
            *at++ = 'f';
            break;
        case '\n':
            *at++ = 'n';
            break;
        case '\r':
            *at++ = 'r';
            break;
        case '\t':
            *at++ = 't';
            break;
        default:
            std::memcpy(at, "u00", 3);
            at += 3;
            *at++ = HEX[c >> 4];
            *at++ = HEX[c & 0xF];
        }
        ++i;
    }
    *at++ = '"';
    out.Commit(at);
}

void WriteValue(TextOut& out, const std::string& text) {
    WriteString(out, text);
}

void WriteValue(TextOut& out, int number) {
    char* at = out.Room(16);
    out.Commit(std::to_chars(at, at + 16, number).ptr);
}

void WriteValue(TextOut& out, CourtroomView view) {
    WriteValue(out, static_cast<int>(view));
}

void WriteValue(TextOut& out, bool flag) {
    out.Put(flag ? std::string_view("true") : "false");
}

// The shortest digits that read back to the same float; a whole number keeps a ".0" so the text
// shows that the value is a number variable, not a count.
void WriteValue(TextOut& out, float number) {
    if (std::isnan(number)) {
        WriteString(out, NOT_A_NUMBER);
        return;
    }
    if (std::isinf(number)) {
        WriteString(out, number > 0 ? POSITIVE_INFINITY : NEGATIVE_INFINITY);
        return;
    }
    char* at = out.Room(32);
    char* digitsEnd = std::to_chars(at, at + 30, number).ptr;
    if (std::find_if(at, digitsEnd, [](char c) { return c == '.' || c == 'e'; }) == digitsEnd) {
        *digitsEnd++ = '.';
        *digitsEnd++ = '0';
    }
    out.Commit(digitsEnd);
}

template <class Record> void WriteObject(TextOut& out, const Record& record);

void WriteValue(TextOut& out, const CourtroomState& state) {
    WriteObject(out, state);
}
void WriteValue(TextOut& out, const StringToString& pair) {
    WriteObject(out, pair);
}
void WriteValue(TextOut& out, const StringToFloat& pair) {
    WriteObject(out, pair);
}
void WriteValue(TextOut& out, const StringToBool& pair) {
    WriteObject(out, pair);
}
void WriteValue(TextOut& out, const LocationDialogues& seen) {
    WriteObject(out, seen);
}

template <class T> void WriteValue(TextOut& out, const std::vector<T>& entries) {
    out.Put('[');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != 0) {
            out.Put(',');
        }
        WriteValue(out, entries[i]);
    }
    out.Put(']');
}

// `{"name":` before the first field, `,"name":` before the others, made once per record type.
template <class Record> const std::vector<std::string>& KeyPrefixes() {
    static const std::vector<std::string> prefixes = [] {
        std::vector<std::string> made;
        for (const auto& field : Fields<Record>::list) {
            std::string prefix(made.empty() ? "{\"" : ",\"");
            prefix.append(field.name).append("\":");
            made.push_back(std::move(prefix));
        }
        return made;
    }();
    return prefixes;
}

template <class Record> void WriteObject(TextOut& out, const Record& record) {
    const auto& prefixes = KeyPrefixes<Record>();
    const auto& list = Fields<Record>::list;
    for (std::size_t i = 0; i < list.size(); ++i) {
        out.Put(prefixes[i]);
        std::visit([&](auto member) { WriteValue(out, record.*member); }, list[i].member);
    }
    out.Put('}');
}

// ---------------------------------------------------------------------------------------------
// Reading

// `"name":` of every field, as the writer puts it.
template <class Record> const std::vector<std::string>& KeyTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (const auto& field : Fields<Record>::list) {
            std::string key("\"");
            key.append(field.name).append("\":");
            made.push_back(std::move(key));
        }
        return made;
    }();
    return texts;
}

const char* Describe(JsonKind kind) {
    switch (kind) {
    case JsonKind::Null:
        return "null";
    case JsonKind::Boolean:
        return "a boolean";
    case JsonKind::Integer:
        return "an integer";
    case JsonKind::Fraction:
        return "a number with a fraction or exponent";
    case JsonKind::String:
        return "a string";
    case JsonKind::Object:
        return "an object";
    case JsonKind::Array:
        return "an array";
    case JsonKind::Invalid:
        break;
    }
    return "not a value";
}

template <class Record>
constexpr bool IsRecord =
    std::is_same_v<Record, GameState> || std::is_same_v<Record, CourtroomState> ||
    std::is_same_v<Record, StringToString> || std::is_same_v<Record, StringToFloat> ||
    std::is_same_v<Record, StringToBool> || std::is_same_v<Record, LocationDialogues>;

// Reads a record from the cursor, field by field. A failure deep inside records the places it
// passes on the way out, so the path of the bad field costs nothing while reading succeeds.
class RecordReader {
public:
    explicit RecordReader(JsonCursor& json) : json(json) {}

    template <class Record> bool ReadObject(Record& record) {
        const auto& list = Fields<Record>::list;
        static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(list)>> <= 64);
        json.Consume('{');
        json.SkipBlanks();
        std::uint64_t seen = 0;
        if (json.Consume('}')) {
            ResetUnseen(record, seen);
            return true;
        }
        const auto& keys = KeyTexts<Record>();
        std::size_t expected = 0;
        for (;;) {
            json.SkipBlanks();
            std::size_t field = list.size();
            // Keys usually come in field order and as this writer spells them, so the key of the
            // field after the last one is tried first, as it stands in the text.
            if (expected < list.size() && json.ConsumeExactly(keys[expected])) {
                field = expected;
            } else {
                if (json.Peek() != '"') {
                    return json.Fail("a key in double quotes was expected");
                }
                std::string_view key;
                if (!json.ReadString(key)) {
                    return false;
                }
                field = FieldIndex(list, key);
                json.SkipBlanks();
                if (!json.Consume(':')) {
                    return json.Fail("':' was expected after the key");
                }
            }
            json.SkipBlanks();
            if (field == list.size()) {
                if (!json.SkipValue()) {
                    return false;
                }
            } else {
                bool read = std::visit([&](auto member) { return ReadValue(record.*member); },
                                       list[field].member);
                if (!read) {
                    places.emplace_back(list[field].name);
                    return false;
                }
                expected = field + 1;
                seen |= std::uint64_t{1} << field;
            }
            json.SkipBlanks();
            if (json.Consume(',')) {
                continue;
            }
            if (json.Consume('}')) {
                ResetUnseen(record, seen);
                return true;
            }
            return json.Fail(json.AtEnd() ? "the text ends inside an object"
                                          : "',' or '}' was expected");
        }
    }

    /// The reason of a failed read: the syntax error, or which field held what.
    std::string Reason() const {
        if (!typeFailure) {
            return json.Error();
        }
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
    // A field the text does not name takes the value of a new record, also when the record read
    // into held something before.
    template <class Record> static void ResetUnseen(Record& record, std::uint64_t seen) {
        const auto& list = Fields<Record>::list;
        std::uint64_t every =
            list.size() == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << list.size()) - 1;
        if (seen == every) {
            return;
        }
        static const Record initial{};
        for (std::size_t i = 0; i < list.size(); ++i) {
            if ((seen & (std::uint64_t{1} << i)) == 0) {
                std::visit([&](auto member) { record.*member = initial.*member; }, list[i].member);
            }
        }
    }

    template <class List> static std::size_t FieldIndex(const List& list, std::string_view key) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].name == key) {
                return i;
            }
        }
        return list.size();
    }

    template <class Record>
    requires IsRecord<Record>
    bool ReadValue(Record& record) {
        if (json.Peek() != '{') {
            return WrongType("an object");
        }
        return ReadObject(record);
    }

    template <class T> bool ReadValue(std::vector<T>& entries) {
        if (json.Peek() != '[') {
            return WrongType("an array");
        }
        json.Consume('[');
        json.SkipBlanks();
        if (json.Consume(']')) {
            entries.clear();
            return true;
        }
        // Entries already there are read over, so their buffers serve again.
        std::size_t count = 0;
        for (;;) {
            json.SkipBlanks();
            T& entry = count < entries.size() ? entries[count] : entries.emplace_back();
            ++count;
            if (!ReadValue(entry)) {
                places.push_back('[' + std::to_string(count - 1) + ']');
                return false;
            }
            json.SkipBlanks();
            if (json.Consume(',')) {
                continue;
            }
            if (json.Consume(']')) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(count), entries.end());
                return true;
            }
            return json.Fail(json.AtEnd() ? "the text ends inside an array"
                                          : "',' or ']' was expected");
        }
    }

    bool ReadValue(std::string& text) {
        if (json.Peek() != '"') {
            return WrongType("a string");
        }
        std::string_view value;
        if (!json.ReadString(value)) {
            return false;
        }
        text.assign(value);
        return true;
    }

    bool ReadValue(bool& flag) {
        if (json.PeekKind() != JsonKind::Boolean) {
            return WrongType("true or false");
        }
        return json.ReadBoolean(flag);
    }

    bool ReadValue(int& number) {
        if (json.PeekKind() != JsonKind::Integer) {
            return WrongType("an integer");
        }
        JsonNumber read;
        if (!json.ReadNumber(read)) {
            return false;
        }
        constexpr std::int64_t lowest = std::numeric_limits<int>::min();
        constexpr std::int64_t highest = std::numeric_limits<int>::max();
        if (read.kind != JsonNumber::Kind::Signed || read.signedValue < lowest ||
            read.signedValue > highest) {
            return ValueFailure(" does not fit a 32-bit integer");
        }
        number = static_cast<int>(read.signedValue);
        return true;
    }

    bool ReadValue(CourtroomView& view) {
        int number = 0;
        if (!ReadValue(number)) {
            return false;
        }
        view = static_cast<CourtroomView>(number);
        return true;
    }

    bool ReadValue(float& value) {
        JsonKind kind = json.PeekKind();
        if (kind == JsonKind::String) {
            std::string_view text;
            if (!json.ReadString(text)) {
                return false;
            }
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
            return true;
        }
        if (kind != JsonKind::Integer && kind != JsonKind::Fraction) {
            return WrongType("a number");
        }
        JsonNumber read;
        if (!json.ReadNumber(read)) {
            return false;
        }
        // Read from the number's own digits: going through a double first could round twice.
        const char* end = read.spelling.data() + read.spelling.size();
        auto result = std::from_chars(read.spelling.data(), end, value);
        if (result.ec != std::errc() || result.ptr != end) {
            return ValueFailure(" (" + std::string(read.spelling) +
                                ") does not fit a 32-bit float");
        }
        return true;
    }

    // The value in hand has the wrong kind. A value that is not even well-formed JSON is
    // reported as a syntax error instead.
    bool WrongType(const char* expected) {
        JsonKind got = json.PeekKind();
        if (!json.SkipValue()) {
            return false;
        }
        return ValueFailure(std::string(" is ") + Describe(got) + ", but " + expected +
                            " is expected");
    }

    bool ValueFailure(std::string what) {
        typeFailure = true;
        failure = std::move(what);
        return false;
    }

    JsonCursor& json;
    bool typeFailure = false;
    std::string failure;
    std::vector<std::string> places;
};

} // namespace

void GameState::WriteJson(std::string& out) const {
    TextOut text(out);
    WriteObject(text, *this);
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
    JsonCursor json(text);
    RecordReader reader(json);
    json.SkipBlanks();
    bool read = false;
    if (json.Peek() == '{') {
        read = reader.ReadObject(state);
        json.SkipBlanks();
        if (read && !json.AtEnd()) {
            read = json.Fail("the text goes on after the object");
        }
    } else {
        JsonKind kind = json.PeekKind();
        if (json.SkipValue()) {
            json.SkipBlanks();
            if (json.AtEnd()) {
                if (error != nullptr) {
                    *error = std::string("the save text is ") + Describe(kind) + ", not an object";
                }
                return false;
            }
            json.Fail("the text goes on after the value");
        }
    }
    if (!read && error != nullptr) {
        *error = reader.Reason();
    }
    return read;
}

std::optional<GameState> GameState::FromJsonValue(const nlohmann::json& value, std::string* error) {
    return FromJson(value.dump(), error);
}

GameState GameState::Copy() const {
    // Copies are taken after every line; keeping the text's buffer saves growing it each time.
    thread_local std::string text;
    text.clear();
    WriteJson(text);
    // The arrays of the copy will be as long as the original's; making room up front spares
    // growing them entry by entry. Every value still comes from the text.
    GameState copy;
    copy.deductionFields.reserve(deductionFields.size());
    copy.occupantOverrides.reserve(occupantOverrides.size());
    copy.unlockedClues.reserve(unlockedClues.size());
    copy.unlockedSpells.reserve(unlockedSpells.size());
    copy.unlockedProfiles.reserve(unlockedProfiles.size());
    copy.locationDialogues.reserve(locationDialogues.size());
    copy.locationExaminations.reserve(locationExaminations.size());
    copy.stringVars.reserve(stringVars.size());
    copy.floatVars.reserve(floatVars.size());
    copy.boolVars.reserve(boolVars.size());
    copy.occupationOverrides.reserve(occupationOverrides.size());
    copy.locationBackOverrides.reserve(locationBackOverrides.size());
    copy.altCloseUps.reserve(altCloseUps.size());
    std::string error;
    if (!FromJsonInto(text, copy, &error)) {
        // The writer only makes text the reader accepts; reaching this is a defect, not bad input.
        throw CorvaneException("A record could not be read back from its own save text: " + error);
    }
    return copy;
}

void GameState::CopyInto(GameState& target) const {
    if (&target == this) {
        return;
    }
    thread_local std::string text;
    text.clear();
    WriteJson(text);
    std::string error;
    if (!FromJsonInto(text, target, &error)) {
        throw CorvaneException("A record could not be read back from its own save text: " + error);
    }
}

} // namespace corvane::game

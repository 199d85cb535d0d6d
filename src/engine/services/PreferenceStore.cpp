/*
 * Keeps typed values in a sorted map in memory and mirrors the whole map to one JSON file. On
 * construction the file's text is parsed into a Reading: its values fill `entries_`, and any
 * faults lead to a look at the last good generation, a copy of the damaged bytes and a fresh
 * write. Later changes to `entries_` go through Changed(), which writes at once or leaves `dirty_`
 * set for the open batch. Each entry carries its own JSON fragment, so a write just joins
 * fragments, one to a line, and line-by-line salvage depends on that layout.
 */
#include "engine/services/PreferenceStore.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/services/AtomicFile.h"
#include "engine/services/ContentError.h"
#include "engine/services/JsonFile.h"
#include "engine/services/Log.h"
#include "engine/services/Platform.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace corvane {

namespace {

// The same key is spelled out again in the head that Write() emits and in the prefix that
// SalvageLines() skips, and the version number is repeated in that head, so a change here must be
// made there too.
constexpr std::string_view FORMAT_KEY = "corvane-prefs";
constexpr int FORMAT_VERSION = 1;
constexpr std::string_view NAN_PREFIX = "nan:0x";

// Gives text that ParseFloatText() turns back into the same bits: 0.1f becomes "0.1", and a NaN
// with the bits 7fc00000 becomes "nan:0x7fc00000".
std::string FloatText(float value) {
    if (std::isnan(value)) {
        // The shortest decimal of a NaN is "nan", which forgets its sign and payload.
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        char hex[16];
        auto end = std::to_chars(hex, hex + sizeof hex, bits, 16).ptr;
        return std::string(NAN_PREFIX) + std::string(hex, end);
    }
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::optional<float> ParseFloatText(std::string_view text) {
    // substr() clamps the length, so a text shorter than the prefix simply compares unequal.
    if (text.substr(0, NAN_PREFIX.size()) == NAN_PREFIX) {
        std::string_view digits = text.substr(NAN_PREFIX.size());
        std::uint32_t bits = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
        // The digits must be used up to the last character; "7fc00000 " with a trailing space is
        // refused rather than read in part.
        if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
            return std::nullopt;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // The hex form is reserved for NaNs: "nan:0x3f800000" holds the bits of 1.0 and is
        // refused, so an ordinary number has to come as decimal text.
        if (!std::isnan(value))
            return std::nullopt;
        return value;
    }
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Builds the member text that goes into the file, for example "volume":{"int":5} for the key
// volume and the integer 5. dump() escapes line breaks inside keys and texts, so a fragment never
// spans two lines.
std::string EntryJson(std::string_view key, const std::variant<int, float, std::string>& value) {
    json entry;
    // The cases follow the order of the variant's alternatives: 0 is int, 1 is float, and the
    // default is the text.
    switch (value.index()) {
    case 0:
        entry["int"] = std::get<int>(value);
        break;
    case 1:
        entry["float"] = FloatText(std::get<float>(value));
        break;
    default:
        entry["text"] = std::get<std::string>(value);
        break;
    }
    try {
        // dump() is what checks the encoding: it throws type_error on invalid UTF-8 in the key or
        // the text, which becomes the exception callers are promised.
        return json(key).dump() + ":" + entry.dump();
    } catch (const json::type_error&) {
        throw std::invalid_argument("preference key and text must be valid UTF-8");
    }
}

// Appending through json_pointer escapes the key, so "a/b" gives "/values/a~1b" and not a path one
// level deeper.
std::string Pointer(const std::string& key) {
    return (json::json_pointer("/values") / key).to_string();
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when the system states no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A missing account gives a zero return with a null `result`, so both are tested. `pw_dir`
    // points into `buffer`; returning it as a std::string copies it before the buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && *result->pw_dir)
        return result->pw_dir;
    return "/";
}

std::string Timestamp() {
    return Platform::Now().Format("%Y%m%d-%H%M%S");
}

} // namespace

fs::path PreferenceStore::DefaultPath(std::string_view contentId) {
    fs::path base;
    // A relative XDG_DATA_HOME is ignored, as it would make the store's place depend on the
    // working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else {
        base = fs::path(HomeDirectory()) / ".local" / "share";
    }
    std::string id;
    // Works byte by byte, so a two-byte UTF-8 character turns into two underscores. Different ids
    // can end up in the same folder: "a/b" and "a_b" both give "a_b".
    for (char c : contentId) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '-' || c == '_';
        id += plain ? c : '_';
    }
    // An empty id would drop the folder level, and "." or ".." would name the folder itself or its
    // parent; they become "_", "_." and "_..".
    if (id.empty() || id == "." || id == "..")
        id = "_" + id;
    return base / "corvane" / id / "prefs.json";
}

PreferenceStore::PreferenceStore(fs::path file) : file_(std::move(file)) {
    Load();
}

// Nothing is saved here: setters write as they go, and a batch writes when it ends.
PreferenceStore::~PreferenceStore() = default;

namespace {

// What reading a store's text found: the entries that read correctly and what was wrong.
struct Reading {
    std::map<std::string, std::variant<int, float, std::string>, std::less<>> values;
    std::vector<std::string> faults; // "place: why", places as JSON pointers or "line N"
    bool unknownFormat = false;      // a version this build does not know: nothing can be kept
};

// One entry's value, or why it is not one.
std::optional<std::variant<int, float, std::string>>
ReadValue(const json& entry, const std::string& place, std::string& fault) {
    // Exactly one member is required, so an entry can't claim two kinds at once.
    if (!entry.is_object() || entry.size() != 1) {
        fault = place + ": not an object with exactly one of \"int\", \"float\", \"text\"";
        return std::nullopt;
    }
    auto [kind, stored] = *entry.items().begin();
    if (kind == "int") {
        if (!stored.is_number_integer()) {
            fault = place + "/int: not an integer";
            return std::nullopt;
        }
        // is_number_integer() is true for signed and unsigned numbers alike, and each is compared
        // in its own type. 3000000000 is stored unsigned and fails against 2147483647; reading a
        // value above the int64 range as signed first could wrap it into range.
        if (stored.is_number_unsigned()
                ? stored.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                : (stored.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                   stored.get<std::int64_t>() > std::numeric_limits<int>::max())) {
            fault = place + "/int: integer out of range";
            return std::nullopt;
        }
        return int(stored.get<std::int64_t>());
    }
    if (kind == "float") {
        std::optional<float> number;
        // A bare JSON number is refused, because floats are written as strings; `number` then
        // stays empty and the fault is reported below.
        if (stored.is_string())
            number = ParseFloatText(stored.get_ref<const std::string&>());
        if (!number) {
            fault = place + "/float: not a float text";
            return std::nullopt;
        }
        return *number;
    }
    if (kind == "text") {
        if (!stored.is_string()) {
            fault = place + "/text: not a string";
            return std::nullopt;
        }
        return stored.get<std::string>();
    }
    fault = place + ": unknown value kind \"" + kind + "\"";
    return std::nullopt;
}

// The store writes one entry a line; when the document as a whole does not parse, each line is
// read on its own so that one bad byte costs one entry, not all of them.
void SalvageLines(const std::string& text, Reading& reading) {
    size_t number = 0;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        ++number;
        // Write() puts the separating comma at the end of a line. It has to go before the line is
        // wrapped in braces, and a carriage return or trailing space goes with it.
        while (!line.empty() && (line.back() == ',' || line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // The head and tail lines hold no entry and would otherwise be counted as faults.
        if (line.empty() || line.rfind("{\"corvane-prefs\":", 0) == 0 || line == "}}")
            continue;
        // With exceptions turned off a failed parse yields a discarded value, which is not an
        // object, so the line falls through to the fault below. A line holding "volume":{"int":5}
        // is parsed as {"volume":{"int":5}}.
        json member = json::parse("{" + line + "}", nullptr, false);
        std::string fault;
        if (member.is_object() && member.size() == 1) {
            auto [key, entry] = *member.items().begin();
            if (auto value = ReadValue(entry, Pointer(key), fault)) {
                // When a key turns up on several lines, the last readable one wins.
                reading.values.insert_or_assign(key, std::move(*value));
                continue;
            }
        }
        reading.faults.push_back(
            "line " + std::to_string(number) + ": " +
            (fault.empty() ? std::string("cannot be read as an entry") : fault));
    }
}

// Gathers faults instead of throwing for malformed content. Even one fault makes Load() set the
// file aside, including a missing version, after which the values are still read as usual.
Reading ReadStore(const std::string& text, const std::string& file) {
    Reading reading;
    json document;
    try {
        document = ParseJsonText(text, file);
    } catch (const ContentError& malformed) {
        reading.faults.push_back(malformed.place + ": " + malformed.detail);
        SalvageLines(text, reading);
        return reading;
    }
    if (!document.is_object()) {
        reading.faults.push_back("/: not a JSON object");
        SalvageLines(text, reading);
        return reading;
    }
    auto version = document.find(FORMAT_KEY);
    // Only an integer other than the expected one stops the reading here; a version of another
    // type counts as missing further down.
    if (version != document.end() && version->is_number_integer() &&
        version->get<std::int64_t>() != FORMAT_VERSION) {
        reading.faults.push_back("/" + std::string(FORMAT_KEY) + ": unknown format version " +
                                 version->dump() + " (expected " + std::to_string(FORMAT_VERSION) +
                                 ")");
        reading.unknownFormat = true;
        return reading;
    }
    if (version == document.end() || !version->is_number_integer())
        reading.faults.push_back("/" + std::string(FORMAT_KEY) +
                                 ": missing format version (expected " +
                                 std::to_string(FORMAT_VERSION) + ")");
    auto values = document.find("values");
    if (values == document.end() || !values->is_object()) {
        reading.faults.push_back("/values: missing or not an object");
        SalvageLines(text, reading);
        return reading;
    }
    for (auto& [key, entry] : values->items()) {
        std::string fault;
        if (auto value = ReadValue(entry, Pointer(key), fault))
            reading.values.emplace(key, std::move(*value));
        else
            reading.faults.push_back(fault);
    }
    return reading;
}

} // namespace

fs::path PreferenceStore::LastGoodFile() const {
    fs::path previous = file_;
    previous += ".last-good";
    return previous;
}

void PreferenceStore::Load() {
    // A process killed while writing leaves its temporary file; nothing else ever removes it.
    for (const fs::path& stale : RemoveStaleTemporaries(file_))
        Log::Info("preference store: removed " + stale.string() + ", left by an interrupted save");
    for (const fs::path& stale : RemoveStaleTemporaries(LastGoodFile()))
        Log::Info("preference store: removed " + stale.string() + ", left by an interrupted save");

    std::error_code error;
    fs::file_status status = fs::status(file_, error);
    // Tested before `error`, since a missing file may set that as well, and a store that doesn't
    // exist yet is no failure.
    if (status.type() == fs::file_type::not_found)
        return;
    std::string text;
    try {
        if (error)
            throw ContentError(file_.string(), "", error.message());
        if (status.type() != fs::file_type::regular)
            throw ContentError(file_.string(), "", "not a regular file");
        text = ReadTextFile(file_);
    } catch (const ContentError& unreadable) {
        Log::Error(std::string("preference store cannot be read, changes this run will not be "
                               "kept: ") +
                   unreadable.what());
        // From here on Write() refuses, so the file that couldn't be read is not replaced by a
        // store that looks empty.
        writable_ = false;
        return;
    }

    Reading reading = ReadStore(text, file_.string());
    // The fragment is rebuilt from the value rather than cut from the old text, so the next write
    // has a uniform layout.
    for (auto& [key, value] : reading.values)
        entries_.emplace(key, Entry{value, EntryJson(key, value)});
    if (reading.faults.empty())
        return;

    // Entries lost here may still be in the generation before the damage.
    std::vector<std::string> recovered;
    std::error_code lastGoodError;
    if (fs::is_regular_file(LastGoodFile(), lastGoodError)) {
        try {
            Reading previous = ReadStore(ReadTextFile(LastGoodFile()), LastGoodFile().string());
            // emplace() leaves an existing key alone, so a value read from the current file beats
            // the older one; only keys really added are listed as recovered.
            for (auto& [key, value] : previous.values)
                if (entries_.emplace(key, Entry{value, EntryJson(key, value)}).second)
                    recovered.push_back(key);
        } catch (const ContentError& unreadable) {
            Log::Error(std::string("preference store: the last good generation cannot be read: ") +
                       unreadable.what());
        }
    }
    std::string why;
    for (const std::string& fault : reading.faults)
        why += (why.empty() ? "" : "; ") + fault;
    SetAside(text, why, recovered);
}

void PreferenceStore::SetAside(const std::string& text, const std::string& why,
                               const std::vector<std::string>& recovered) {
    fs::path aside = file_;
    aside += ".damaged-" + Timestamp();
    std::error_code error;
    // The timestamp has a resolution of one second. A second copy within that second gets the
    // suffix "-2", the next "-3", so an earlier copy is not overwritten.
    for (int attempt = 2; fs::exists(aside, error); ++attempt) {
        aside = file_;
        aside += ".damaged-" + Timestamp() + "-" + std::to_string(attempt);
    }
    // The damaged bytes are copied aside before the store is written again from what could be
    // read, so that at no moment is there no store file (and nothing is lost).
    std::string failure;
    if (!WriteFileAtomically(aside, text, failure)) {
        Log::Error("preference store " + file_.string() + " is damaged (" + why +
                   ") and could not be copied aside (" + failure +
                   "); it is left as it is and changes this run will not be kept");
        writable_ = false;
        return;
    }
    damagedCopy_ = aside;
    // The recovered keys are already in `entries_`: with 10 entries of which 3 were recovered, 7
    // are reported as read correctly.
    std::string kept =
        std::to_string(entries_.size() - recovered.size()) + " entries read correctly";
    if (!recovered.empty()) {
        kept += ", " + std::to_string(recovered.size()) +
                " recovered from the last good generation " + LastGoodFile().string() + " (";
        for (size_t i = 0; i < recovered.size(); ++i)
            kept += (i ? ", " : "") + recovered[i];
        kept += ")";
    }
    Log::Error("preference store " + file_.string() + " is damaged (" + why + "); kept it as " +
               aside.string() + "; the store goes on with " + kept);
    // The damaged file must not become the generation to go back to.
    keepPrevious_ = false;
    Write();
    keepPrevious_ = true;
}

bool PreferenceStore::Put(std::string_view key, Value value) {
    // Comes before the map is touched: if it throws on invalid UTF-8, the store is unchanged.
    std::string fragment = EntryJson(key, value);
    auto found = entries_.find(key);
    if (found == entries_.end())
        entries_.emplace(std::string(key), Entry{std::move(value), std::move(fragment)});
    else
        found->second = Entry{std::move(value), std::move(fragment)};
    return Changed();
}

bool PreferenceStore::Changed() {
    // Set before the batch test, because the outermost batch looks at this flag to decide whether
    // to write.
    dirty_ = true;
    if (batchDepth_ > 0)
        return true;
    return Write();
}

bool PreferenceStore::Write() {
    if (!writable_) {
        Log::Error("preference store " + file_.string() + " was not written: it could not be " +
                   "read when opened");
        return false;
    }
    constexpr std::string_view HEAD = "{\"corvane-prefs\":1,\"values\":{\n";
    constexpr std::string_view TAIL = "\n}}\n";
    std::size_t size = HEAD.size() + TAIL.size();
    // Allows two bytes per entry for ",\n", one separator more than is used, so the string doesn't
    // grow while being filled.
    for (const auto& [key, entry] : entries_)
        size += entry.json.size() + 2;
    std::string data;
    data.reserve(size);
    data += HEAD;
    bool first = true;
    // Map order makes the file sorted by key. With no entries the head and tail alone still form a
    // valid document.
    for (const auto& [key, entry] : entries_) {
        if (!first)
            data += ",\n";
        first = false;
        data += entry.json;
    }
    data += TAIL;

    std::string failure;
    // An empty path is passed while `keepPrevious_` is false. On failure `dirty_` is left as it
    // was, so a pending change goes out with the next write that succeeds.
    if (!WriteFileAtomically(file_, data, failure, keepPrevious_ ? LastGoodFile() : fs::path())) {
        Log::Error("preference store " + file_.string() + " was not written: " + failure);
        return false;
    }
    dirty_ = false;
    Platform::StorageWritten();
    return true;
}

// A key that isn't valid UTF-8 throws std::invalid_argument from EntryJson() here too, as it does
// for floats and texts.
bool PreferenceStore::SetInt(std::string_view key, int value) {
    return Put(key, value);
}

bool PreferenceStore::SetFloat(std::string_view key, float value) {
    return Put(key, value);
}

bool PreferenceStore::SetText(std::string_view key, std::string_view value) {
    return Put(key, std::string(value));
}

// Kinds are not converted: a key set with SetFloat() to 2.0 gives `defaultValue` here.
int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    auto found = entries_.find(key);
    if (found == entries_.end() || !std::holds_alternative<int>(found->second.value))
        return defaultValue;
    return std::get<int>(found->second.value);
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    auto found = entries_.find(key);
    if (found == entries_.end() || !std::holds_alternative<float>(found->second.value))
        return defaultValue;
    return std::get<float>(found->second.value);
}

std::string PreferenceStore::GetText(std::string_view key, std::string_view defaultValue) const {
    auto found = entries_.find(key);
    if (found == entries_.end() || !std::holds_alternative<std::string>(found->second.value))
        return std::string(defaultValue);
    return std::get<std::string>(found->second.value);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return entries_.count(key) > 0;
}

std::optional<PreferenceType> PreferenceStore::TypeOf(std::string_view key) const {
    auto found = entries_.find(key);
    if (found == entries_.end())
        return std::nullopt;
    // The cast relies on PreferenceType listing Int, Float and Text in the same order as the
    // alternatives of Value.
    return PreferenceType(found->second.value.index());
}

bool PreferenceStore::DeleteKey(std::string_view key) {
    auto found = entries_.find(key);
    if (found == entries_.end())
        return true;
    entries_.erase(found);
    return Changed();
}

// Goes through Changed() even when the store is already empty, so outside a batch it still writes
// the file.
bool PreferenceStore::DeleteAll() {
    entries_.clear();
    return Changed();
}

PreferenceStore::Batch::Batch(PreferenceStore& store) : store_(store) {
    ++store_.batchDepth_;
}

// Inner batches only lower the depth. A failed write is logged but can't be returned from here, so
// call Commit() first when the outcome matters.
PreferenceStore::Batch::~Batch() {
    if (--store_.batchDepth_ == 0 && store_.dirty_)
        store_.Write();
}

// Writes even inside a nested batch, without regard to the depth. Success clears `dirty_`, so the
// destructor doesn't write again unless something changed in between.
bool PreferenceStore::Batch::Commit() {
    if (!store_.dirty_)
        return true;
    return store_.Write();
}

} // namespace corvane

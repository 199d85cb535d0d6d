/*
 * Turns a text with bracketed markup into plain text and a list of attributes whose positions and
 * lengths count code points. `ParseMarkup` walks the text once: it copies plain runs, hands a "["
 * to `ReadTag`, and keeps the indices of the attributes still open so that a closing tag can set
 * their length. Self-closing select, plural and ordinal tags turn into text on the spot, and a
 * name before the first plain colon becomes an attribute at the front of the list. Storage is
 * recycled between calls: scratch objects and set-aside attributes belong to a thread, and a
 * cleared property list keeps its old entries, so entries past its `used` count are stale.
 */
#include "script/Markup.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>

#include "script/Ascii.h"
#include "script/Value.h"

namespace corvane::script {

namespace {

// In UTF-8 the bytes after a character's first have the bits 10xxxxxx. For "é", the bytes C3 A9,
// C3 gives C0 under the mask and A9 gives 80, so the character is counted once, by its first byte.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

/// Sets `value` to the text `text`, reusing its storage when it holds a text already.
void SetText(MarkupValue& value, std::string_view text) {
    if (std::string* held = std::get_if<std::string>(&value.value))
        held->assign(text);
    else
        value.value.emplace<std::string>(text);
}

// Tries bool, integer, number and text in that order. The integer must come before the number, or
// "3" would be stored as a float.
void ParseBareValue(const std::string& text, MarkupValue& value) {
    if (text == "true" || text == "false") {
        value.value = text == "true";
        return;
    }
    int integer = 0;
    auto intResult = std::from_chars(text.data(), text.data() + text.size(), integer);
    // The whole text has to be used: "3.5" reads as 3 and stops at the point, so it goes on to the
    // number test. So does a value too large for an int, which gives an error code.
    if (!text.empty() && intResult.ec == std::errc() &&
        intResult.ptr == text.data() + text.size()) {
        value.value = integer;
        return;
    }
    float number = 0;
    // A backslash can put a space or tab into a bare value; such a value stays text, whatever
    // `ParseNumber` makes of it.
    if (ParseNumber(text, number) && text.find_first_of(" \t") == std::string::npos) {
        value.value = number;
        return;
    }
    SetText(value, text);
}

// A value that is neither an int nor a float goes through its text, so a quoted "3" counts as 3.
// `number` starts at 0 for a text that `ParseNumber` leaves it unset for.
float NumberOf(const MarkupValue& value) {
    if (const int* i = std::get_if<int>(&value.value))
        return static_cast<float>(*i);
    if (const float* f = std::get_if<float>(&value.value))
        return *f;
    float number = 0;
    ParseNumber(value.ToString(), number);
    return number;
}

// Just the value 1 is "one"; 0, 1.5 and -1 are "other".
std::string PluralCategory(float n) {
    return n == 1.0f ? "one" : "other";
}

// The last digit decides, except for numbers ending in 11, 12 and 13. 21 gives ten = 1 and hundred
// = 21, so "one"; 112 gives ten = 2 but hundred = 12, so "other".
std::string OrdinalCategory(float n) {
    // Infinity equals its own floor, so it needs a test of its own; 2.5 fails the second test.
    if (!std::isfinite(n) || std::floor(n) != n)
        return "other";
    long long i = static_cast<long long>(std::fabs(n));
    long long ten = i % 10, hundred = i % 100;
    if (ten == 1 && hundred != 11)
        return "one";
    if (ten == 2 && hundred != 12)
        return "two";
    if (ten == 3 && hundred != 13)
        return "few";
    return "other";
}

// Storage of this thread's own, reused from call to call and kept until the program ends. Not a
// thread_local object: one with a destructor is registered on its first use under the dynamic
// loader's lock, and a library being opened on another thread holds that lock for tens of
// milliseconds.
template <class T> T& ThreadScratch() {
    thread_local T* kept = nullptr;
    if (!kept) {
        // The lock is taken once per thread and type, when the object is made; later calls go
        // straight through the thread's pointer.
        static std::mutex guard;
        // A deque leaves its elements in place when it grows at the end. In a vector, a new
        // thread's object could move those that other threads already point to.
        static std::deque<T> every;
        std::lock_guard lock(guard);
        kept = &every.emplace_back();
    }
    return *kept;
}

// What `ReadTag` found between the brackets. `ParseMarkup` uses one per thread for tag after tag,
// so that the name and the property entries keep their storage.
struct Tag {
    bool closing = false;
    bool selfClosing = false;
    std::string name;
    MarkupProperties properties;

    // Needed before each `ReadTag`, which sets the two flags to true but does not reset them.
    void Clear() {
        closing = false;
        selfClosing = false;
        name.clear();
        properties.clear();
    }
};

/// Reads a tag from just after "[" up to its "]"; returns false when it is not a tag.
bool ReadTag(const std::string& text, size_t& i, Tag& tag) {
    // When the result is false, `i` and `tag` are left as far as the reading got. The caller
    // therefore passes a copy of its position.
    size_t n = text.size();
    auto skipSpace = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    // Bytes from 0x80 up belong to non-ASCII characters, so names may be written in any script.
    auto isNameChar = [](char c) {
        return IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    skipSpace();
    if (i < n && text[i] == '/') {
        tag.closing = true;
        ++i;
        skipSpace();
    }
    size_t start = i;
    while (i < n && isNameChar(text[i]))
        ++i;
    tag.name.assign(text, start, i - start);
    // A closing tag takes no properties. Its name may be empty, as in "[/]", which `ParseMarkup`
    // reads as closing everything open.
    if (tag.closing) {
        skipSpace();
        if (i < n && text[i] == ']') {
            ++i;
            return true;
        }
        return false;
    }
    if (tag.name.empty())
        return false;
    // Reads the value after "=" and leaves `i` just behind it. A quoted value stays text, so "3"
    // in quotes is not made an integer; a bare one gets its type from `ParseBareValue`.
    auto readValue = [&](MarkupValue& value) -> bool {
        skipSpace();
        if (i < n && text[i] == '"') {
            ++i;
            // A property written twice in a tag comes back with its first value, which may be a
            // number, so the text alternative is put in place first. The later value wins.
            if (!std::holds_alternative<std::string>(value.value))
                value.value.emplace<std::string>();
            std::string& quoted = std::get<std::string>(value.value);
            quoted.clear();
            while (i < n && text[i] != '"') {
                // The character after a backslash is taken as it is, so an escaped quote does not
                // end the value.
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                quoted += text[i++];
            }
            if (i >= n)
                return false;
            ++i;
            return true;
        }
        std::string& bare = ThreadScratch<std::string>();
        bare.clear();
        // A slash ends a bare value just when "]" follows it: "[img=a/b/]" gives "a/b" and a
        // self-closing tag.
        while (i < n && text[i] != ' ' && text[i] != '\t' && text[i] != ']' &&
               !(text[i] == '/' && i + 1 < n && text[i + 1] == ']')) {
            if (text[i] == '\\' && i + 1 < n)
                ++i;
            bare += text[i++];
        }
        if (bare.empty())
            return false;
        ParseBareValue(bare, value);
        return true;
    };
    skipSpace();
    // The short form "[color=red]" stores "red" under the tag's own name, as the property "color".
    if (i < n && text[i] == '=') {
        ++i;
        if (!readValue(tag.properties[tag.name]))
            return false;
    }
    while (true) {
        skipSpace();
        if (i >= n)
            return false;
        if (text[i] == ']') {
            ++i;
            return true;
        }
        if (text[i] == '/' && i + 1 < n && text[i + 1] == ']') {
            tag.selfClosing = true;
            i += 2;
            return true;
        }
        size_t nameStart = i;
        while (i < n && isNameChar(text[i]))
            ++i;
        // No name character here means that this is no tag. Without this test a stray character
        // would be taken for a property with an empty name.
        if (i == nameStart)
            return false;
        // The view points into `text`, which does not change here, so it stays valid while the
        // property list grows.
        std::string_view property(text.data() + nameStart, i - nameStart);
        skipSpace();
        if (i >= n || text[i] != '=')
            return false;
        ++i;
        if (!readValue(tag.properties[property]))
            return false;
    }
}

// Picks the property that matches the tag's "value" and returns its text. For plural with value=3,
// one="% apple" and other="% apples", the number 3 gives the key "other", and "%" becomes 3: "3
// apples".
std::string Replacement(const Tag& tag) {
    auto valueIt = tag.properties.find("value");
    std::string valueText = valueIt == tag.properties.end() ? "" : valueIt->second.ToString();
    std::string key;
    if (tag.name == "select") {
        key = valueText;
    } else {
        // A missing value counts as 0, which is "other" for both plural and ordinal.
        float number = valueIt == tag.properties.end() ? 0 : NumberOf(valueIt->second);
        key = tag.name == "plural" ? PluralCategory(number) : OrdinalCategory(number);
    }
    auto chosen = tag.properties.find(key);
    // A select whose value is the word "value" would otherwise find the "value" property itself
    // instead of a choice.
    if (chosen == tag.properties.end() || key == "value")
        chosen = tag.properties.find("other");
    std::string result = chosen == tag.properties.end() ? valueText : chosen->second.ToString();
    if (tag.name != "select") {
        std::string replaced;
        for (char c : result) {
            if (c == '%')
                replaced += valueText;
            else
                replaced += c;
        }
        result = replaced;
    }
    return result;
}

} // namespace

std::string MarkupValue::ToString() const {
    if (const std::string* s = std::get_if<std::string>(&value))
        return *s;
    if (const int* i = std::get_if<int>(&value))
        return std::to_string(*i);
    if (const float* f = std::get_if<float>(&value))
        return FormatNumber(*f);
    return std::get<bool>(value) ? "true" : "false";
}

void MarkupValue::WriteText(std::string& out) const {
    if (const std::string* s = std::get_if<std::string>(&value))
        out = *s;
    else
        out = ToString();
}

// Overwrites entries in place so that their strings keep their storage. Entries beyond
// `other.used` may stay behind with old contents; `used` is what hides them.
MarkupProperties& MarkupProperties::operator=(const MarkupProperties& other) {
    if (this == &other)
        return *this;
    for (size_t k = 0; k < other.used; ++k) {
        if (k < items.size())
            items[k] = other.items[k];
        else
            items.push_back(other.items[k]);
    }
    used = other.used;
    return *this;
}

// Looks at the first `used` entries alone, because those behind them may still hold keys from
// before a `clear`.
MarkupProperties::iterator MarkupProperties::find(std::string_view key) {
    for (size_t k = 0; k < used; ++k)
        if (items[k].first == key)
            return items.data() + k;
    return end();
}

MarkupProperties::const_iterator MarkupProperties::find(std::string_view key) const {
    for (size_t k = 0; k < used; ++k)
        if (items[k].first == key)
            return items.data() + k;
    return end();
}

// The reference is good until another key is added, which may move the entries.
MarkupValue& MarkupProperties::operator[](std::string_view key) {
    if (iterator found = find(key); found != end())
        return found->second;
    if (used == items.size())
        items.emplace_back();
    value_type& entry = items[used++];
    entry.first.assign(key);
    // A reused entry still holds its last value, so it is emptied to keep the promise of an empty
    // text for a new key.
    script::SetText(entry.second, "");
    return entry.second;
}

void MarkupProperties::SetText(std::string_view key, std::string_view text) {
    if (iterator found = find(key); found != end()) {
        script::SetText(found->second, text);
        return;
    }
    if (used == items.size())
        items.emplace_back();
    value_type& entry = items[used++];
    if (entry.first != key) // an entry used before often held this key
        entry.first.assign(key);
    script::SetText(entry.second, text);
}

const MarkupValue* MarkupAttribute::Property(std::string_view key) const {
    auto found = properties.find(key);
    return found == properties.end() ? nullptr : &found->second;
}

const MarkupAttribute* MarkupParseResult::Find(const std::string& name) const {
    for (const MarkupAttribute& attribute : attributes)
        if (attribute.name == name)
            return &attribute;
    return nullptr;
}

std::string MarkupParseResult::TextOf(const MarkupAttribute& attribute) const {
    return CodePointSubstring(text, attribute.position, attribute.length);
}

// Counts the bytes that start a character: "aé" has three bytes and gives 2.
int CodePointLength(const std::string& text) {
    int count = 0;
    for (char c : text)
        if (!IsContinuation(static_cast<unsigned char>(c)))
            ++count;
    return count;
}

namespace {
std::vector<MarkupAttribute>& SpareAttributes() {
    return ThreadScratch<std::vector<MarkupAttribute>>();
}
} // namespace

// Shrinking from 5 to 2 moves three attributes to the thread's spare list; growing takes them
// back, last in first out. One taken back still has its old name, position and properties, so the
// caller must overwrite them.
void ResizeReusing(std::vector<MarkupAttribute>& to, size_t count) {
    if (to.size() == count)
        return;
    std::vector<MarkupAttribute>& spare = SpareAttributes();
    while (to.size() > count) {
        spare.push_back(std::move(to.back()));
        to.pop_back();
    }
    while (to.size() < count) {
        if (spare.empty()) {
            to.emplace_back();
        } else {
            to.push_back(std::move(spare.back()));
            spare.pop_back();
        }
    }
}

void AssignReusing(std::vector<MarkupAttribute>& to, const std::vector<MarkupAttribute>& from) {
    if (&to == &from)
        return;
    ResizeReusing(to, from.size());
    for (size_t i = 0; i < from.size(); ++i)
        to[i] = from[i];
}

// For "aéb", position 2 gives byte 3, as "a" takes one byte and "é" two. A negative position gives
// 0 and one past the end gives the size.
size_t CodePointOffset(const std::string& text, int position) {
    // ASCII characters are one byte each: skipped without looking for continuations.
    size_t limit = std::min(text.size(), static_cast<size_t>(std::max(position, 0)));
    size_t i = FindAsciiSpecial<>(std::string_view(text).substr(0, limit), 0, true);
    // The bytes skipped so far are one character each, so the byte offset is also the character
    // index.
    int index = static_cast<int>(i);
    while (i < text.size() && index < position) {
        ++i;
        while (i < text.size() && IsContinuation(static_cast<unsigned char>(text[i])))
            ++i;
        ++index;
    }
    return i;
}

// Negative arguments count as 0, and a start past the end gives an empty text. Both loops step
// over a first byte together with its continuation bytes, so a character is not cut in two.
std::string CodePointSubstring(const std::string& text, int position, int length) {
    if (position < 0)
        position = 0;
    if (length < 0)
        length = 0;
    size_t i = 0;
    int index = 0;
    while (i < text.size() && index < position) {
        ++i;
        while (i < text.size() && IsContinuation(static_cast<unsigned char>(text[i])))
            ++i;
        ++index;
    }
    size_t start = i;
    int taken = 0;
    while (i < text.size() && taken < length) {
        ++i;
        while (i < text.size() && IsContinuation(static_cast<unsigned char>(text[i])))
            ++i;
        ++taken;
    }
    return text.substr(start, i - start);
}

// The colon is escaped too, since `ParseMarkup` would otherwise take the first one as the end of a
// character's name.
void AppendEscapedMarkup(std::string& out, const std::string& text) {
    for (char c : text) {
        if (c == '[' || c == ']' || c == '\\' || c == ':')
            out += '\\';
        out += c;
    }
}

std::string EscapeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    AppendEscapedMarkup(out, text);
    return out;
}

MarkupParseResult ParseMarkup(const std::string& text) {
    MarkupParseResult result;
    ParseMarkup(text, result);
    return result;
}

// `text` must not be `result.text`, which is emptied before the reading starts.
void ParseMarkup(const std::string& text, MarkupParseResult& result) {
    // Kept from call to call, with the attributes of `result`, so that parsing line after line
    // reuses their storage.
    std::vector<size_t>& open = ThreadScratch<std::vector<size_t>>();
    Tag& tag = ThreadScratch<Tag>();
    open.clear();
    result.text.clear();
    // Attributes of this parse so far. Those in `result.attributes` beyond this count are left
    // from an earlier parse and are set aside at the end.
    size_t used = 0;
    // Does not reset the name, so the caller has to set it. Growing the list may move the
    // attributes, which is why `open` holds indices and not pointers.
    auto addAttribute = [&]() -> MarkupAttribute& {
        if (used == result.attributes.size())
            ResizeReusing(result.attributes, used + 1);
        MarkupAttribute& attribute = result.attributes[used++];
        attribute.position = 0;
        attribute.length = 0;
        attribute.properties.clear();
        return attribute;
    };
    int length = 0;
    // Where the first plain colon stands in the result, in characters and in bytes; -1 means none
    // yet.
    int colonAt = -1;
    size_t colonByte = 0;
    auto append = [&](char c) {
        result.text += c;
        if (!IsContinuation(static_cast<unsigned char>(c)))
            ++length;
    };
    auto appendText = [&](std::string_view s) {
        for (char c : s)
            append(c);
    };
    // Any open attribute may be closed, not just the last, so that tags may overlap as in
    // "[a]x[b]y[/a]z[/b]".
    auto close = [&](size_t index) {
        MarkupAttribute& attribute = result.attributes[open[index]];
        attribute.length = length - attribute.position;
        open.erase(open.begin() + static_cast<long>(index));
    };
    size_t i = 0, n = text.size();
    result.text.reserve(n);
    while (i < n) {
        // Plain text, most of a line, is measured and copied a run at a time: ASCII up to the
        // next special character or other byte, then from such a byte anything up to the next
        // special character, its characters counted one by one.
        static constexpr auto stop = [] {
            // 0 is plain ASCII, 1 a character the loop below must look at, 2 a byte of a non-ASCII
            // character. "]" is plain, as it has a meaning just inside a tag.
            std::array<uint8_t, 256> table{};
            table['\\'] = table['['] = table[':'] = 1;
            for (int byte = 0x80; byte < 0x100; ++byte)
                table[byte] = 2;
            return table;
        }();
        size_t run = i;
        while (run < n && !stop[static_cast<unsigned char>(text[run])])
            ++run;
        // Takes one off for each continuation byte; the byte count is added below. "é!" is three
        // bytes with one continuation: -1 + 3 = 2 characters.
        if (run == i && stop[static_cast<unsigned char>(text[i])] == 2) {
            while (run < n && stop[static_cast<unsigned char>(text[run])] != 1)
                length -= IsContinuation(static_cast<unsigned char>(text[run++]));
        }
        if (run > i) {
            length += static_cast<int>(run - i);
            result.text.append(text, i, run - i);
            i = run;
            continue;
        }
        char c = text[i];
        // A backslash at the very end has nothing to escape and is kept as text. Of a character
        // with several bytes, the first is added here; the rest follow as a run that adds nothing
        // to `length`.
        if (c == '\\' && i + 1 < n) {
            append(text[i + 1]);
            i += 2;
            continue;
        }
        if (c == '[') {
            size_t tagStart = i;
            size_t after = i + 1;
            tag.Clear();
            // After a failed read just the "[" is copied, and what follows it is read again as
            // ordinary text.
            if (!ReadTag(text, after, tag)) {
                append(c);
                ++i;
                continue;
            }
            i = after;
            if (tag.closing) {
                if (tag.name.empty()) {
                    while (!open.empty())
                        close(open.size() - 1);
                    continue;
                }
                bool found = false;
                // Searches from the innermost, so of two open attributes with one name the later
                // one is closed.
                for (size_t k = open.size(); k-- > 0;) {
                    if (result.attributes[open[k]].name == tag.name) {
                        close(k);
                        found = true;
                        break;
                    }
                }
                // A closing tag that matches nothing stays in the text as it was written.
                if (!found)
                    appendText(std::string_view(text).substr(tagStart, after - tagStart));
                continue;
            }
            // The text put in does not pass through the main loop, so brackets, backslashes and
            // colons in it are literal.
            if (tag.selfClosing &&
                (tag.name == "select" || tag.name == "plural" || tag.name == "ordinal")) {
                appendText(Replacement(tag));
                continue;
            }
            MarkupAttribute& attribute = addAttribute();
            attribute.name = tag.name;
            attribute.position = length;
            attribute.properties = tag.properties;
            if (tag.name == "nomarkup" && !tag.selfClosing) {
                // The contents are copied unread up to the exact closing tag, 11 characters long,
                // or to the end. The attribute gets its length at once and does not enter `open`.
                size_t end = text.find("[/nomarkup]", i);
                size_t stop = end == std::string::npos ? n : end;
                appendText(std::string_view(text).substr(i, stop - i));
                attribute.length = length - attribute.position;
                i = end == std::string::npos ? n : end + 11;
                continue;
            }
            if (tag.selfClosing) {
                // Unless trimwhitespace is false, one blank after the tag is dropped when the
                // result is empty or ends in a blank: "a [p/] b" becomes "a b", not "a" and "b"
                // with two spaces between.
                auto trim = tag.properties.find("trimwhitespace");
                bool trimSpace = trim == tag.properties.end() || trim->second.ToString() != "false";
                bool afterSpace =
                    result.text.empty() || result.text.back() == ' ' || result.text.back() == '\t';
                if (trimSpace && afterSpace && i < n && (text[i] == ' ' || text[i] == '\t'))
                    ++i;
            } else {
                open.push_back(used - 1);
            }
            continue;
        }
        // Escaped colons, and those in `nomarkup` or replacement texts, are added elsewhere and do
        // not reach this test.
        if (c == ':' && colonAt < 0) {
            colonAt = length;
            colonByte = result.text.size();
        }
        append(c);
        ++i;
    }
    while (!open.empty())
        close(open.size() - 1);
    // "Ann: Hi" has `colonAt` 3, so `covered` starts at 4 and the blank makes it 5; the name is
    // "Ann". With nothing but white space before the colon there is no attribute.
    if (colonAt >= 0) {
        std::string_view name(result.text.data(), colonByte);
        size_t begin = 0, end = name.size();
        while (begin < end && IsAsciiSpace(static_cast<unsigned char>(name[begin])))
            ++begin;
        while (end > begin && IsAsciiSpace(static_cast<unsigned char>(name[end - 1])))
            --end;
        name = name.substr(begin, end - begin);
        if (!name.empty()) {
            int covered = colonAt + 1;
            size_t byte = colonByte + 1;
            while (byte < result.text.size() &&
                   (result.text[byte] == ' ' || result.text[byte] == '\t')) {
                ++byte;
                ++covered;
            }
            // Built last and moved to the front, so that the others keep their storage.
            MarkupAttribute& character = addAttribute();
            character.name = "character";
            character.position = 0;
            character.length = covered;
            character.properties.SetText("name", name);
            // Moves the last attribute to the front and the others one place back. This shifts
            // their indices, so `open` has to be empty by now.
            std::rotate(result.attributes.begin(),
                        result.attributes.begin() + static_cast<long>(used - 1),
                        result.attributes.begin() + static_cast<long>(used));
        }
    }
    ResizeReusing(result.attributes, used);
}

} // namespace corvane::script

#pragma once
// Markup in line texts: attributes such as `[b]bold[/b]`, `[p/]` or `[mind mind="..."]`, and the
// replacement markers select, plural and ordinal.
//
// Positions and lengths count characters (Unicode code points), not bytes; use
// `CodePointSubstring` to cut a text by them.

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::script {

/// A property value: text, integer, number or bool, as it was written.
struct MarkupValue {
    std::variant<std::string, int, float, bool> value;

    /// The value as text (numbers in their shortest form, booleans as "true"/"false").
    std::string ToString() const;
    /// Writes `ToString()` into `out`, reusing its storage.
    void WriteText(std::string& out) const;
    bool IsString() const { return std::holds_alternative<std::string>(value); }
    bool IsInteger() const { return std::holds_alternative<int>(value); }
    bool IsNumber() const { return std::holds_alternative<float>(value); }
    bool IsBool() const { return std::holds_alternative<bool>(value); }
};

/// An attribute's properties by name, in the order they were first written. An attribute has a
/// handful at most, so they are a flat list; `clear` and assigning keep the storage of the
/// entries, so that attributes built again and again in one place stop allocating.
class MarkupProperties {
public:
    using value_type = std::pair<std::string, MarkupValue>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    MarkupProperties() = default;
    MarkupProperties(const MarkupProperties& other)
        : items(other.begin(), other.end()), used(other.used) {}
    MarkupProperties(MarkupProperties&& other) noexcept
        : items(std::move(other.items)), used(other.used) {
        other.items.clear();
        other.used = 0;
    }
    MarkupProperties& operator=(const MarkupProperties& other);
    MarkupProperties& operator=(MarkupProperties&& other) noexcept {
        items.swap(other.items);
        std::swap(used, other.used);
        return *this;
    }

    iterator begin() { return items.data(); }
    iterator end() { return items.data() + used; }
    const_iterator begin() const { return items.data(); }
    const_iterator end() const { return items.data() + used; }
    size_t size() const { return used; }
    bool empty() const { return used == 0; }
    size_t count(std::string_view key) const { return find(key) == end() ? 0 : 1; }
    iterator find(std::string_view key);
    const_iterator find(std::string_view key) const;
    /// The value of `key`, added (as an empty text) when missing.
    MarkupValue& operator[](std::string_view key);
    /// Makes the value of `key` the text `text`, adding the key when missing.
    void SetText(std::string_view key, std::string_view text);
    void clear() { used = 0; }

private:
    std::vector<value_type> items;
    size_t used = 0;
};

/// One attribute: its name, the characters it covers and its properties. A self-closing
/// attribute (`[p/]`) has length 0. `[name=value]` gives the property `name` the value.
struct MarkupAttribute {
    std::string name;
    int position = 0;
    int length = 0;
    MarkupProperties properties;

    /// Returns the property `name`, or nullptr.
    const MarkupValue* Property(std::string_view name) const;
};

/// A text with its markup removed and the attributes found in it, in the order they opened.
struct MarkupParseResult {
    std::string text;
    std::vector<MarkupAttribute> attributes;

    /// Returns the first attribute called `name`, or nullptr.
    const MarkupAttribute* Find(const std::string& name) const;
    /// Returns the characters that `attribute` covers.
    std::string TextOf(const MarkupAttribute& attribute) const;
};

/// Parses markup out of `text`. `\` makes the next character literal; `[nomarkup]…[/nomarkup]`
/// keeps its contents literal; `[/]` closes every open attribute; an attribute still open at the
/// end runs to the end. A "[" that does not start a well-formed tag is kept as text, so parsing
/// never fails. If the text (outside markup) holds a ":" the part before it is the character
/// name: an attribute "character" with the property "name" covers it, the colon and the white
/// space after it. Replacement markers are replaced by their text:
/// - `[select value=V a="…" b="…"/]` by the property named V (else "other", else V);
/// - `[plural value=N one="…" other="…"/]` by the English plural category of N;
/// - `[ordinal value=N one="%st" two="%nd" few="%rd" other="%th"/]` by the English ordinal
///   category of N; in both a "%" is replaced by N.
MarkupParseResult ParseMarkup(const std::string& text);
/// The same into `out`, reusing the storage it holds from earlier parses.
void ParseMarkup(const std::string& text, MarkupParseResult& out);

/// Makes `to` hold `count` attributes: extra ones are set aside and missing ones taken from
/// those set aside before (on this thread), so that their storage is used again.
void ResizeReusing(std::vector<MarkupAttribute>& to, size_t count);
/// Makes `to` a copy of `from`, reusing the storage of `to`'s attributes and of those set aside.
void AssignReusing(std::vector<MarkupAttribute>& to, const std::vector<MarkupAttribute>& from);

/// Escapes "[", "]" and "\" so that `text` reads literally inside markup.
std::string EscapeMarkup(const std::string& text);
/// Appends `EscapeMarkup(text)` to `out`.
void AppendEscapedMarkup(std::string& out, const std::string& text);

/// Number of code points in `text`.
int CodePointLength(const std::string& text);

/// The byte offset of code point `position` of `text` (clamped to the text).
size_t CodePointOffset(const std::string& text, int position);

/// The `length` code points of `text` starting at code point `position` (clamped to the text).
std::string CodePointSubstring(const std::string& text, int position, int length);

} // namespace corvane::script

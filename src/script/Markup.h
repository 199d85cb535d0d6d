#pragma once
// Markup in line texts: attributes such as `[b]bold[/b]`, `[p/]` or `[mind mind="..."]`, and the
// replacement markers select, plural and ordinal.
//
// Positions and lengths count characters (Unicode code points), not bytes; use
// `CodePointSubstring` to cut a text by them.

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace corvane::script {

/// A property value: text, integer, number or bool, as it was written.
struct MarkupValue {
    std::variant<std::string, int, float, bool> value;

    /// The value as text (numbers in their shortest form, booleans as "true"/"false").
    std::string ToString() const;
    bool IsString() const { return std::holds_alternative<std::string>(value); }
    bool IsInteger() const { return std::holds_alternative<int>(value); }
    bool IsNumber() const { return std::holds_alternative<float>(value); }
    bool IsBool() const { return std::holds_alternative<bool>(value); }
};

/// One attribute: its name, the characters it covers and its properties. A self-closing
/// attribute (`[p/]`) has length 0. `[name=value]` gives the property `name` the value.
struct MarkupAttribute {
    std::string name;
    int position = 0;
    int length = 0;
    std::map<std::string, MarkupValue> properties;

    /// Returns the property `name`, or nullptr.
    const MarkupValue* Property(const std::string& name) const;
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

/// Escapes "[", "]" and "\" so that `text` reads literally inside markup.
std::string EscapeMarkup(const std::string& text);

/// Number of code points in `text`.
int CodePointLength(const std::string& text);

/// The `length` code points of `text` starting at code point `position` (clamped to the text).
std::string CodePointSubstring(const std::string& text, int position, int length);

} // namespace corvane::script

#pragma once
// Character classes of the script language, which are ASCII ones whatever the host's locale:
// the <cctype> functions are calls into the C library that consult the locale, and the scanners
// ask them of every character.

namespace corvane::script {

constexpr bool IsAsciiSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr bool IsAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAsciiAlpha(unsigned char c) {
    return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}
constexpr bool IsAsciiAlnum(unsigned char c) {
    return IsAsciiAlpha(c) || IsAsciiDigit(c);
}

} // namespace corvane::script

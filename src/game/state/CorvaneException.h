#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::game {

/// The game's own failures. Lookups that must succeed raise one of these; each carries only its
/// message, and no component catches them: they end the frame with a readable reason.
class CorvaneException : public std::runtime_error {
public:
    explicit CorvaneException(const std::string& message);

    /// The fixed text that describes the failure (same as what()).
    std::string Message() const { return what(); }
};

/// Adding something under a name that is already taken.
/// Message: The ELEMENT_TYPE "element" already exists and should not be added again.
class AlreadyExistsException : public CorvaneException {
public:
    AlreadyExistsException(std::string_view element_type, std::string_view element);
};

/// Reaching for something under a name that nothing has.
/// Message: The ELEMENT_TYPE "element" does not exist but an attempt was made to access it.
class DoesntExistException : public CorvaneException {
public:
    DoesntExistException(std::string_view element_type, std::string_view element);
};

/// A text that had to be read as a value and could not be.
/// Message: Attempt to parse a string went bad. The string was "parse_str"
class BadParseException : public CorvaneException {
public:
    explicit BadParseException(std::string_view parse_str);
};

} // namespace corvane::game

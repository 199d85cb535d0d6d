/*
 * Builds the wording of the game's exceptions. The two about elements share ElementMessage, which
 * upper-cases the kind and quotes the name; the text ends up in std::runtime_error, which keeps
 * its own copy, so the views passed in need only last through the constructor.
 */
#include "game/state/CorvaneException.h"

namespace corvane::game {

namespace {

// Element kinds are program names (GUI, GameObject, ...), so folding ASCII letters is enough;
// bytes of other scripts pass through untouched.
std::string ToUpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// Only the kind is folded, the element keeps its letter case: "string" and "Door" with the ending
// of DoesntExistException give: The STRING "Door" does not exist but an attempt was made to access
// it.
std::string ElementMessage(std::string_view element_type, std::string_view element,
                           std::string_view ending) {
    std::string message = "The ";
    message += ToUpperAscii(element_type);
    message += " \"";
    message += element;
    message += "\" ";
    message += ending;
    return message;
}

} // namespace

CorvaneException::CorvaneException(const std::string& message) : std::runtime_error(message) {}

AlreadyExistsException::AlreadyExistsException(std::string_view element_type,
                                               std::string_view element)
    : CorvaneException(
          ElementMessage(element_type, element, "already exists and should not be added again.")) {}

DoesntExistException::DoesntExistException(std::string_view element_type, std::string_view element)
    : CorvaneException(ElementMessage(element_type, element,
                                      "does not exist but an attempt was made to access it.")) {}

BadParseException::BadParseException(std::string_view parse_str)
    : CorvaneException("Attempt to parse a string went bad. The string was \"" +
                       std::string(parse_str) + "\"") {}

} // namespace corvane::game

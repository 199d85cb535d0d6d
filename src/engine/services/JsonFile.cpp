/*
 * Reads files into memory and turns JSON text into documents, reporting faults as ContentError
 * with a file name and, where known, a line and column. ReadJsonFile passes its text to
 * ParseJsonText, which checks the nesting depth first and then runs the nlohmann parser,
 * translating the library's exceptions.
 */
#include "engine/services/JsonFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/services/ContentError.h"

namespace corvane {

std::string ReadTextFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ContentError(file.string(), "", std::string("cannot open: ") + std::strerror(errno));
    std::ostringstream buffer;
    // An empty file inserts nothing, which sets failbit on `buffer`, not on `in`; the result is
    // then simply "".
    buffer << in.rdbuf();
    if (in.bad())
        throw ContentError(file.string(), "", "read failed");
    return std::move(buffer).str();
}

nlohmann::json ReadJsonFile(const std::filesystem::path& path, const std::string& displayName) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ContentError(displayName, "", "cannot be read");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return ParseJsonText(std::move(buffer).str(), displayName);
}

std::string LineColumnAt(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

void CheckJsonDepth(std::string_view text, const std::string& file) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that in "a\"[b" the inner quote does not end the
            // string and the bracket is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // 512 open levels pass; the bracket that would open the 513th is the one reported.
            if (++depth > MAX_JSON_DEPTH)
                throw ContentError(file, LineColumnAt(text, i),
                                   "arrays and objects nest deeper than " +
                                       std::to_string(MAX_JSON_DEPTH) + " levels");
        } else if (c == ']' || c == '}') {
            // Neither matching kinds nor surplus closing brackets are checked here; the parser
            // rejects those afterwards.
            --depth;
        }
    }
}

nlohmann::json ParseJsonText(std::string_view text, const std::string& file) {
    CheckJsonDepth(text, file);
    // parse_error derives from nlohmann's exception class, so its handler has to come first.
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        // The parser reports the 1-based position of the last byte it read, i.e. the offending one.
        std::size_t offset = error.byte > 0 ? error.byte - 1 : 0;
        std::string reason = error.what();
        // Drop the library's "[json.exception.parse_error.101] parse error at line 1, column 2: "
        // prefix: the place is reported on its own.
        if (auto colon = reason.find(": "); colon != std::string::npos)
            reason = reason.substr(colon + 2);
        throw ContentError(file, LineColumnAt(text, offset), "malformed JSON: " + reason);
    } catch (const nlohmann::json::exception& error) {
        // A number too large for a double ("1e400") is not a syntax error but is as faulty; the
        // library names the number, which leads back to its place.
        std::string reason = error.what();
        if (auto colon = reason.find("] "); colon != std::string::npos)
            reason = reason.substr(colon + 2);
        // The place stays empty when the message quotes nothing or the quoted text is not found.
        // For {"a":1e400} the message quotes 1e400, which is first found at offset 5, so the place
        // is "1:6".
        std::string place;
        if (auto open = reason.find('\''), close = reason.rfind('\'');
            open != std::string::npos && close > open + 1)
            if (auto at = text.find(reason.substr(open + 1, close - open - 1));
                at != std::string_view::npos)
                place = LineColumnAt(text, at);
        throw ContentError(file, place, "malformed JSON: " + reason);
    }
}

} // namespace corvane

// Feeds arbitrary text to template loading: the JSON reader, then the builder with every
// registered component. Faults must come out as content errors, never as crashes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Template.h"
#include "engine/services/ContentError.h"
#include "engine/services/JsonFile.h"
#include "engine/services/Log.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Log::SetSink([](Log::Level, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        nlohmann::json doc = ParseJsonText(text, "Fuzz.json");
        std::unique_ptr<Object> root = BuildTemplate(doc, "Fuzz.json", {});
        (void)DumpTemplate(*root);
    } catch (const ContentError&) {
    }
    return 0;
}

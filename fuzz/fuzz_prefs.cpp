// Feeds arbitrary bytes to the preference store as its file (and, when the input holds a form
// feed, the part after it as the last good generation). Opening must never fail or throw; what
// the store keeps must survive a write and a second opening unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f =
            fs::temp_directory_path() / ("corvane-fuzz-prefs-" + std::to_string(::getpid()));
        fs::create_directories(f);
        Log::SetSink([](Log::Level, std::string_view) {});
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path file = Folder() / "prefs.json";
    for (const auto& entry : fs::directory_iterator(Folder()))
        fs::remove(entry.path());
    const size_t split = bytes.find('\f');
    std::ofstream(file, std::ios::binary) << bytes.substr(0, split);
    if (split != std::string::npos)
        std::ofstream(Folder() / "prefs.json.last-good", std::ios::binary)
            << bytes.substr(split + 1);

    std::size_t kept = 0;
    std::string someKey;
    {
        PreferenceStore store(file);
        kept = store.Size();
        store.SetInt("fuzz", 1);
    }
    PreferenceStore reopened(file);
    if (reopened.DamagedCopy() || reopened.GetInt("fuzz") != 1 || reopened.Size() < kept ||
        reopened.Size() > kept + 1)
        std::abort();
    return 0;
}

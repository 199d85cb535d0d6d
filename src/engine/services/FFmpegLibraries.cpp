/*
 * Opens FFmpeg's shared libraries with dlopen on a background thread and fills the function table
 * with dlsym. StartLoading launches Load once; Failure() and FFmpeg() both go through Get, which
 * starts the loading if need be and blocks until the shared result is there.
 */
#include "engine/services/FFmpegFunctions.h"

#include <dlfcn.h>

#include <atomic>
#include <future>
#include <mutex>

namespace corvane {

namespace {

struct Loaded {
    FFmpegFunctions functions;
    std::string failure;
};

// Each library by the name the headers built against give it (its major version), so that the
// one opened is the one the program was compiled for.
std::string SharedName(const char* library, int major) {
    // For avutil with major version 59 this gives "libavutil.so.59".
    return std::string("lib") + library + ".so." + std::to_string(major);
}

Loaded Load() {
    Loaded loaded;
    struct Library {
        const char* name;
        int major;
        void* handle = nullptr;
    } libraries[] = {
        {"avutil", LIBAVUTIL_VERSION_MAJOR},     {"swresample", LIBSWRESAMPLE_VERSION_MAJOR},
        {"swscale", LIBSWSCALE_VERSION_MAJOR},   {"avcodec", LIBAVCODEC_VERSION_MAJOR},
        {"avformat", LIBAVFORMAT_VERSION_MAJOR},
    };
    // Kept open for the rest of the run: decoders may run until the program ends.
    for (Library& library : libraries) {
        const std::string file = SharedName(library.name, library.major);
        // RTLD_LOCAL keeps the symbols out of the global scope, so they are found through the
        // handle. RTLD_LAZY puts off binding functions until they are first called.
        library.handle = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!library.handle) {
            const char* why = ::dlerror();
            loaded.failure = "FFmpeg's library " + file + " cannot be opened" +
                             (why ? std::string(": ") + why : std::string());
            return loaded;
        }
    }
    // Finds the handle by the library name used in the macro list. A name absent from the array
    // above would give a null handle.
    auto handle = [&libraries](const char* name) {
        for (const Library& library : libraries)
            if (std::string(library.name) == name)
                return library.handle;
        return static_cast<void*>(nullptr);
    };
// #library and #name turn the list's words into the strings that the handle lookup and dlsym need.
// The first missing symbol is kept as the failure; later ones do not overwrite it.
#define CORVANE_FFMPEG_RESOLVE(library, name)                                                      \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle(#library), #name)); \
    if (!loaded.functions.name && loaded.failure.empty())                                          \
        loaded.failure = "FFmpeg's library lib" #library " has no " #name;
    CORVANE_FFMPEG_FUNCTIONS(CORVANE_FFMPEG_RESOLVE)
#undef CORVANE_FFMPEG_RESOLVE
    return loaded;
}

std::once_flag started;
std::atomic<bool> requested{false};
std::shared_future<Loaded> pending;

// The reference points into the shared state that `pending` holds, so it stays valid after the
// call.
const Loaded& Get() {
    FFmpegLibraries::StartLoading();
    return pending.get();
}

} // namespace

namespace FFmpegLibraries {

void StartLoading() {
    std::call_once(started, [] {
        // Set before the thread starts, and atomic because Requested() reads it without passing
        // through call_once.
        requested = true;
        pending = std::async(std::launch::async, Load).share();
    });
}

bool Requested() {
    return requested.load();
}

const std::string& Failure() {
    return Get().failure;
}

} // namespace FFmpegLibraries

const FFmpegFunctions& FFmpeg() {
    return Get().functions;
}

} // namespace corvane

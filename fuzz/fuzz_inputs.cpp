// Feeds arbitrary text to the scripted input format and plays whatever parses for a few hundred
// frames: bad lines must be reported as errors, and no script can crash the player.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/input/InputScript.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        InputScript script = InputScript::Parse(text, "fuzz.inputs");
        InputScriptPlayer player(std::move(script));
        InputDevices devices;
        player.SetObjectLocator([](const std::string& path) -> std::optional<Vec2> {
            if (path.size() % 2)
                return Vec2{float(path.size()), 1};
            return std::nullopt;
        });
        for (int frame = 0; frame < 300 && !player.Finished(); ++frame) {
            devices.BeginFrame();
            player.Apply(frame, frame / 60.0, devices);
        }
    } catch (const InputScriptError&) {
    }
    return 0;
}

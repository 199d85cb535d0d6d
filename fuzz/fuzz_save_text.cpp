// Feeds arbitrary text to the save text reader. Whatever it accepts must write back to a text
// that reads again to the same record: a slot that loads once loads every time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/state/GameState.h"

using corvane::game::GameState;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<GameState> state = GameState::FromJson(text, &error);
    if (!state)
        return 0;
    const std::string written = state->ToJson();
    std::optional<GameState> again = GameState::FromJson(written, &error);
    if (!again || again->ToJson() != written)
        std::abort();
    return 0;
}

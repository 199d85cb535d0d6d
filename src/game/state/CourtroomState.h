#pragma once

#include <string>

namespace corvane::game {

/// The five camera views of the courtroom. The numbers are what a save text holds.
enum class CourtroomView : int {
    Defense = 0,
    Prosecution = 1,
    Witness = 2,
    Judge = 3,
    Assistant = 4,
};

/// What the courtroom shows at a safe point, kept in the playthrough record so that a restore
/// can rebuild the same view. Plain data; the courtroom handler fills and reads it.
struct CourtroomState {
    std::string defenseEmotion;
    std::string prosecutionEmotion;
    CourtroomView view = CourtroomView::Defense;
    bool wideShot = false;
    bool wideShotEnding = false;
};

} // namespace corvane::game

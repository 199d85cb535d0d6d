#pragma once
// The dialogue box. This declaration is, for now, only the home of `progressBlock`: the
// counter that GUIs raise while they are open so that the progress input does not advance the
// dialogue, and lower again when they close. The dialogue box itself (lines, text reveal,
// testimony) is built onto this class; until then, the counter is all that lives here.

namespace corvane::game {

class DialogueGUI {
public:
    /// Open blockers of the progress input; while above 0 the dialogue does not advance.
    static inline int progressBlock = 0;
};

} // namespace corvane::game

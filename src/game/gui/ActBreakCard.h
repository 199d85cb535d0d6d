#pragma once
// The card behind the act break's save question: the episode's name and the part that has just
// ended, so that the pause reads as the end of an act and not as a blank screen with a question.
// The act break loads it with its question when the content's GUI registry has it and takes it
// away with the answer; the automated playthrough, which asks nothing, shows none.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>

namespace corvane {
class Text;
}

namespace corvane::game {

class ActBreakCard : public Component {
public:
    // Authored.
    Ref<Text> episodeTitle;
    Ref<Text> partLine;

    void Fields(FieldVisitor& f) override;

    /// Shows `episodeName` (the title's authored text stays when it is empty) and "End of Part "
    /// followed by `part`.
    void Fill(const std::string& episodeName, int part);
};

} // namespace corvane::game

/*
 * Fills the act-break card's two texts, passing over either one that is not set.
 */
#include "game/gui/ActBreakCard.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/Text.h"

namespace corvane::game {

CORVANE_COMPONENT(ActBreakCard);

void ActBreakCard::Fields(FieldVisitor& f) {
    f("episodeTitle", episodeTitle);
    f("partLine", partLine);
}

void ActBreakCard::Fill(const std::string& episodeName, int part) {
    if (Text* title = episodeTitle.Get(); title && !episodeName.empty())
        title->SetText(episodeName);
    // The number is shown as given: 2 reads "End of Part 2".
    if (Text* line = partLine.Get())
        line->SetText("End of Part " + std::to_string(part));
}

} // namespace corvane::game

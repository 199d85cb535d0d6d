/*
 * Drives repeated play cycles as a state machine that moves on once per finished frame. Each call
 * checks the current phase against the frame's counters, then waits by returning "", acts and sets
 * the next phase, or returns a reason to stop that names the cycle. A title counts as reached when
 * the scene load count differs from the one stored in loadsBefore_ and the menu is up, so that
 * baseline has to be renewed before the next arrival is awaited.
 */
#include "app/corvane/Soak.h"

#include "engine/services/Platform.h"
#include "game/state/SaveHandler.h"

namespace corvane::app {

std::string Soak::BackToTitle(const Frame& frame, Phase next) {
    // Stored before the press, so that only a rebuild after this frame can pass for the new title.
    loadsBefore_ = frame.sceneLoads;
    phase_ = next;
    if (std::string error = FrontEndShortcut::ReturnToTitle(); !error.empty())
        return "soak cycle " + std::to_string(cycle_) + ": " + error;
    return "";
}

std::string Soak::AfterFrame(const Frame& frame, FrontEndShortcut& shortcut) {
    const std::string cycle = "soak cycle " + std::to_string(cycle_) + ": ";
    // The title is back once the scene has been rebuilt and its menu is up again.
    const bool onNewTitle = frame.sceneLoads != loadsBefore_ && FrontEndShortcut::TitleMenuShown();
    switch (phase_) {
    case Phase::NewGame:
        if (!FrontEndShortcut::TitleMenuShown())
            return "";
        if (std::string error = shortcut.BeginNewGame(episode_); !error.empty())
            return cycle + "episode " + std::to_string(episode_) + ": " + error;
        // Lines are counted over the whole run: with 75 ended here, this cycle's save falls due at
        // 105.
        linesAtStart_ = frame.linesEnded;
        phase_ = Phase::UntilSave;
        return "";
    case Phase::UntilSave: {
        const int lines = frame.linesEnded - linesAtStart_;
        if (frame.dialogueCompleted && lines < SAVE_AFTER_LINES)
            return cycle + "the episode ended after " + std::to_string(lines) +
                   " lines, before the soak's save after " + std::to_string(SAVE_AFTER_LINES);
        if (lines < SAVE_AFTER_LINES)
            return "";
        game::SaveHandler* saves = game::SaveHandler::instance.Get();
        if (!saves || !saves->SaveToSlot(slot_))
            return cycle + "the game could not be saved into slot " + std::to_string(slot_);
        return BackToTitle(frame, Phase::TitleToLoad);
    }
    case Phase::TitleToLoad:
        if (!onNewTitle)
            return "";
        if (std::string error = shortcut.BeginLoad(slot_); !error.empty())
            return cycle + "slot " + std::to_string(slot_) + ": " + error;
        // The title being left already passes as new; without a fresh baseline UntilEnd could take
        // it for the episode's end.
        loadsBefore_ = frame.sceneLoads;
        phase_ = Phase::UntilEnd;
        return "";
    case Phase::UntilEnd:
        // An episode that ends by going back to the title has ended the cycle by itself.
        if (onNewTitle && !shortcut.Pending()) {
            phase_ = Phase::TitleAtEnd;
            // Goes one level deep: loadsBefore_ is unchanged, so TitleAtEnd sees the same new
            // title and ends the cycle within this frame.
            return AfterFrame(frame, shortcut);
        }
        // The dialogue of the loaded game runs out only once the restore has started it.
        if (!frame.dialogueCompleted || shortcut.Pending())
            return "";
        return BackToTitle(frame, Phase::TitleAtEnd);
    case Phase::TitleAtEnd:
        if (!onNewTitle)
            return "";
        if (onCycleEnded)
            onCycleEnded(cycle_, Platform::ResidentBytes());
        if (cycle_ >= cycles_) {
            phase_ = Phase::Finished;
            return "";
        }
        ++cycle_;
        phase_ = Phase::NewGame;
        return "";
    case Phase::Finished:
        return "";
    }
    return "";
}

} // namespace corvane::app

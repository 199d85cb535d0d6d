#pragma once
// The soak: one episode played again and again in one process, so that whatever a long session
// leaks shows as growth of the resident memory from cycle to cycle. Each cycle goes the way a
// player's evening would: from the title's menu, New Game of the episode (through the restore);
// the automated playthrough plays until SAVE_AFTER_LINES lines have ended, the game is saved
// into the soak's slot and the toolbar takes it back to the title; from the title the slot is
// loaded (through the restore again) and played on to the end of the episode's dialogue; the
// toolbar takes it back to the title, and once the title's menu is up the cycle ends with its
// resident memory measured.

#include "app/corvane/FrontEndShortcut.h"

#include <cstddef>
#include <functional>
#include <string>

namespace corvane::app {

class Soak {
public:
    /// How many lines of a cycle end before its save is taken.
    static constexpr int SAVE_AFTER_LINES = 30;

    /// Plays `cycles` cycles of `episode`, saving into `slot`.
    Soak(int cycles, int episode, int slot) : cycles_(cycles), episode_(episode), slot_(slot) {}

    /// Called with each cycle as it ends on the title: its number (from 1) and resident bytes.
    std::function<void(int cycle, size_t residentBytes)> onCycleEnded;

    /// What the run loop saw by the end of a frame.
    struct Frame {
        int linesEnded = 0;             ///< lines ended since the run began
        bool dialogueCompleted = false; ///< the dialogue ran out during this frame
        int sceneLoads = 0;             ///< times the scene has been (re)built
    };

    /// Moves the cycle on after a frame; `shortcut` presses the title's buttons.
    /// \returns why the soak cannot go on, or "".
    std::string AfterFrame(const Frame& frame, FrontEndShortcut& shortcut);

    /// Whether every cycle has ended.
    bool Finished() const { return phase_ == Phase::Finished; }
    /// The cycle under way (from 1), or the last one when finished.
    int Cycle() const { return cycle_; }

private:
    enum class Phase {
        NewGame,     ///< waiting for the title's menu, to start the episode from it
        UntilSave,   ///< playing the new game up to the save
        TitleToLoad, ///< back to the title, to load the save from it
        UntilEnd,    ///< playing the loaded game to the end of its dialogue
        TitleAtEnd,  ///< back to the title, where the cycle ends
        Finished,
    };

    std::string BackToTitle(const Frame& frame, Phase next);

    int cycles_;
    int episode_;
    int slot_;
    int cycle_ = 1;
    Phase phase_ = Phase::NewGame;
    int linesAtStart_ = 0;
    int loadsBefore_ = 0;
};

} // namespace corvane::app

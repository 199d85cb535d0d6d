#pragma once
// The notes: the "Items" element. It shows one kind of collected evidence at a time (clues,
// spells or profiles, one tab each) as a grid of icons, and the selected entry in detail through
// the evidence display it derives from.
//
// It works in two modes. Browsing (opened from the main toolbar: load "Items", then
// SetPresentMode(false)) only shows. Presenting (an option view: "LoadPresent" makes it the
// active one, or the present prompt calls ResolveOptions directly) takes an option set in which
// each option but the last two names the evidence that leads to it, several names joined by "|";
// option N − 2 is taken for any other entry and option N − 1 when the player closes the notes.
// The player picks an entry and presents it, and the script goes on with the option it stands
// for. Under the automated playthrough it presents by itself, walking the options from the last
// one that names held evidence downwards.
//
// When it first runs it opens the clue tab and holds the dialogue (DialogueGUI::progressBlock)
// until it is destroyed; it is destroyed by presenting, by closing, or by the automated choice.

#include "game/gui/EvidenceDisplay.h"

#include <string>
#include <utility>
#include <vector>

namespace corvane {
class Object;
}

namespace corvane::game {

class InventoryButton;

class NotesListGUI : public EvidenceDisplay {
public:
    enum class EvidenceType { Clue = 0, Spell = 1, Profile = 2 };

    /// The three tabs.
    Ref<Button> clueButton;
    Ref<Button> spellsButton;
    Ref<Button> profilesButton;
    /// Authored: the icon grid in reading order, four per row.
    std::vector<Ref<InventoryButton>> inventoryButtons;
    /// Presents the selected entry; its clicks run PresentButton().
    Ref<Button> presentButton;
    /// Shown while an entry is selected, hidden while none is.
    std::vector<Ref<Object>> presentFields;
    /// The close control; its clicks run Close().
    Ref<Button> closeButton;

    /// Present mode: evidence name to option index.
    std::vector<std::pair<std::string, int>> options;
    /// The option index the selected entry stands for.
    int currentIndex = 0;
    /// Present mode: where the choice goes; empty while browsing.
    OptionSelected nextAction;
    /// Present mode: the option for closing, and the one for an entry that matches no option.
    int backIndex = 0;
    int defaultIndex = 0;

    void Fields(FieldVisitor& f) override;

    /// Waits one frame.
    Sequence Show() override;
    /// Destroys the element's instance, then waits one frame.
    Sequence Hide() override;
    /// Present mode begins: the options become the evidence-to-option table.
    void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                        OptionSelected onOptionSelected) override;
    /// Selects `evidence` (its option becomes `currentIndex`) and shows it.
    void DisplayEvidence(const Evidence* evidence) override;

    /// Opens a tab: the collected entries of that kind fill the grid, the first one shown.
    void TabClick(EvidenceType evidence);
    /// The form the tab buttons are bound to: 0 clues, 1 spells, 2 profiles.
    void TabClick(int evidence);
    /// Shows or hides the present button.
    void SetPresentMode(bool presenting);
    /// Reports `currentIndex` to `nextAction`, then hides the notes.
    void PresentButton();
    /// Reports `backIndex` when presenting, then hides the notes.
    void Close();

    /// Reports, once per node and name, each evidence name in the options but the last two that
    /// no library knows: presenting can never choose that option.
    static void ReportUnknownEvidence(const std::vector<script::Option>& dialogueOptions);

    /// The open tab, or -1 before the first one opens.
    int OpenTab() const { return openTab_; }
    /// The entries of the open tab, in the order collected.
    const std::vector<const Evidence*>& Entries() const { return entries_; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    void AutoInit(const std::vector<script::Option>& dialogueOptions,
                  const OptionSelected& onOptionSelected) override;
    Sequence AutoResolve(std::vector<script::Option> dialogueOptions,
                         OptionSelected onOptionSelected) override;

private:
    void SetCurrentIndex(const Evidence* evidence);
    void StartHide();
    /// The present button shows in present mode while an entry is selected.
    void ShowPresentButton();

    int openTab_ = -1;
    std::vector<const Evidence*> entries_;
    const Evidence* selected_ = nullptr;
    bool presenting_ = false;
    bool blocking_ = false;
};

} // namespace corvane::game

/*
 * Shows the collected clues, spells and profiles in one grid of reused slots, a tab at a time, and
 * doubles as the option view for presenting evidence. Opening a tab looks the collected names up
 * in the libraries, fills the slots and selects the first entry; selecting an entry also finds the
 * option index it would present. ResolveOptions supplies the option table and the callback, and
 * the presence of that callback separates presenting from browsing. The automated walk keeps its
 * position in the game state, from the default option down to the first.
 */
#include "game/gui/NotesListGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Strings.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/InventoryButton.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/ItemLibrary.h"
#include "game/stage/SpellLibrary.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>
#include <cctype>

namespace corvane::game {

CORVANE_COMPONENT(NotesListGUI);

namespace {

// The evidence names of one present option: its text split at "|", each part trimmed.
std::vector<std::string> Parts(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Adds a part per round and one after the last bar, so the result is never empty: "Knife |
    // Rope" gives two names, "Knife|" gives Knife and an empty part, and an empty text gives one
    // empty part. AutoResolve relies on this when it takes the front part.
    while (true) {
        size_t bar = text.find('|', start);
        parts.push_back(std::string(Trim(std::string_view(text).substr(
            start, bar == std::string::npos ? std::string::npos : bar - start))));
        if (bar == std::string::npos)
            return parts;
        start = bar + 1;
    }
}

const char* TabName(NotesListGUI::EvidenceType kind) {
    switch (kind) {
    case NotesListGUI::EvidenceType::Clue:
        return "clue";
    case NotesListGUI::EvidenceType::Spell:
        return "spell";
    case NotesListGUI::EvidenceType::Profile:
        return "profile";
    }
    return "";
}

// Searches the library of the given kind alone. A library that is not there gives nullptr, which
// callers treat like an unknown name.
const Evidence* FindEvidence(NotesListGUI::EvidenceType kind, const std::string& name) {
    switch (kind) {
    case NotesListGUI::EvidenceType::Clue:
        if (const ItemLibrary* items = ItemLibrary::instance.Get())
            return items->GetItem(name);
        return nullptr;
    case NotesListGUI::EvidenceType::Spell:
        if (const SpellLibrary* spells = SpellLibrary::instance.Get())
            return spells->GetSpell(name);
        return nullptr;
    case NotesListGUI::EvidenceType::Profile:
        if (const CharacterLibrary* characters = CharacterLibrary::instance.Get())
            return characters->GetCharacter(name);
        return nullptr;
    }
    return nullptr;
}

// Whether any library knows `name`. The character list is searched by hand because the
// library's own lookup reports every name it lacks, and most names here are clues.
bool AnyKnown(const std::string& name) {
    if (FindEvidence(NotesListGUI::EvidenceType::Clue, name) ||
        FindEvidence(NotesListGUI::EvidenceType::Spell, name))
        return true;
    const CharacterLibrary* characters = CharacterLibrary::instance.Get();
    if (!characters)
        return false;
    const std::string lowered = ToLowerText(name);
    for (const CharacterData& character : characters->characterList)
        if (ToLowerText(character.name) == lowered)
            return true;
    return false;
}

// Whether option `index` names a piece of evidence the player holds.
bool NamesHeld(const std::vector<script::Option>& options, int index, const GameState& state) {
    // AutoInit can pass -1 or the option count itself, so both ends are tested here; such an index
    // names nothing.
    if (index < 0 || index >= static_cast<int>(options.size()))
        return false;
    for (const std::string& part : Parts(options[static_cast<size_t>(index)].line.text))
        if (state.HasEvidence(part))
            return true;
    return false;
}

} // namespace

void NotesListGUI::Fields(FieldVisitor& f) {
    EvidenceDisplay::Fields(f);
    f("clueButton", clueButton);
    f("spellsButton", spellsButton);
    f("profilesButton", profilesButton);
    f("inventoryButtons", inventoryButtons);
    f("presentButton", presentButton);
    f("presentFields", presentFields);
    f("closeButton", closeButton);
}

void NotesListGUI::OnCreate() {
    Ref<NotesListGUI> self(this);
    // Skips controls that are not authored, and guards the action with a Ref so that a click after
    // the notes are gone does nothing.
    auto bind = [&self](Button* button, std::function<void(NotesListGUI&)> action) {
        if (button)
            button->onClick.AddListener([self, action] {
                if (self)
                    action(*self);
            });
    };
    bind(clueButton.Get(), [](NotesListGUI& notes) { notes.TabClick(0); });
    bind(spellsButton.Get(), [](NotesListGUI& notes) { notes.TabClick(1); });
    bind(profilesButton.Get(), [](NotesListGUI& notes) { notes.TabClick(2); });
    bind(presentButton.Get(), [](NotesListGUI& notes) { notes.PresentButton(); });
    bind(closeButton.Get(), [](NotesListGUI& notes) { notes.Close(); });
}

void NotesListGUI::OnStart() {
    TabClick(EvidenceType::Clue);
    ++DialogueGUI::progressBlock;
    // Records that this instance raised the shared count. Notes destroyed before they start have
    // not raised it, and lowering it for them would cancel a block held elsewhere or take the
    // count below zero.
    blocking_ = true;
}

void NotesListGUI::OnDestroy() {
    if (blocking_)
        --DialogueGUI::progressBlock;
    blocking_ = false;
    EvidenceDisplay::OnDestroy();
}

Sequence NotesListGUI::Show() {
    co_await WaitFrame();
}

Sequence NotesListGUI::Hide() {
    GUIElementInstance::DestroyElement(this);
    co_await WaitFrame();
}

void NotesListGUI::StartHide() {
    // Notes that are not running get no sequence; their element is destroyed directly, without the
    // frame's wait.
    if (IsRunning())
        StartSequence(Hide());
    else
        GUIElementInstance::DestroyElement(this);
}

void NotesListGUI::SetPresentMode(bool presenting) {
    presenting_ = presenting;
    ShowPresentButton();
}

void NotesListGUI::ShowPresentButton() {
    // An empty tab shows nothing, so it offers nothing to present: the option of the entry
    // selected before is kept, but pressing would present what the player no longer sees.
    if (Button* button = presentButton.Get())
        button->GetObject()->SetActive(presenting_ && selected_ != nullptr);
}

void NotesListGUI::TabClick(int evidence) {
    // The range check matters because the tab code below treats whatever is neither Clue nor Spell
    // as Profile.
    if (evidence < 0 || evidence > 2)
        return;
    TabClick(static_cast<EvidenceType>(evidence));
}

void NotesListGUI::TabClick(EvidenceType evidence) {
    const std::pair<Button*, EvidenceType> tabs[] = {{clueButton.Get(), EvidenceType::Clue},
                                                     {spellsButton.Get(), EvidenceType::Spell},
                                                     {profilesButton.Get(), EvidenceType::Profile}};
    // The open tab's button is disabled and the others enabled, so a click cannot reopen the same
    // tab and throw the selection back to its first entry.
    for (auto [button, kind] : tabs)
        if (button)
            button->SetInteractable(kind != evidence);
    openTab_ = static_cast<int>(evidence);

    // Drops the old tab's selection before its entries go. If the new tab turns out empty this
    // state remains, with the present fields and button hidden; otherwise slot 0 selects its entry
    // below.
    DisplayEvidence(nullptr);

    entries_.clear();
    if (const GameState* state = GameStateHandler::LiveOrNone()) {
        const std::vector<std::string>& names =
            evidence == EvidenceType::Clue    ? state->unlockedClues
            : evidence == EvidenceType::Spell ? state->unlockedSpells
                                              : state->unlockedProfiles;
        entries_.reserve(names.size());
        for (const std::string& name : names) {
            // Names without a library entry take no slot: if the second of three is unknown, the
            // first and third fill slots 0 and 1.
            if (const Evidence* entry = FindEvidence(evidence, name)) {
                entries_.push_back(entry);
                continue;
            }
            std::string tab = TabName(evidence);
            Log::Once("notes-unknown:" + tab + ":" + name,
                      "the notes cannot show the collected " + tab + " \"" + name +
                          "\": no library of the current episode has it");
        }
    }

    const size_t n = entries_.size();
    // With n = 5 this is 4 * 2 = 8: slots 0 to 4 show entries, 5 to 8 are place-holders and the
    // rest are inactive. With n = 0 it is 0, so slot 0 is still a place-holder.
    const size_t placesTo = 4 * ((n + 3) / 4); // the last row filled, then one place-holder more
    if (n > inventoryButtons.size())
        Log::Once("notes-grid-full",
                  "the notes grid has " + std::to_string(inventoryButtons.size()) +
                      " icons, fewer than the " + std::to_string(n) + " entries of a tab");
    Ref<NotesListGUI> self(this);
    for (size_t b = 0; b < inventoryButtons.size(); ++b) {
        InventoryButton* slot = inventoryButtons[b].Get();
        if (!slot)
            continue;
        Object* object = slot->GetObject();
        AlphaGroup* group = slot->canvasGroup.Get();
        if (b < n) {
            object->SetActive(true);
            // The slot may have been a place-holder in the tab before, so its transparency and its
            // blocked input are undone.
            if (group) {
                group->SetAlpha(1);
                group->SetInteractable(true);
            }
            const Evidence* entry = entries_[b];
            if (Image* icon = slot->sprite.Get())
                icon->SetSprite({Axiom::ParseResourcePath(entry->iconPath)});
            if (Button* button = slot->buttonModule.Get()) {
                // The slot may still hold the action for another tab's entry, which has to go
                // before this one is added.
                ClearChoiceActions(button);
                AddChoiceAction(button, [self, entry] {
                    if (self)
                        self->DisplayEvidence(entry);
                });
            }
            if (b == 0)
                DisplayEvidence(entry);
        } else if (b <= placesTo) {
            // A place-holder stays active to keep its place in the grid, but is fully transparent
            // and cannot be used.
            object->SetActive(true);
            if (group) {
                group->SetAlpha(0);
                group->SetInteractable(false);
            }
        } else {
            object->SetActive(false);
        }
    }
}

void NotesListGUI::DisplayEvidence(const Evidence* evidence) {
    // The selection is stored first because ShowPresentButton, called last, reads it to decide
    // whether there is anything to present.
    selected_ = evidence;
    SetCurrentIndex(evidence);
    EvidenceDisplay::DisplayEvidence(evidence);
    ShowPresentButton();
}

void NotesListGUI::SetCurrentIndex(const Evidence* evidence) {
    for (const Ref<Object>& field : presentFields)
        if (Object* object = field.Get())
            object->SetActive(evidence != nullptr);
    // currentIndex keeps its old value here; PresentButton stops when nothing is selected, so the
    // stale index is not reported.
    if (!evidence)
        return;
    // Starting from the default means an entry that no option names presents the default option.
    // The first match wins: if options 0 and 2 both name the Knife, 0 is reported.
    currentIndex = defaultIndex;
    for (const auto& [name, index] : options)
        if (name == evidence->name) {
            currentIndex = index;
            break;
        }
}

void NotesListGUI::ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                  OptionSelected onOptionSelected) {
    // The present prompt hands its options over directly, not through the option handler.
    OptionsArrived(dialogueOptions);
    choiceMade = false;
    SetPresentMode(true);
    options.clear();
    // From here on PresentButton and Close answer the script through this callback instead of just
    // hiding the notes.
    nextAction = std::move(onOptionSelected);

    const int count = static_cast<int>(dialogueOptions.size());
    // The order of the options carries their meaning: of five, option 4 is the way back, 3 is the
    // default, and 0 to 2 name evidence.
    backIndex = count - 1;
    defaultIndex = count - 2;
    // A single option would give a way back of 0 and a default of -1, so the default is set to 0
    // as well.
    if (count < 2) {
        // Without its own default option, an entry that matches nothing closes the notes; an
        // index the script does not have would stop the dialogue.
        defaultIndex = backIndex;
        std::string node;
        if (const DialogueRunner* runner = DialogueRunner::instance.Get())
            node = runner->CurrentNodeName();
        std::string message = "the present options in node " + node + " are " +
                              std::to_string(count) +
                              "; they need at least a default option and a back option, last";
        if (Log::Once("present-too-few:" + node, message, Log::Level::Error))
            GameEvents::Emit("error", {{"message", message}});
    }
    for (int i = 0; i < count; ++i) {
        const script::Option& option = dialogueOptions[static_cast<size_t>(i)];
        // An option 1 reading "Knife | Rope" adds two names that both lead to 1. If it is
        // unavailable, both lead to the default option instead.
        for (std::string& part : Parts(option.line.text))
            options.emplace_back(std::move(part), option.available ? i : defaultIndex);
    }
    ReportUnknownEvidence(dialogueOptions);
    // Options that arrive after a tab has opened still decide what the selected entry presents.
    if (selected_)
        SetCurrentIndex(selected_);
}

// Reports without changing the option table. The loop bound adds 2 to the index rather than taking
// 2 from the size, since the unsigned size would wrap round with fewer than two options.
void NotesListGUI::ReportUnknownEvidence(const std::vector<script::Option>& dialogueOptions) {
    std::string node;
    if (const DialogueRunner* runner = DialogueRunner::instance.Get())
        node = runner->CurrentNodeName();
    // The last two options are the default and the way back; only the others name evidence.
    for (size_t i = 0; i + 2 < dialogueOptions.size(); ++i)
        for (const std::string& part : Parts(dialogueOptions[i].line.text)) {
            const std::string lowered = ToLowerText(part);
            // The words "default" and "back" are accepted in lower or upper case and are not
            // looked up, even when they stand among the evidence options.
            if (lowered == "default" || lowered == "back" || AnyKnown(part))
                continue;
            std::string message = "present option " + std::to_string(i) + " (\"" +
                                  dialogueOptions[i].line.text + "\") in node " + node +
                                  " names \"" + part +
                                  "\", which is no clue of the current episode, spell or "
                                  "profile; presenting can never choose it";
            // The event depends on the result of Log::Once, whose key joins node and name, so that
            // showing the same prompt again does not repeat the report.
            if (Log::Once("present-unknown:" + node + ":" + part, message))
                GameEvents::Emit("error", {{"message", message}});
        }
}

void NotesListGUI::PresentButton() {
    // Without a callback the notes are being browsed, and the press simply closes them.
    if (!nextAction) {
        StartHide();
        return;
    }
    // A press after the choice, or with an empty tab open, sends neither an event nor a choice.
    if (choiceMade || !selected_)
        return;
    GameEvents::Emit("present", {{"evidence", selected_ ? selected_->name : std::string()},
                                 {"option", currentIndex}});
    YarnOptionViewGUI::ResolveOption(nextAction, currentIndex);
}

void NotesListGUI::Close() {
    // While presenting, closing counts as choosing the way back, so the script gets an answer.
    if (nextAction)
        YarnOptionViewGUI::ResolveOption(nextAction, backIndex);
    else
        StartHide();
}

// Sets the option that AutoResolve will present. The first call starts the walk; later ones find
// the index already lowered by AutoResolve and move it further down until an option names held
// evidence or is the default.
void NotesListGUI::AutoInit(const std::vector<script::Option>& dialogueOptions,
                            const OptionSelected&) {
    GameState* state = GameStateHandler::LiveOrNone();
    if (!state)
        return;
    const int count = static_cast<int>(dialogueOptions.size());
    if (!state->autoPresentInit) {
        state->autoPresentInit = true;
        // For Knife, Rope, default and back the count is 4, so the index is 3, then 2 because the
        // last option is the way back: the walk opens with the default. Without a "back" it opens
        // with the last option.
        state->autoOptionIndex = count - 1;
        if (count > 0 && ToLowerText(dialogueOptions.back().line.text) == "back")
            state->autoOptionIndex -= 1;
        return;
    }
    int& index = state->autoOptionIndex;
    // A saved index may be anything: the walk down starts no higher than the last option.
    index = std::clamp(index, -1, count);
    if (NamesHeld(dialogueOptions, index, *state))
        return;
    if (index >= 0 && index < count &&
        ToLowerText(dialogueOptions[static_cast<size_t>(index)].line.text) == "default")
        return;
    while (true) {
        // Lowered before the test, so the option just refused is not tried again, and an index
        // clamped to the count goes on with the last option.
        index -= 1;
        if (index < 0)
            break;
        if (NamesHeld(dialogueOptions, index, *state))
            return;
    }
    // Nothing held is left and the index is -1, which AutoResolve turns into the last option. The
    // flags let the next prompt start a new walk and the location's toolbar go on from Present to
    // Move.
    state->autoPresentInit = false;
    state->autoNPCActDone = true;
}

Sequence NotesListGUI::AutoResolve(std::vector<script::Option> dialogueOptions,
                                   OptionSelected onOptionSelected) {
    co_await WaitSeconds(0.5);
    GameState* state = GameStateHandler::LiveOrNone();
    if (!state)
        co_return;
    int presented = std::max(state->autoOptionIndex, -1);
    // Option 0 is the lowest, so presenting it, or having found nothing, ends the walk.
    if (presented <= 0) {
        state->autoTestimony = false;
        state->autoPresentInit = false;
        state->autoNPCActDone = true;
    }
    // Stored before the index is redirected below, so the walk goes on from its own position:
    // after presenting 2, the next call begins at 1.
    state->autoOptionIndex = presented - 1;
    // A walk that found nothing held to present has nothing left to do here but close.
    if (presented < 0 || presented >= static_cast<int>(dialogueOptions.size()))
        presented = static_cast<int>(dialogueOptions.size()) - 1;
    if (!choiceMade && presented >= 0) {
        // The name reported is the first held one the option names, else its first name.
        std::vector<std::string> parts =
            Parts(dialogueOptions[static_cast<size_t>(presented)].line.text);
        std::string name = parts.front();
        for (const std::string& part : parts)
            if (state->HasEvidence(part)) {
                name = part;
                break;
            }
        GameEvents::Emit("present",
                         {{"evidence", name}, {"option", presented}, {"automated", true}});
    }
    YarnOptionViewGUI::ResolveOption(onOptionSelected, presented);
}

} // namespace corvane::game

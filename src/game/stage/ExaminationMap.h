#pragma once
// The examination map: a picture of the location laid over it with clickable spots, a back
// button and, once the player has it, a detect magic button that toggles an overlay. It is an
// option view: the script offers one option per spot (an option may name several spots, their
// tags joined by "|") plus "Back", and the map turns the options into its buttons instead of a
// list. Which spots were examined is kept in the game record per location and occupant.
//
// The location display creates the map for "Examine" and destroys it for "EndExamine"; it is
// visible the whole time in between, so showing and hiding it change nothing.

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/dialogue/YarnOptionViewGUI.h"

#include <string>
#include <vector>

namespace corvane {
class AlphaGroup;
class Button;
class Object;
} // namespace corvane

namespace corvane::game {

class ExaminationButton;

class ExaminationMap : public YarnOptionViewGUI {
public:
    /// The option text (in any case) that leaves the map.
    static constexpr const char* BACK = "Back";

    /// Authored: the back button and the detect magic button.
    Ref<Button> backButton;
    Ref<Button> detectMagicButton;
    /// Authored: the overlay that the detect magic button shows and hides.
    Ref<Object> detectMagic;
    /// The map's spots, gathered from every descendant (inactive ones too) when options arrive.
    std::vector<Ref<ExaminationButton>> examinationButtons;
    /// The transparency groups of the two buttons, taken when the map is created.
    Ref<AlphaGroup> backCGroup;
    Ref<AlphaGroup> detectCGroup;

    void Fields(FieldVisitor& f) override;

    /// Shows the detect magic overlay when it is hidden, hides it when it is shown.
    void ToggleDetectMagic();
    /// Records the spot as examined for the location and its overriding occupant.
    void OnButtonClick(ExaminationButton& button);

    Sequence Show() override;
    Sequence Hide() override;
    void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                        OptionSelected onOptionSelected) override;
    /// Disables every control of the map, then reports the choice as every option view does.
    void ResolveOption(const OptionSelected& onOptionSelected, int param) override;

    /// The occupant under which examined spots are recorded: the name of the location's
    /// occupant override, "" when it has none.
    static std::string MarkOccupant(const std::string& location);

protected:
    void OnCreate() override;
    /// The automated playthrough walks the map's options from the first to the last, one per
    /// visit.
    void AutoInit(const std::vector<script::Option>& dialogueOptions,
                  const OptionSelected& onOptionSelected) override;
    Sequence AutoResolve(std::vector<script::Option> dialogueOptions,
                         OptionSelected onOptionSelected) override;

private:
    void GatherButtons();
    void SetBackControls(bool enabled);
};

} // namespace corvane::game

#pragma once
// The detail part of the notes: one piece of evidence shown with its display name, icon,
// description and up to five labelled rows that depend on its kind (a clue's type, a spell's
// school and casting, a character's age, occupation and arcane art), and a button that opens a
// clue's enlarged picture. It is an option view only so that the notes list can be one; on its
// own it ignores options. Lives in the template of the element that uses it (the notes list, the
// evidence notification).

#include "engine/core/Ref.h"
#include "game/dialogue/YarnOptionViewGUI.h"

#include <string>
#include <vector>

namespace corvane {
class Button;
class Image;
class Text;
} // namespace corvane

namespace corvane::game {

struct Evidence;
class ItemField;

class EvidenceDisplay : public YarnOptionViewGUI {
public:
    /// The icon shown when nothing is selected.
    static constexpr const char* EMPTY = "Assets/Visuals/Resources/Empty.png";

    Ref<Text> itemName;
    Ref<Image> itemIcon;
    Ref<Text> itemDescription;
    /// Authored: at least five rows.
    std::vector<Ref<ItemField>> itemFields;
    /// Opens the enlarged picture of a clue.
    Ref<Button> viewButton;

    void Fields(FieldVisitor& f) override;

    /// Each waits one frame.
    Sequence Show() override;
    Sequence Hide() override;
    /// Does nothing: the display alone shows no options.
    void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                        OptionSelected onOptionSelected) override;

    /// Shows `evidence` (an Item, a Spell or a CharacterData fills the rows of its kind), or
    /// clears the name, icon and description for nullptr, leaving rows and view button as they
    /// are. `evidence` need only live for the call.
    virtual void DisplayEvidence(const Evidence* evidence);

    /// Opens the "Viewable" element with the picture at asset path `path`. Does nothing without a
    /// GUI loader in the scene.
    static void ShowViewable(const std::string& path);

private:
    void SetRow(size_t row, const std::string& header, const std::string& value);
    void ClearRowsFrom(size_t row);
    void ShowViewButton(bool shown);
};

} // namespace corvane::game

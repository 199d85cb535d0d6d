/*
 * Fills one set of text, image and row widgets from a piece of evidence. DisplayEvidence writes
 * the parts common to all kinds, then chooses the rows by the object's dynamic type. The same
 * widgets serve one entry after another, so each kind must overwrite or blank what the previous
 * entry left in the rows and on the view button. A clue's button leads on to ShowViewable, which
 * loads a separate element for the picture.
 */
#include "game/gui/EvidenceDisplay.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "game/dialogue/Axiom.h"
#include "game/gui/GUILoader.h"
#include "game/gui/ItemField.h"
#include "game/gui/ViewableGUI.h"
#include "game/stage/CharacterData.h"
#include "game/stage/Item.h"
#include "game/stage/Spell.h"

namespace corvane::game {

CORVANE_COMPONENT(EvidenceDisplay);

void EvidenceDisplay::Fields(FieldVisitor& f) {
    YarnOptionViewGUI::Fields(f);
    f("itemName", itemName);
    f("itemIcon", itemIcon);
    f("itemDescription", itemDescription);
    f("itemFields", itemFields);
    f("viewButton", viewButton);
}

Sequence EvidenceDisplay::Show() {
    co_await WaitFrame();
}

Sequence EvidenceDisplay::Hide() {
    co_await WaitFrame();
}

void EvidenceDisplay::ResolveOptions(const std::vector<script::Option>&, OptionSelected) {}

// Skips a row that is beyond the authored ones or whose reference is empty, so a spell on a
// display with three rows shows just its first three.
void EvidenceDisplay::SetRow(size_t row, const std::string& header, const std::string& value) {
    if (row < itemFields.size())
        if (ItemField* field = itemFields[row].Get())
            field->Set(header, value);
}

// Blanks the tail that a longer entry may have left: when a character follows a spell, rows 0 to 2
// are rewritten and this empties rows 3 and 4.
void EvidenceDisplay::ClearRowsFrom(size_t row) {
    for (; row < itemFields.size(); ++row)
        SetRow(row, "", "");
}

void EvidenceDisplay::ShowViewButton(bool shown) {
    if (Button* button = viewButton.Get())
        button->GetObject()->SetActive(shown);
}

void EvidenceDisplay::DisplayEvidence(const Evidence* evidence) {
    Text* name = itemName.Get();
    Image* icon = itemIcon.Get();
    Text* description = itemDescription.Get();
    if (!evidence) {
        if (name)
            name->SetText("");
        if (icon)
            icon->SetSprite({Axiom::ParseResourcePath(EMPTY)});
        if (description)
            description->SetText("");
        return;
    }
    if (name)
        name->SetText(evidence->displayName);
    if (icon)
        icon->SetSprite({Axiom::ParseResourcePath(evidence->iconPath)});
    if (description)
        description->SetText(evidence->description);

    if (const auto* item = dynamic_cast<const Item*>(evidence)) {
        if (item->viewable.empty()) {
            ShowViewButton(false);
        } else if (Button* button = viewButton.Get()) {
            ShowViewButton(true);
            // The button outlives the entry, so the previous clue's action must go before the new
            // one is added, or one press would run both. The lambda holds its own copy of the path
            // because it runs after `evidence` may be gone.
            ClearChoiceActions(button);
            AddChoiceAction(button, [picture = item->viewable] { ShowViewable(picture); });
        }
        SetRow(0, "Type:", "Clue");
        ClearRowsFrom(1);
    } else if (const auto* spell = dynamic_cast<const Spell*>(evidence)) {
        ShowViewButton(false);
        // A spell writes all five rows, so there is no tail to blank.
        SetRow(0, "School:", std::string(Spell::SchoolName(spell->spellSchool)));
        SetRow(1, "Incantation:", spell->incantation);
        SetRow(2, "Gesture: ", spell->gesture);
        SetRow(3, "Duration: ", spell->duration);
        SetRow(4, "Concentration: ", spell->concentration ? "Yes" : "No");
    } else if (const auto* character = dynamic_cast<const CharacterData*>(evidence)) {
        ShowViewButton(false);
        SetRow(0, "Age:", character->age);
        SetRow(1, "Occupation:", character->occupation);
        SetRow(2, "Arcane Art: ", character->arcaneArt);
        ClearRowsFrom(3);
    }
}

void EvidenceDisplay::ShowViewable(const std::string& path) {
    GUILoader* loader = GUILoader::instance.Get();
    if (!loader)
        return;
    if (auto* viewable = loader->LoadGUIElement<ViewableGUI>(GUILoader::VIEWABLE))
        if (Image* image = viewable->imageModule.Get())
            image->SetSprite({Axiom::ParseResourcePath(path)});
}

} // namespace corvane::game

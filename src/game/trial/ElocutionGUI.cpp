/*
 * Fits a row of buttons to the script's options and judges the choice made. ResolveOptions
 * rebuilds the set of right indices and each button's look, tooltip and action for every option
 * set, so nothing from the previous set decides an answer. A press passes its option index to
 * ResolveOption, and isCorrect and ReportChoice look that index up in correctChoices.
 */
#include "game/trial/ElocutionGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/core/Strings.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/gui/ShowTooltipOnMouseOver.h"
#include "game/stage/LocationSprite.h"
#include "game/trial/ScriptFault.h"

#include <algorithm>

namespace corvane::game {

CORVANE_COMPONENT(ElocutionGUI);

void ElocutionGUI::Fields(FieldVisitor& f) {
    InterpretGUI::Fields(f);
    f("buttonTextures", buttonTextures);
}

// The pointer leads into buttonTextures, so it must not be kept across a change to that list.
const ElocutionButton* ElocutionGUI::GetButton(const std::string& name) const {
    auto found = std::find_if(buttonTextures.begin(), buttonTextures.end(),
                              [&](const ElocutionButton& b) { return b.name == name; });
    return found == buttonTextures.end() ? nullptr : &*found;
}

bool ElocutionGUI::isCorrect(int param) const {
    return correctChoices.contains(param);
}

void ElocutionGUI::ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                  OptionSelected onOptionSelected) {
    choiceMade = false;
    correctChoices.clear();
    // All options are scanned, including those beyond the last button, because the set holds
    // option indices: tags on options 0 and 2 give {0, 2}.
    for (size_t i = 0; i < dialogueOptions.size(); ++i) {
        const std::vector<std::string>& tags = dialogueOptions[i].line.tags;
        if (std::find(tags.begin(), tags.end(), CORRECT) != tags.end())
            correctChoices.insert(int(i));
    }
    Ref<ElocutionGUI> self(this);
    for (size_t i = 0; i < buttons.size(); ++i) {
        Button* button = buttons[i].Get();
        if (!button)
            continue;
        // Old actions go before the button is hidden or given a new one; otherwise a press could
        // still answer through an earlier set's callback.
        ClearChoiceActions(button);
        // A button without an option would answer with an option the script does not have.
        const bool used = i < dialogueOptions.size();
        button->GetObject()->SetActive(used);
        if (!used)
            continue;
        const script::Line& line = dialogueOptions[i].line;
        // The shorthand [d="..."/] stores its value under a property named like the attribute,
        // hence DIA_LINE in both places. An option without it leaves the tooltip's message as it
        // was.
        for (const script::MarkupAttribute& attribute : line.attributes)
            if (attribute.name == DIA_LINE)
                if (const script::MarkupValue* value = attribute.Property(DIA_LINE))
                    if (auto* tooltip = button->GetObject()->GetComponent<ShowTooltipOnMouseOver>())
                        tooltip->message = value->ToString();

        // Looks are compared exactly, so spaces around the option's text have to go first.
        const std::string look = std::string(Trim(line.text));
        if (const ElocutionButton* textures = GetButton(look)) {
            const AssetPath normal =
                LocationSprite(textures->normal, "the elocution look \"" + look + "\"");
            const AssetPath highlight =
                LocationSprite(textures->highlight, "the elocution look \"" + look + "\"");
            if (auto* image = button->GetObject()->GetComponent<Image>())
                image->SetSprite(normal);
            SpriteState sprites;
            sprites.highlightedSprite = highlight;
            sprites.pressedSprite = normal;
            button->SetSprites(sprites);
        } else {
            ReportScriptFault("ElocutionPrompt: option " + std::to_string(i) +
                              " names the look \"" + look +
                              "\", which the prompt does not have; its button keeps the "
                              "template's look");
        }
        // Each action captures its own copy of the index, which is both the button's and the
        // option's number.
        const int index = int(i);
        AddChoiceAction(button, [self, onOptionSelected, index] {
            if (ElocutionGUI* prompt = self.Get()) {
                prompt->pressedButton_ = index;
                prompt->ResolveOption(onOptionSelected, index);
            }
        });
    }
}

// An index outside the offered texts is reported with an empty choice instead of being read out of
// range.
void ElocutionGUI::ReportChoice(int param, int) {
    const std::vector<std::string>& texts = OfferedTexts();
    nlohmann::json fields = {{"choice", param >= 0 && size_t(param) < texts.size()
                                            ? std::string(Trim(texts[size_t(param)]))
                                            : std::string()},
                             {"correct", isCorrect(param)}};
    // The key is added only under automation, so events from a player do not carry it at all.
    if (AutomatedTester::AutoTestOn())
        fields["automated"] = true;
    GameEvents::Emit("elocution", fields);
}

} // namespace corvane::game

#pragma once
// The elocution prompt (the "Elocution Prompt" element): the player chooses how to say a line.
// Option i goes to button i; its text names the button's look (a pair of sprites from
// `buttonTextures`), a "correct" tag marks a right answer (any number may be right), and a
// "d" markup attribute on the option ([d="..."/]) gives the line the button's tooltip shows.
// A right answer plays "Success" and lifts the headline, as the interpret prompt does.
//
// Options beyond the last button get none; buttons beyond the last option are hidden. An
// option naming no look keeps the template's look and is reported. Each choice is reported as
// an "elocution" event with the option's text and whether it was right. Lives from
// "ElocutionPrompt" until its choice; nothing of it is saved.

#include "engine/core/Fields.h"
#include "game/trial/InterpretGUI.h"

#include <set>
#include <string>
#include <vector>

namespace corvane::game {

/// One look of an elocution button, authored in the template.
struct ElocutionButton {
    /// The option text that selects this look (compared exactly).
    std::string name;
    /// Asset path of the sprite at rest, also used when pressed.
    std::string normal;
    /// Asset path of the sprite shown while highlighted.
    std::string highlight;

    void Fields(FieldVisitor& f) {
        f("name", name);
        f("normal", normal);
        f("highlight", highlight);
    }
};

class ElocutionGUI : public InterpretGUI {
public:
    static constexpr const char* CORRECT = "correct";
    static constexpr const char* DIA_LINE = "d";

    /// Authored: the looks the options can name.
    std::vector<ElocutionButton> buttonTextures;
    /// The indices of the right options of the set in hand.
    std::set<int> correctChoices;

    void Fields(FieldVisitor& f) override;

    /// The first look named exactly `name`, or nullptr.
    const ElocutionButton* GetButton(const std::string& name) const;
    bool isCorrect(int param) const override;
    /// Gives each button its option's look, tooltip and choice.
    void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                        OptionSelected onOptionSelected) override;

protected:
    void ReportChoice(int param, int button) override;
};

} // namespace corvane::game

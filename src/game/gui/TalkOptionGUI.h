#pragma once
// The conversation topics of a location as a column of text buttons. Topics already heard at
// this location, with this occupant, carry a check mark; the marks live in the game state and
// are saved with it. It is the option view of the "Talk Options" element: the "LoadTalk" command
// opens it and makes it the active view; it takes one option set and destroys its element after
// the choice. Under the automated playthrough it asks every available topic in order, the last
// (the way back) when all are done.

#include "engine/core/Ref.h"
#include "game/dialogue/YarnOptionViewGUI.h"

#include <string>
#include <utility>
#include <vector>

namespace corvane::game {

class DialogueOptionButton;

class TalkOptionGUI : public YarnOptionViewGUI {
public:
    /// Set when the component is created, and again by "LoadTalk".
    static inline Ref<TalkOptionGUI> instance;

    /// Authored: the topic buttons, top to bottom.
    std::vector<Ref<DialogueOptionButton>> buttons;
    /// The available options of the set in hand: their texts and option indices.
    std::vector<std::pair<std::string, int>> options;

    void Fields(FieldVisitor& f) override;

    /// Waits one frame.
    Sequence Show() override;
    /// Destroys the element's instance, then waits one frame.
    Sequence Hide() override;
    /// One button per available option, top to bottom; the check mark on topics seen before
    /// (never on the last entry nor on "(ARGUMENT)" topics); the way back upright, topics italic.
    void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                        OptionSelected onOptionSelected) override;
    /// Marks the chosen topic seen at the current location and occupant, then reports it.
    void ResolveOption(const OptionSelected& onOptionSelected, int param) override;

    /// The occupant the marks are kept under: the current location's occupant override, "" when
    /// the location's own occupant stands.
    static std::string MarkOccupant();

protected:
    void OnCreate() override;
    /// Moves to the next available topic; past the last but one, the topics are done.
    void AutoInit(const std::vector<script::Option>& dialogueOptions,
                  const OptionSelected& onOptionSelected) override;
    /// Waits half a second, then asks topic `autoTalkIndex`.
    Sequence AutoResolve(std::vector<script::Option> dialogueOptions,
                         OptionSelected onOptionSelected) override;
};

} // namespace corvane::game

#pragma once
// A modal question: a message and one answer button (an acknowledgement) or two (left answer 0,
// right answer 1, as "Yes" and "No"). It is the option view of the "Confirmation" element.
// Scripts ask through it: the "Confirmation" command sets the message and makes it the active
// view, and the script's next options become its buttons. Components ask through its direct
// form with their own message, labels and callback. From the question to the first answer the
// dialogue cannot be advanced. Asked once, then destroyed by Hide().

#include "engine/core/Ref.h"
#include "game/dialogue/YarnOptionViewGUI.h"

#include <string>
#include <vector>

namespace corvane {
class Text;
}

namespace corvane::game {

class TextButton;

class ConfirmationGUI : public YarnOptionViewGUI {
public:
    // Authored.
    Ref<Text> messageTextModule;
    Ref<TextButton> singleButton;
    Ref<TextButton> leftButton;
    Ref<TextButton> rightButton;

    void Fields(FieldVisitor& f) override;

    /// Writes "Confirm" to the debug log and waits one frame.
    Sequence Show() override;
    /// Destroys the element's instance, then waits one frame.
    Sequence Hide() override;

    /// Script form: the answers are the options' texts (availability is not looked at); the
    /// message is whatever was set before.
    void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                        OptionSelected onOptionSelected) override;
    /// Direct form: sets the message and asks with the given answers (one or two; with none or
    /// more than two no button shows and only the automated playthrough can answer).
    void ResolveOptions(const std::string& message, OptionSelected onOptionSelected,
                        std::vector<std::string> answers);
    /// The first answer lowers the dialogue's block and is reported; later ones are ignored.
    void ResolveOption(const OptionSelected& onOptionSelected, int param) override;

    /// Sets the message text as given.
    void SetMessage(const std::string& message);

protected:
    void OnDestroy() override;
    /// Clears the generic option walk, so a menu after the question starts fresh.
    void AutoInit(const std::vector<script::Option>& dialogueOptions,
                  const OptionSelected& onOptionSelected) override;
    /// Waits half a second, then gives the first answer (or the one a choosing policy other
    /// than the authored walk picks, see AutomatedTester::choosePolicy).
    Sequence AutoResolve(std::vector<script::Option> dialogueOptions,
                         OptionSelected onOptionSelected) override;

private:
    void Ask(const OptionSelected& onOptionSelected, const std::vector<std::string>& answers);
    /// Lays two answers that do not fit the side-by-side buttons one above the other.
    void ArrangeAnswers();

    bool blockHeld_ = false;
    bool stacked_ = false;
};

} // namespace corvane::game

#pragma once
// The present prompt (the "Present Prompt" element): in a trial the script asks for a piece of
// evidence. The prompt shows one button; pressing it opens the notes in present mode over the
// prompt, and the evidence presented decides which of the script's options is taken. Closing
// the notes brings the player back to the prompt, as often as they like. "SwitchToProject"
// turns the button's look from presenting to projecting.
//
// Options as scripts write them: 0 to N − 1, each one or more evidence names joined by "|";
// option 0 holds the right evidence and option N − 1 answers anything that matches no option.
// The prompt hands the notes these options plus a copy of option 0, so that the notes' back
// slot is N (ignored here) and their default is N − 1.
//
// Lives from "PresentPrompt" to the choice, after which it destroys itself; nothing of it is
// saved (the restore removes it, and the projecting look is gone with it).

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/dialogue/YarnOptionViewGUI.h"

#include <string>
#include <vector>

namespace corvane {
class Text;
class Button;
class Image;
} // namespace corvane

namespace corvane::game {

class PresentPrompt : public YarnOptionViewGUI {
public:
    /// The button's look after "SwitchToProject", at rest and pressed.
    AssetPath projectIcon;
    /// The button's highlighted look after "SwitchToProject".
    AssetPath projectHighlight;
    /// Opens the notes.
    Ref<Button> promptButton;
    /// Shows the button's sprite.
    Ref<Image> buttonImage;
    /// Optional: the word under the button, and the word it says after "SwitchToProject", so
    /// that the icon is not all the player has to go on.
    Ref<Text> buttonLabel;
    std::string projectLabel;
    /// The script's options and one more copy of option 0.
    std::vector<script::Option> options;
    /// Where the choice goes.
    OptionSelected nextAction;

    void Fields(FieldVisitor& f) override;

    /// Waits one frame: the prompt shows from its load.
    Sequence Show() override;
    /// Destroys the prompt, then waits one frame.
    Sequence Hide() override;
    /// Keeps the options (plus the copy of option 0) and the callback; shows nothing yet.
    void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                        OptionSelected onOptionSelected) override;

    /// Opens "Items" in present mode over the prompt with the prompt's options.
    void OpenEvidenceGUI();
    /// The notes' answer: N or more (closed) leaves the prompt up; 0 (the right evidence) lifts
    /// the headline and plays "Success"; then the script goes on with `index` and the prompt goes.
    void SubmitOption(int index);

    /// "SwitchToProject": the loaded prompt's button shows the projecting look. Without a
    /// prompt on screen it is reported and nothing changes.
    static void SetToProject();

protected:
    void OnCreate() override;
    Sequence AutoResolve(std::vector<script::Option> dialogueOptions,
                         OptionSelected onOptionSelected) override;
};

} // namespace corvane::game

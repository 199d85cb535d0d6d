#pragma once
// The move menu ("Move" element): the script offers the reachable locations as options, the last
// option being the way back. The menu lists the destinations as text buttons (the current
// location's own entry leaves its slot empty), previews the highlighted destination's background
// and display name, and reports a destination only when the player confirms it with the move
// button; the last option always reads "BACK" and leaves at once. The script then loads the
// chosen location, which also closes the menu.
//
// The element lives from the "Move" command until a choice is made or a location is loaded.

#include "engine/core/Ref.h"
#include "game/dialogue/YarnOptionViewGUI.h"

#include <string>
#include <vector>

namespace corvane {
class Image;
class Object;
class Text;
} // namespace corvane

namespace corvane::game {

class TextButton;

class MoveToLocationGUI : public YarnOptionViewGUI {
public:
    static inline Ref<MoveToLocationGUI> instance;

    /// The label of the last option's button, whatever the option says.
    static constexpr const char* BACK = "BACK";

    /// Authored: the destination buttons, in order.
    std::vector<Ref<TextButton>> buttons;
    /// Authored: the display name of the previewed location.
    Ref<Text> locationHeader;
    /// Authored: the background picture of the previewed location.
    Ref<Image> locationDisplay;
    /// Authored: the confirm button; its clicks run MoveConfirm().
    Ref<Object> moveButton;
    /// The dialogue runtime's callback for the options in hand.
    OptionSelected nextAction;
    /// The option index the move button confirms.
    int selectedIndex = 0;
    /// The name of the highlighted destination; "" until one is highlighted.
    std::string highlightLocation;

    void Fields(FieldVisitor& f) override;

    /// Previews `loc` and makes option `param` the one the move button confirms.
    void SetHighlighted(const std::string& loc, int param);
    /// Reports the highlighted destination.
    void MoveConfirm();

    /// Waits one frame.
    Sequence Show() override;
    /// Destroys the element, then waits one frame.
    Sequence Hide() override;
    void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                        OptionSelected onOptionSelected) override;

    /// Starts `menu`'s Hide on a long-lived owner (it destroys the menu).
    static void StartHiding(MoveToLocationGUI& menu);

protected:
    void OnCreate() override;
    /// The generic option walk is not touched: the walk follows the episode's location order.
    void AutoInit(const std::vector<script::Option>& dialogueOptions,
                  const OptionSelected& onOptionSelected) override;
    Sequence AutoResolve(std::vector<script::Option> dialogueOptions,
                         OptionSelected onOptionSelected) override;

private:
    void Preview(const std::string& loc_name);
    void ShowMoveButton(bool shown);
};

} // namespace corvane::game

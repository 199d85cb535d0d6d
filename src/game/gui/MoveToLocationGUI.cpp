/*
 * Maps the script's available options onto the authored text buttons by position and splits the
 * choice of a destination into two steps. A click on a destination stores its name and option
 * index and refreshes the preview; the move button later hands the stored index to the callback
 * kept from ResolveOptions. The way back skips the first step and reports its option directly. The
 * automated playthrough uses no buttons: it follows the tester's location order, with its position
 * held in the game state so that it carries over from one menu to the next.
 */
#include "game/gui/MoveToLocationGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "game/GameEvents.h"
#include "game/TextCase.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/Axiom.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/TextButton.h"
#include "game/stage/LocationDisplay.h"
#include "game/stage/LocationLibrary.h"
#include "game/stage/LocationSprite.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

namespace corvane::game {

CORVANE_COMPONENT(MoveToLocationGUI);

namespace {

constexpr int STYLE_NORMAL = 0;
constexpr int STYLE_ITALIC = 2;

const Location* CurrentLocation() {
    const LocationDisplay* display = LocationDisplay::instance.Get();
    return display ? &display->currentLocation : nullptr;
}

// The authored reference wins; without one, the button on the text button's own object is used.
Button* ButtonOf(TextButton& textButton) {
    Button* button = textButton.button.Get();
    return button ? button : textButton.GetObject()->GetComponent<Button>();
}

} // namespace

void MoveToLocationGUI::Fields(FieldVisitor& f) {
    YarnOptionViewGUI::Fields(f);
    f("buttons", buttons);
    f("locationHeader", locationHeader);
    f("locationDisplay", locationDisplay);
    f("moveButton", moveButton);
}

void MoveToLocationGUI::OnCreate() {
    instance = this;
    if (Object* move = moveButton.Get())
        if (Button* button = move->GetComponent<Button>()) {
            // The listener holds a Ref and tests it, so a click that arrives after the menu is
            // gone does nothing.
            Ref<MoveToLocationGUI> self(this);
            button->onClick.AddListener([self] {
                if (self)
                    self->MoveConfirm();
            });
        }
}

// Hide still has a frame to wait after destroying the menu, so the menu cannot own the sequence.
// Axiom is the first choice and the menu's scene the second; with neither, the menu is not hidden.
void MoveToLocationGUI::StartHiding(MoveToLocationGUI& menu) {
    if (Axiom* axiom = Axiom::instance.Get())
        axiom->StartSequence(menu.Hide());
    else if (Scene* scene = menu.GetScene())
        scene->StartSequence(menu.Hide());
}

Sequence MoveToLocationGUI::Show() {
    co_await WaitFrame();
}

Sequence MoveToLocationGUI::Hide() {
    GUIElementInstance::DestroyElement(this);
    co_await WaitFrame();
}

void MoveToLocationGUI::Preview(const std::string& loc_name) {
    const Location* current = CurrentLocation();
    // The displayed location's own data serves when its name matches exactly; other names, and an
    // empty one, are looked up in the library.
    const Location* loc = current && current->name == loc_name && !loc_name.empty()
                              ? current
                              : LocationLibrary::Find(loc_name);
    // A destination the episode lacks still says where it would go, without a picture.
    if (Image* picture = locationDisplay.Get()) {
        picture->SetSprite(loc ? LocationSprite(LocationDisplay::BackgroundPathOf(*loc),
                                                "the preview of location \"" + loc->name + "\"")
                               : AssetPath{});
        picture->SetColour(Colour::White());
    }
    if (Text* header = locationHeader.Get())
        header->SetText(loc ? loc->displayName : loc_name);
}

void MoveToLocationGUI::ShowMoveButton(bool shown) {
    if (Object* move = moveButton.Get())
        move->SetActive(shown);
}

void MoveToLocationGUI::ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                       OptionSelected onOptionSelected) {
    const Location* current = CurrentLocation();
    const std::string currentName = current ? current->name : "";
    Preview(currentName);
    ShowMoveButton(false);
    choiceMade = false;

    // Pairs an option's text with its index in the full list, because the script expects its own
    // numbering back. If option 1 of three is unavailable, the entries carry 0 and 2, and the
    // second button reports 2.
    std::vector<std::pair<std::string, int>> entries;
    for (size_t i = 0; i < dialogueOptions.size(); ++i)
        if (dialogueOptions[i].available)
            entries.emplace_back(dialogueOptions[i].line.text, int(i));

    nextAction = onOptionSelected;
    Ref<MoveToLocationGUI> self(this);
    bool destinationSeen = false;
    for (size_t b = 0; b < buttons.size(); ++b) {
        TextButton* textButton = buttons[b].Get();
        if (!textButton)
            continue;
        // Slots without an entry are hidden, and so is the current location's. Later entries do
        // not move up: with Hall, Study and a way back while in the Study, buttons 0 and 2 are
        // shown and 1 is not.
        if (b >= entries.size() || ToLowerText(entries[b].first) == ToLowerText(currentName)) {
            textButton->GetObject()->SetActive(false);
            continue;
        }
        const auto& [text, index] = entries[b];
        const bool last = b + 1 == entries.size();
        textButton->GetObject()->SetActive(true);
        Button* button = ButtonOf(*textButton);
        // The buttons are reused, so the actions of an earlier option set have to go before new
        // ones are added, or one click would run both.
        ClearChoiceActions(button);
        std::string label;
        if (!last) {
            // The first destination shown is highlighted at once, so the move button has a choice
            // to confirm before any click. When the way back is the one entry left, the move
            // button stays hidden.
            if (!destinationSeen)
                SetHighlighted(text, index);
            AddChoiceAction(button, [self, text = text, index = index] {
                if (self)
                    self->SetHighlighted(text, index);
            });
            const Location* destination = LocationLibrary::Find(text);
            label = destination ? destination->displayName : text;
            destinationSeen = true;
        } else {
            label = BACK;
            AddChoiceAction(button, [self, onOptionSelected, index = index] {
                if (self)
                    self->ResolveOption(onOptionSelected, index);
            });
        }
        if (Text* labelText = textButton->textModule.Get()) {
            labelText->SetText(label);
            labelText->SetStyle(last ? STYLE_NORMAL : STYLE_ITALIC);
        }
    }
}

void MoveToLocationGUI::SetHighlighted(const std::string& loc, int param) {
    highlightLocation = loc;
    selectedIndex = param;
    Preview(loc);
    ShowMoveButton(true);
}

void MoveToLocationGUI::MoveConfirm() {
    if (!nextAction)
        return; // no options in hand yet
    // A repeated click sends no second event, because choiceMade is set below and cleared when new
    // options arrive. The event goes out before the choice is reported, while the display still
    // gives the location being left.
    if (!choiceMade) {
        const Location* current = CurrentLocation();
        GameEvents::Emit("move",
                         {{"from", current ? current->name : ""}, {"to", highlightLocation}});
    }
    ResolveOption(nextAction, selectedIndex);
    choiceMade = true;
}

void MoveToLocationGUI::AutoInit(const std::vector<script::Option>&, const OptionSelected&) {}

Sequence MoveToLocationGUI::AutoResolve(std::vector<script::Option> dialogueOptions,
                                        OptionSelected onOptionSelected) {
    co_await WaitSeconds(0.5);
    GameState* state = GameStateHandler::LiveOrNone();
    const AutomatedTester* tester = AutomatedTester::instance.Get();
    // Option 0 is the fallback when there is no state or tester, when the index lies outside the
    // order, or when no option bears the wanted name. Names are compared in lower case, and the
    // first match is taken.
    int found = 0;
    if (state && tester && state->autoLocIndex >= 0 &&
        state->autoLocIndex < int(tester->loaded.locationOrder.size())) {
        const std::string wanted =
            ToLowerText(tester->loaded.locationOrder[size_t(state->autoLocIndex)]);
        for (size_t i = 0; i < dialogueOptions.size(); ++i)
            if (ToLowerText(dialogueOptions[i].line.text) == wanted) {
                found = int(i);
                break;
            }
    }
    // A saved index may be anything; past the end of the order it stays past it.
    if (state && state->autoLocIndex < std::numeric_limits<int>::max())
        state->autoLocIndex = std::max(state->autoLocIndex, -1) + 1;
    // The index has already moved on, so the next menu tries the next location even if this one
    // matched no option. A stored 4 is now 5, and a negative value such as -7 is now 0.
    ResolveOption(onOptionSelected, found);
}

} // namespace corvane::game

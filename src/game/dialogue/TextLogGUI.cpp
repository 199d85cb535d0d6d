/*
 * Builds the log once from the dialogue box's history and keeps the dialogue from advancing while
 * the log exists. OnCreate fills the container from templates, one entry per line, and then takes
 * the progress block that OnDestroy gives back. The scroll to the newest entry runs as a sequence,
 * started either at the end of LoadTextLog or, if the component is not running yet, from OnStart.
 */
#include "game/dialogue/TextLogGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/LayoutRebuilder.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollView.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/gui/GUIElementInstance.h"
#include "game/stage/CharacterLibrary.h"
#include "game/state/CorvaneException.h"

namespace corvane::game {

CORVANE_COMPONENT(TextLogEntry);
CORVANE_COMPONENT(TextLogGUI);

void TextLogEntry::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("nameplate", nameplate);
    f("dialogue", dialogue);
}

void TextLogGUI::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("textLogEntry", textLogEntry);
    f("separator", separator);
    f("narratorEntry", narratorEntry);
    f("container", container);
    f("scrollView", scrollView);
    f("closeButton", closeButton);
}

void TextLogGUI::OnCreate() {
    if (Button* close = closeButton.Get())
        close->onClick.AddListener([this] { Close(); });
    // Loading comes before the block is taken: if a template lacks its entry component and this
    // throws, progressBlock has not been raised and blockHeld_ stays false.
    LoadTextLog();
    DialogueGUI::progressBlock += 1;
    blockHeld_ = true;
}

void TextLogGUI::OnDestroy() {
    // The block is a shared count, so this lowers it only if this log raised it, and clearing the
    // flag prevents a second decrease.
    if (blockHeld_)
        DialogueGUI::progressBlock -= 1;
    blockHeld_ = false;
}

std::string TextLogGUI::EntryName(const std::string& characterName) {
    const CharacterLibrary* library = CharacterLibrary::instance.Get();
    std::string full = library ? library->GetFullName(characterName) : "";
    return full.empty() ? characterName : full;
}

void TextLogGUI::LoadTextLog() {
    Engine* engine = Engine::Instance();
    const DialogueGUI* box = DialogueGUI::instance.Get();
    if (!engine || !box)
        return;
    Object* parent = container.Get() ? container.Get() : GetObject();
    const auto& history = box->History();
    for (size_t i = 0; i < history.size(); ++i) {
        const script::Line& line = history[i];
        // A line with a blank speaker uses the narrator template, and its nameplate is left
        // untouched.
        const bool narrated = IsBlankText(line.characterName);
        Object* made =
            engine->InstantiateTemplate(narrated ? narratorEntry.path : textLogEntry.path, parent);
        auto* entry = made->GetComponentInChildren<TextLogEntry>(true);
        if (!entry)
            throw DoesntExistException("TextLogEntry",
                                       narrated ? narratorEntry.path : textLogEntry.path);
        if (!narrated)
            if (Text* name = entry->nameplate.Get())
                name->SetText(EntryName(line.characterName));
        if (Text* text = entry->dialogue.Get()) {
            // Rich text is switched off first so that markup characters in a line show as written.
            text->SetRichText(false);
            text->SetText(line.text);
        }
        // No divider follows the last entry: three lines get two dividers.
        if (i + 1 < history.size())
            engine->InstantiateTemplate(separator.path, parent);
    }
    if (IsRunning())
        StartSequence(ScrollDown());
    else
        scrollWhenRunning_ = true;
}

void TextLogGUI::OnStart() {
    if (!scrollWhenRunning_)
        return;
    scrollWhenRunning_ = false;
    StartSequence(ScrollDown());
}

Sequence TextLogGUI::ScrollDown() {
    co_await WaitFrame();
    ScrollView* view = scrollView.Get();
    RectTransform* content = view ? view->Content() : nullptr;
    if (!content)
        co_return;
    // The position is relative to the content's height, so the layout must be current before 0,
    // the bottom, is set.
    LayoutRebuilder::ForceRebuild(content);
    view->SetVerticalNormalizedPosition(0);
    LayoutRebuilder::ForceRebuild(content);
}

void TextLogGUI::Close() {
    GUIElementInstance::DestroyElement(this);
}

} // namespace corvane::game

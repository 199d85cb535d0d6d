/*
 * Shows one close-up at a time, as a background and a portrait built under the loader's object. A
 * character's name is looked up in the authored list, the live game state decides between the
 * entry and its alternative, and the templates are then built, with the background kept from one
 * close-up to the next. Showing and removing are both reported as "close-up" events. The script
 * command only records a choice in the game state, which the next lookup reads.
 */
#include "game/stage/CloseUpLoader.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/gui/Image.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/stage/CharacterPortrait.h"
#include "game/state/GameStateHandler.h"

namespace corvane::game {

namespace {

// Gives nullptr both without an engine and when the template fails to load, so callers need one
// test. The error event is tied to the log's once-only answer for that path, which keeps a broken
// template from repeating it on every dramatic line.
Object* Build(const std::string& templatePath, Object* parent, const std::string& what) {
    Engine* engine = Engine::Instance();
    if (!engine)
        return nullptr;
    try {
        return engine->InstantiateTemplate(Axiom::ParseResourcePath(templatePath), parent);
    } catch (const ContentError& error) {
        std::string message = what + " does not load: " + error.what();
        if (Log::Once("close-up:" + templatePath, message, Log::Level::Error))
            GameEvents::Emit("error", {{"message", message}});
        return nullptr;
    }
}

} // namespace

void CloseUpLoader::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("dramaticBackTemplate", dramaticBackTemplate);
    f("portraits", portraits);
}

void CloseUpLoader::OnCreate() {
    instance = this;
    trans.Reset(GetObject());
}

// The result points into `portraits` and is good only while that list stays unchanged.
const CloseUpData* CloseUpLoader::GetCloseUp(const std::string& char_name) const {
    for (const CloseUpPortrait& entry : portraits) {
        if (entry.name != char_name)
            continue;
        // The first record for the name decides, and one that says false gives the normal entry,
        // as does having no record. The alternative has its own name, which is the one messages
        // and events then use.
        if (const GameState* state = GameStateHandler::LiveOrNone())
            for (const StringToBool& choice : state->altCloseUps)
                if (choice.key == char_name)
                    return choice.value ? &entry.alt : &entry;
        return &entry;
    }
    return nullptr;
}

// An unknown name returns before anything is touched, so a close-up already on screen stays.
void CloseUpLoader::LoadCloseUp(const std::string& char_name) {
    const CloseUpData* closeUp = GetCloseUp(char_name);
    if (!closeUp)
        return;
    // Copied: building templates can run created hooks that reach this list.
    const CloseUpData chosen = *closeUp;
    if (!backInst) {
        Object* back = Build(dramaticBackTemplate, trans.Get(),
                             "the close-ups' dramatic background \"" + dramaticBackTemplate + "\"");
        if (!back)
            return;
        backInst.Reset(back);
    }
    // Done for a reused background as well as a new one, since it still carries the previous
    // character's picture.
    SetBackground(chosen.background);
    if (CharacterPortrait* old = portInst.Get())
        Object::Destroy(old->GetObject());
    portInst.Reset();

    Object* made = Build(chosen.template_, trans.Get(),
                         "the close-up of \"" + chosen.name + "\" (\"" + chosen.template_ + "\")");
    CharacterPortrait* portrait = made ? made->GetComponent<CharacterPortrait>() : nullptr;
    if (made && !portrait) {
        // Nothing else refers to this object yet, so it is removed on the spot instead of
        // appearing without a portrait.
        Object::DestroyImmediate(made);
        std::string message = "the close-up of \"" + chosen.name + "\" (\"" + chosen.template_ +
                              "\") has no CharacterPortrait at its root; it is not shown";
        if (Log::Once("close-up-portrait:" + chosen.template_, message, Log::Level::Error))
            GameEvents::Emit("error", {{"message", message}});
    }
    if (!portrait) {
        // A background without anyone in front of it is not a close-up.
        UnloadCloseUp();
        return;
    }
    portInst.Reset(portrait);
    // Replacing one close-up with another sends only the new "shown" event; no removal is reported
    // for the old one.
    shownName_ = chosen.name;
    GameEvents::Emit("close-up", {{"name", shownName_}, {"shown", true}});
}

void CloseUpLoader::UnloadCloseUp() {
    // Read before the handles are cleared below. With nothing on screen the call sends no event.
    const bool shown = backInst || portInst;
    if (Object* back = backInst.Get())
        Object::Destroy(back);
    if (CharacterPortrait* portrait = portInst.Get())
        Object::Destroy(portrait->GetObject());
    backInst.Reset();
    portInst.Reset();
    // shownName_ still holds the last close-up that succeeded. If a second character's portrait
    // fails to load, the event reports the first one's removal.
    if (shown && !shownName_.empty())
        GameEvents::Emit("close-up", {{"name", shownName_}, {"shown", false}});
    shownName_.clear();
}

void CloseUpLoader::SetBackground(const std::string& path) {
    Object* back = backInst.Get();
    Image* image = back ? back->GetComponent<Image>() : nullptr;
    if (image)
        image->SetSprite({Axiom::ParseResourcePath(path)});
}

// Needs a live game state; without one the choice is dropped. A close-up already on screen keeps
// its look until it is loaded again.
void CloseUpLoader::YarnUseAltCloseUp(std::string char_name, bool alt) {
    if (GameState* state = GameStateHandler::LiveOrNone())
        GameState::AppendToArrayUnique(state->altCloseUps, StringToBool{char_name, alt});
}

CORVANE_COMPONENT(CloseUpLoader);

CORVANE_SCRIPT_COMMAND("UseAltCloseUp", CloseUpLoader::YarnUseAltCloseUp);

} // namespace corvane::game

/*
 * Builds GUI elements from templates by name and keeps one record per element with its current
 * instance. LoadGUIElement finds the record, gets the parsed template through PrepareGUIElement,
 * builds a tree, hands it to the scene and marks it, then updates the record and the drawing
 * order. The order of `guiElements` decides the order of siblings. Events are sent when an element
 * opens, and the marker placed here sends the matching one when it closes.
 */
#include "game/gui/GUILoader.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/gui/RectTransform.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "engine/services/ResourcePath.h"
#include "game/GameEvents.h"
#include "game/gui/GUIElementInstance.h"
#include "game/state/CorvaneException.h"

namespace corvane::game {

CORVANE_COMPONENT(GUILoader);

namespace {

const char* const GUI_KIND = "GUI";

// Faults of a template are reported under the element that asked for it, so the author sees
// which registry record leads to the file.
[[noreturn]] void Rethrow(const ContentError& error, const std::string& guiname,
                          const std::string& templatePath) {
    // File and place are passed on unchanged, and just the detail gains the element's name and
    // template path.
    throw ContentError(error.file, error.place,
                       "GUI element \"" + guiname + "\" (template path \"" + templatePath +
                           "\"): " + error.detail);
}

Engine& RunningEngine() {
    Engine* engine = Engine::Instance();
    // Thrown as a ContentError so that the callers' catch blocks also put the element's name on
    // this failure.
    if (!engine)
        throw ContentError("", "", "cannot be loaded: no content is open");
    return *engine;
}

} // namespace

Object* LoadableGUI::LiveInstance() const {
    Object* object = objInstance.Get();
    // An object marked as destroyed can still be reached through the reference for a while, so it
    // is treated as absent here.
    return object && !object->IsDestroyed() ? object : nullptr;
}

bool GUILoader::HasGUIElement(const std::string& guiname) const {
    return std::any_of(guiElements.begin(), guiElements.end(),
                       [&](const LoadableGUI& record) { return record.name == guiname; });
}

const std::vector<std::string>& GUILoader::ElementNames() {
    static const std::vector<std::string> names{TOOLBAR,          NPC_TOOLBAR,
                                                TALK_OPTIONS,     MOVE_LOCATION,
                                                TEXT_LOG,         ITEMS,
                                                VIEWABLE,         EVIDENCE_NOTIF,
                                                TYPEWRITER,       DEDUCTION_TYPEWRITER,
                                                DEDUCTION,        PRESENT_PROMPT,
                                                THOUGHT_VIEW,     ARGUMENT_HP,
                                                INTERPRET_PROMPT, ELOCUTION_PROMPT,
                                                CONFIRMATION,     SAVE_LOAD,
                                                SETTINGS,         CREDITS,
                                                FOLLOW,           TITLE_SCREEN,
                                                TITLE_CARD,       SCREEN_WIPE,
                                                CHAR_INTRO,       TUTORIAL,
                                                EMOTION,          PSYCH_PROFILE,
                                                ARGUE_PROFILE,    INSIGHT_GAUGE,
                                                BATTLE_MAP,       EPISODES,
                                                PAINTING,         ACT_BREAK};
    return names;
}

void GUILoader::Fields(FieldVisitor& f) {
    f("guiElements", guiElements);
    f("container", container);
    f("waiting", waiting);
}

void GUILoader::OnCreate() {
    instance = this;
    // Authored start-up instances are elements like any other from here on.
    for (auto& record : guiElements)
        if (Object* element = record.LiveInstance()) {
            // The marker is what later reports "gui-close"; an instance authored with its own
            // marker must not get a second one, or its closing would be reported twice.
            if (!element->GetComponent<GUIElementInstance>())
                Mark(element, record.name);
            GameEvents::Emit("gui-open", {{"name", record.name}});
        }
}

Object* GUILoader::Container() const {
    Object* authored = container.Get();
    return authored ? authored : GetObject();
}

// Returns the position of the first record with that name, or -1. The position doubles as the
// element's rank among its siblings.
int GUILoader::Find(const std::string& guiname) const {
    for (size_t i = 0; i < guiElements.size(); ++i)
        if (guiElements[i].name == guiname)
            return static_cast<int>(i);
    return -1;
}

void GUILoader::Mark(Object* element, const std::string& name) {
    element->AddComponent<GUIElementInstance>()->name = name;
}

// An unknown name yields null here, whereas LoadGUIElement throws for it; a known name with a
// faulty template throws in both.
std::shared_ptr<const nlohmann::json> GUILoader::PrepareGUIElement(const std::string& guiname) {
    int index = Find(guiname);
    if (index < 0)
        return nullptr;
    const std::string& templatePath = guiElements[index].templatePath;
    try {
        return RunningEngine().LoadTemplate(ParseResourcePath(templatePath));
    } catch (const ContentError& error) {
        Rethrow(error, guiname, templatePath);
    }
}

Object* GUILoader::LoadGUIElement(const std::string& guiname) {
    int index = Find(guiname);
    if (index < 0)
        throw DoesntExistException(GUI_KIND, guiname);
    std::shared_ptr<const nlohmann::json> doc = PrepareGUIElement(guiname);

    const std::string templatePath = guiElements[index].templatePath;
    std::unique_ptr<Object> tree;
    try {
        Engine& engine = RunningEngine();
        // The document is already parsed; this call supplies the file name that BuildTemplate
        // takes along with it.
        std::string file =
            engine.Resources().LoadTemplateNamed(ParseResourcePath(templatePath)).second;
        // Templates that the element's template includes load from the same content.
        tree = BuildTemplate(*doc, file, engine.TemplateIncludes());
    } catch (const ContentError& error) {
        Rethrow(error, guiname, templatePath);
    }

    // The template's own placement, read before any hook of the instance can move it.
    Vec3 localPosition = tree->localPosition;
    RectTransform* templateRect = RectOf(tree.get());
    Vec2 anchoredPosition = templateRect ? templateRect->AnchoredPosition() : Vec2{};

    Object* parent = Container();
    // Ownership of the tree passes to the scene here, so from now on `element` is a plain pointer
    // and `tree` is empty.
    Object* element = parent->GetScene()->Adopt(std::move(tree), parent);

    // Restores the placement saved above, so a position set by a hook during adoption does not
    // last.
    element->localPosition = localPosition;
    if (RectTransform* rect = RectOf(element))
        rect->SetAnchoredPosition(anchoredPosition);
    Mark(element, guiname);

    // A record follows one instance, so loading the same name again moves it to the new one. It is
    // updated before sorting, which looks at the records, and before the event, so a listener can
    // already find the element.
    guiElements[index].objInstance.Reset(element);
    element->SetSiblingIndex(index);
    SortElements();
    GameEvents::Emit("gui-open", {{"name", guiname}});
    return element;
}

// A null result means that the element is known but not loaded; an unknown name throws. FindLoaded
// gives null for both.
Object* GUILoader::GetGUIElement(const std::string& guiname) {
    int index = Find(guiname);
    if (index < 0)
        throw DoesntExistException(GUI_KIND, guiname);
    return guiElements[index].LiveInstance();
}

GUILoader* GUILoader::ForCommand(const char* command) {
    GUILoader* loader = instance.Get();
    // The log key includes the command, so each command is reported separately and repeated use of
    // one does not fill the log.
    if (!loader)
        Log::Once(std::string("no-gui-loader:") + command,
                  std::string("no GUI loader in the scene; \"") + command + "\" shows nothing");
    return loader;
}

Object* GUILoader::FindLoaded(const std::string& guiname) {
    const int index = Find(guiname);
    return index < 0 ? nullptr : guiElements[index].LiveInstance();
}

// Numbers the live elements in record order without gaps: with records A, B, C and D and B not
// loaded, A gets 0, C gets 1 and D gets 2. Elements that were moved to another parent are passed
// over and use up no number.
void GUILoader::SortElements() {
    Object* parent = Container();
    int next = 0;
    for (auto& record : guiElements) {
        Object* element = record.LiveInstance();
        if (element && element->Parent() == parent)
            element->SetSiblingIndex(next++);
    }
}

} // namespace corvane::game

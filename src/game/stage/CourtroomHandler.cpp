/*
 * Moves the courtroom panorama between its seats and builds the judge's and the assistant's views
 * on demand. The script commands and LoadState lead to SetView, which hides the dialogue box,
 * removes the views not wanted, pans or cuts to the new place, and only then records currentView
 * and reports it. The seated portraits belong to the courtroom, while the witness is whoever
 * PortraitHandler currently shows. The views to be built can be announced ahead through
 * ExpectView, so their background sprites can be made ready.
 */
#include "game/stage/CourtroomHandler.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/LayoutRebuilder.h"
#include "engine/gui/RectTransform.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/effects/FadeModule.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/CourtroomLoader.h"
#include "game/stage/PortraitHandler.h"
#include "game/trial/ThoughtTestimonyGUI.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane::game {

namespace {

// A float frame duration added up over exactly 1 / moveSpeed seconds can leave the progress a
// hair short of 1; without this slack such a pan would take one frame more than it should.
constexpr float STEP_SLACK = 1e-5f;

// Serves both directions, ParseView and ViewName. A new view needs an entry here, or scripts
// cannot name it and events report it as "?".
constexpr std::array<std::pair<CourtroomView, const char*>, 5> VIEW_NAMES{{
    {CourtroomView::Defense, "Defense"},
    {CourtroomView::Prosecution, "Prosecution"},
    {CourtroomView::Witness, "Witness"},
    {CourtroomView::Judge, "Judge"},
    {CourtroomView::Assistant, "Assistant"},
}};

// The character library's name of the judge, whose template the judge's view shows.
constexpr const char* JUDGE_CHARACTER = "Judge";
// The assistant stands in front of its background (drawn by sibling order); the depth is kept
// for whoever reads positions.
constexpr float ASSISTANT_DEPTH = -2.0f;
constexpr float FLASH_ALPHA = 0.6f;
constexpr float FLASH_SPEED = 1.5f;
// Seconds of rest after the flash has faded, before the script goes on.
constexpr double FLASH_HOLD = 0.3;
constexpr const char* FLASH_SOUND = "Dramatic Flash";

// The main camera is whichever object carries its name, wherever the scene puts it.
Object* FindNamed(const Object& from, std::string_view name) {
    // Depth first: a child is tested before its descendants, and its branch is finished before the
    // next sibling. `from` itself is not tested, which is why FindMainCamera checks each root on
    // its own.
    for (const auto& child : from.Children()) {
        if (child->Name() == name && !child->IsDestroyed())
            return child.get();
        if (Object* found = FindNamed(*child, name))
            return found;
    }
    return nullptr;
}

Object* FindMainCamera(const Scene& scene) {
    for (const auto& root : scene.Roots()) {
        if (root->Name() == CourtroomHandler::MAIN_CAMERA)
            return root.get();
        if (Object* found = FindNamed(*root, CourtroomHandler::MAIN_CAMERA))
            return found;
    }
    return nullptr;
}

} // namespace

// The camera, rectangle and aspect-ratio fitter are not authored here; OnCreate finds them by name
// or on the courtroom's own object.
void CourtroomHandler::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("moveSpeed", moveSpeed);
    f("defenseName", defenseName);
    f("prosecutorName", prosecutorName);
    f("judgeName", judgeName);
    f("assistantName", assistantName);
    f("judgeBackTemplate", judgeBackTemplate);
    f("assistBackTemplate", assistBackTemplate);
    f("defense", defense);
    f("prosecutor", prosecutor);
}

void CourtroomHandler::OnCreate() {
    instance = this;
    trans.Reset(GetObject());
    // Looked up once. Without a camera a pan still moves the courtroom and merely leaves out the
    // camera's part.
    if (Scene* scene = GetScene())
        camera.Reset(FindMainCamera(*scene));
    LookUpLayout();
}

void CourtroomHandler::OnEnable() {
    // The seats are not running yet when the courtroom is first enabled, and a sequence given to
    // a component that is not running never starts: the courtroom runs their greeting itself, or
    // a seat nobody has given an emotion stays blank on screen. Coming back from the wide shot
    // keeps their emotions.
    if (seatsGreeted_)
        return;
    seatsGreeted_ = true;
    for (CharacterPortrait* seated : {defense.Get(), prosecutor.Get()})
        if (seated)
            StartSequence(seated->SetEmotion(PortraitHandler::DEFAULT_EMOTION));
}

// Fills only what is still missing, so GetLocalPosition can call it again if the components were
// not there at creation.
void CourtroomHandler::LookUpLayout() {
    if (!rect)
        rect.Reset(GetObject()->GetComponent<RectTransform>());
    if (!aspectRatio)
        aspectRatio.Reset(GetObject()->GetComponent<AspectRatioFitter>());
}

// The match is exact, including letter case. An unknown name gives no view, and the caller decides
// what that means.
std::optional<CourtroomView> CourtroomHandler::ParseView(std::string_view name) {
    for (const auto& [view, text] : VIEW_NAMES)
        if (name == text)
            return view;
    return std::nullopt;
}

const char* CourtroomHandler::ViewName(View view) {
    for (const auto& [candidate, text] : VIEW_NAMES)
        if (candidate == view)
            return text;
    return "?";
}

void CourtroomHandler::SetLocal(Vec3 position) {
    if (Object* t = trans.Get())
        t->localPosition = position;
}

Vec3 CourtroomHandler::Local() const {
    const Object* t = trans.Get();
    return t ? t->localPosition : Vec3{};
}

// --- seats --------------------------------------------------------------------------------------

Vec3 CourtroomHandler::GetLocalPosition(View view) {
    // Both sizes at 0 mean the panorama has not been measured yet. The attempt is repeated on
    // later calls until the image can tell its native size, which is then kept.
    if (ogWidth == 0 && ogHeight == 0) {
        if (const Image* panorama = GetObject()->GetComponent<Image>())
            if (std::optional<Vec2> size = panorama->NativeSize()) {
                ogWidth = size->x;
                ogHeight = size->y;
            }
        LookUpLayout();
    }
    switch (view) {
    case View::Witness:
    case View::Judge:
    case View::Assistant:
        // These views are shown at the centre: the witness in the middle of the panorama, the
        // other two on backgrounds laid over it.
        return {0, 0, 0};
    case View::Defense:
    case View::Prosecution:
        break;
    }
    const RectTransform* box = rect.Get();
    const AspectRatioFitter* fitter = aspectRatio.Get();
    // Both ogHeight and the aspect ratio are divisors below, so a zero in either must stop here.
    if (!box || !fitter || ogHeight <= 0 || fitter->AspectRatio() <= 0) {
        Log::Once("courtroom-seats",
                  "the courtroom has no panorama size, rectangle or aspect-ratio fitter, so its "
                  "seats all show the centre");
        return {0, 0, 0};
    }
    // A courtroom made in this frame (a restore cuts to its saved seat at once) has not had its
    // width fitted to the panorama yet.
    LayoutRebuilder::ForceRebuild(rect.Get());
    const float w = box->LocalRect().width;
    const float a = fitter->AspectRatio();
    // w / a is the panorama's height as laid out, and dividing by its native height gives the
    // scale. With w = 4000, a = 4 and ogHeight = 500 the height is 1000 and the scale 2, so s is
    // twice TABLE_WIDTH.
    const float s = w / a / ogHeight * TABLE_WIDTH;
    // Half the panorama less half a table, the distance from the middle to the centre of an end
    // table. In the same example it is 2000 - TABLE_WIDTH.
    const float d = w * 0.5f - s * 0.5f;
    // The panorama moves, not the viewer: shifting it right by d brings the point d to the left of
    // its middle into the centre, so the defence gets the positive offset.
    return view == View::Defense ? Vec3{d, 0, 0} : Vec3{-d, 0, 0};
}

// --- views --------------------------------------------------------------------------------------

CharacterPortrait* CourtroomHandler::PortraitOf(View view) const {
    // The judge and the assistant have a portrait only while their view is up, so callers must
    // expect nullptr.
    switch (view) {
    case View::Defense:
        return defense.Get();
    case View::Prosecution:
        return prosecutor.Get();
    case View::Witness: {
        const PortraitHandler* handler = PortraitHandler::instance.Get();
        CharacterPortrait* current = handler ? handler->currentChar.Get() : nullptr;
        // The handler may still hold a witness whose object is already on its way out; that one
        // counts as no witness.
        return CharacterPortrait::OnStage(current) ? current : nullptr;
    }
    case View::Judge:
        return judge.Get();
    case View::Assistant:
        return assistant.Get();
    }
    return nullptr;
}

// A given emotion is applied. A blank one keeps what the portrait shows, and only a portrait that
// has no emotion yet gets the default, so it does not stay blank.
void CourtroomHandler::PrepareOrNeutral(CharacterPortrait* portrait, const std::string& emotion) {
    if (!portrait)
        return;
    if (!IsBlankText(emotion))
        portrait->PrepareEmotion(emotion);
    else if (IsBlankText(portrait->currentEmotion.emotion))
        portrait->PrepareEmotion(PortraitHandler::DEFAULT_EMOTION);
}

void CourtroomHandler::RemoveJudgeView() {
    // The judge's portrait is inside its background and goes with it.
    if (Object* back = judgeBackInstance.Get())
        Object::Destroy(back);
    if (CharacterPortrait* portrait = judge.Get())
        Object::Destroy(portrait->GetObject());
    // Cleared here and not left to the destruction, so the tests in SetView and ExpectView find no
    // judge from this moment on.
    judgeBackInstance.Reset();
    judge.Reset();
}

// The assistant's portrait is a sibling of its background, not a child as the judge's is, so each
// has to be destroyed by itself.
void CourtroomHandler::RemoveAssistantView() {
    if (CharacterPortrait* portrait = assistant.Get())
        Object::Destroy(portrait->GetObject());
    if (Object* back = assistBackInstance.Get())
        Object::Destroy(back);
    assistant.Reset();
    assistBackInstance.Reset();
}

// Returns nullptr when the template fails, and the view goes on without it: the assistant then
// stands with no background, and the judge is not made at all.
Object* CourtroomHandler::MakeBackground(const std::string& templatePath, const char* what) {
    Engine* engine = Engine::Instance();
    if (!engine)
        return nullptr;
    try {
        return engine->InstantiateTemplate(Axiom::ParseResourcePath(templatePath), GetObject());
    } catch (const ContentError& error) {
        std::string message = std::string("the courtroom's ") + what + " background \"" +
                              templatePath + "\" does not load: " + error.what();
        if (Log::Once(std::string("courtroom-back:") + templatePath, message, Log::Level::Error))
            GameEvents::Emit("error", {{"message", message}});
        return nullptr;
    }
}

// Only the three seats on the panorama have a wall. For the judge and the assistant the result is
// nullptr.
Image* CourtroomHandler::WallImage(View view) const {
    const char* seat = view == View::Defense       ? "Wall/Defense"
                       : view == View::Witness     ? "Wall/Witness"
                       : view == View::Prosecution ? "Wall/Prosecution"
                                                   : nullptr;
    Object* wall = seat && GetObject() ? GetObject()->Find(seat) : nullptr;
    return wall ? wall->GetComponent<Image>() : nullptr;
}

namespace {

// Walks the template's data, parents before children, without building any object. Only sprites of
// Image components that are given as strings are taken, and other shapes are passed over.
void CollectSprites(const nlohmann::json& element, std::vector<AssetPath>& sprites) {
    if (const auto components = element.find("components");
        components != element.end() && components->is_array())
        for (const nlohmann::json& component : *components)
            if (component.value("type", "") == "Image")
                if (const auto sprite = component.find("sprite");
                    sprite != component.end() && sprite->is_string())
                    sprites.push_back({sprite->get<std::string>()});
    if (const auto children = element.find("children");
        children != element.end() && children->is_array())
        for (const nlohmann::json& child : *children)
            CollectSprites(child, sprites);
}

} // namespace

void CourtroomHandler::ExpectView(View view) {
    // These two flags hide the members of the same names inside this method.
    const bool judge = view == View::Judge, assistant = view == View::Assistant;
    // The seats are part of the panorama and need no preparation, and neither does a view whose
    // background already exists.
    if ((!judge && !assistant) || (judge && judgeBackInstance) || (assistant && assistBackInstance))
        return;
    const std::string& templatePath = judge ? judgeBackTemplate : assistBackTemplate;
    // The expected view has no image of its own yet, so the wall of the seat now shown carries the
    // announcement. While the judge or the assistant is shown there is no such wall, and nothing
    // is announced.
    Image* wall = WallImage(currentView);
    Engine* engine = Engine::Instance();
    if (!wall || !engine || IsBlankText(templatePath))
        return;
    std::vector<AssetPath> sprites;
    try {
        if (const auto doc = engine->LoadTemplate(Axiom::ParseResourcePath(templatePath)))
            CollectSprites(*doc, sprites);
    } catch (const ContentError&) {
        // Making the view reports it, once, when the view is shown; a guess reports nothing.
        return;
    }
    wall->SetUpcomingSprites(std::move(sprites));
}

// Goes through all three walls, because currentView may have changed since ExpectView chose one.
// Walls that announce nothing are left untouched.
void CourtroomHandler::ForgetExpectedView() {
    for (View view : {View::Defense, View::Witness, View::Prosecution})
        if (Image* wall = WallImage(view); wall && !wall->UpcomingSprites().empty())
            wall->SetUpcomingSprites({});
}

// The portrait is built inside the background, so the background has to come first, and without it
// there is no judge. If only the portrait is missing, the background is still shown.
void CourtroomHandler::MakeJudgeView() {
    ForgetExpectedView();
    Object* back = MakeBackground(judgeBackTemplate, "judge's");
    if (!back)
        return;
    judgeBackInstance.Reset(back);
    CharacterLibrary* library = CharacterLibrary::instance.Get();
    std::shared_ptr<const PortraitTemplate> look =
        library ? library->GetCharTemplate(JUDGE_CHARACTER) : nullptr;
    if (!look)
        return;
    if (CharacterPortrait* portrait = look->Instantiate(back)) {
        // Siblings are drawn in order, so the first place puts the judge behind the background's
        // other children.
        portrait->GetObject()->SetAsFirstSibling();
        // Library portraits are authored transparent for the portrait handler to fade in; the
        // judge's view shows its portrait at once.
        portrait->SetAlpha(1);
        judge.Reset(portrait);
    }
}

void CourtroomHandler::MakeAssistantView() {
    ForgetExpectedView();
    CharacterLibrary* library = CharacterLibrary::instance.Get();
    std::shared_ptr<const PortraitTemplate> look =
        library ? library->GetCharTemplate(assistantName) : nullptr;
    CharacterPortrait* portrait = look ? look->Instantiate(GetObject()) : nullptr;
    Object* back = MakeBackground(assistBackTemplate, "assistant's");
    if (back)
        assistBackInstance.Reset(back);
    if (!portrait)
        return;
    assistant.Reset(portrait);
    Object* portraitObject = portrait->GetObject();
    portraitObject->localPosition.z = ASSISTANT_DEPTH;
    // Puts the portrait directly after its background in drawing order, whichever of the two was
    // made first.
    if (back)
        portraitObject->SetSiblingIndex(back->SiblingIndex() + 1);
    portrait->SetAlpha(1);
}

Sequence CourtroomHandler::SetView(View view, std::string emotion) {
    Ref<CourtroomHandler> self(this);
    // Only the emotion changes here: the dialogue box stays up, no event is sent, and a requested
    // cut remains in force for the next real change of view.
    if (view == currentView) {
        PrepareOrNeutral(PortraitOf(view), emotion);
        co_await WaitFrame();
        co_return;
    }

    ThoughtTestimonyGUI::UnloadLoaded();
    DialogueGUI* box = DialogueGUI::instance.Get();
    // Only a fully visible box is brought back at the end. One that was hidden or partly faded
    // before the move stays hidden.
    const bool boxWasShown = box && box->GetAlpha() == 1.0f;
    if (box)
        box->SetAlpha(0);

    // Done before the move, as these pictures lie over the panorama and would otherwise cover the
    // pan.
    if (view != View::Judge)
        RemoveJudgeView();
    if (view != View::Assistant)
        RemoveAssistantView();

    const View leaving = currentView;
    bool cut = true;
    switch (view) {
    case View::Defense:
    case View::Prosecution:
    case View::Witness: {
        // Set before the pan, so the character already wears the new emotion when it comes into
        // sight. A blank emotion leaves the portrait as it is.
        if (!IsBlankText(emotion))
            if (CharacterPortrait* portrait = PortraitOf(view))
                portrait->PrepareEmotion(emotion);
        const Vec3 seat = GetLocalPosition(view);
        // The judge's and the assistant's views are shown at the centre and are no place on the
        // panorama to pan from, so leaving them is a cut.
        if (leaving == View::Judge || leaving == View::Assistant || nextViewcut) {
            SetLocal(seat);
        } else {
            cut = false;
            co_await MoveToPosition(seat);
            if (!self)
                co_return;
        }
        break;
    }
    case View::Judge:
        SetLocal(GetLocalPosition(View::Judge));
        if (!judge) {
            MakeJudgeView();
            // A portrait just made has no emotion, so a blank request gives it the default one
            // before its first frame.
            PrepareOrNeutral(judge.Get(), emotion);
        }
        break;
    case View::Assistant:
        SetLocal(GetLocalPosition(View::Assistant));
        if (!assistant) {
            MakeAssistantView();
            PrepareOrNeutral(assistant.Get(), emotion);
        }
        break;
    }

    // A requested cut is good for one change of view, including one that would have been a cut
    // anyway.
    nextViewcut = false;
    // The box is fetched again because the pan can take many frames, in which it may have gone.
    if (boxWasShown)
        if (DialogueGUI* shown = DialogueGUI::instance.Get())
            shown->SetAlpha(1);
    // Recorded only after the move. During a pan SaveState still reports the view being left.
    currentView = view;
    GameEvents::Emit("court-view", {{"view", ViewName(view)}, {"cut", cut}});
    co_await WaitFrame();
}

Sequence CourtroomHandler::MoveToPosition(Vec3 position) {
    Ref<CourtroomHandler> self(this);
    // The camera makes the same trip from 0 to CAMERA_TRAVEL on every pan, whichever way the
    // courtroom moves.
    if (Object* cam = camera.Get())
        cam->localPosition = {0, 0, 0};
    // The pan starts from the present place, which need not be a seat if an earlier move was
    // broken off.
    const Vec3 origin = Local();
    float p = 0;
    while (p < 1) {
        // p counts time, not distance, so each pan takes 1 / moveSpeed seconds however far it
        // goes. At moveSpeed 2 and 60 frames a second a step is 1 / 30, and the pan ends on frame
        // 30.
        const float step = moveSpeed * (GetScene() ? GetScene()->DeltaTime() : 0.0f);
        p = p + step >= 1 - STEP_SLACK ? 1.0f : p + step;
        // Easing bends only the position; the clamp keeps rounding in the curve from carrying the
        // courtroom past the seat.
        const float e = std::clamp(Axiom::SineLerp(p), 0.0f, 1.0f);
        SetLocal(origin + (position - origin) * e);
        if (Object* cam = camera.Get())
            cam->localPosition = Vec3{CAMERA_TRAVEL, 0, 0} * e;
        co_await WaitFrame();
        if (!self)
            co_return;
    }
    // Puts both on their exact end positions, free of any rounding left by the eased steps.
    if (Object* cam = camera.Get())
        cam->localPosition = {CAMERA_TRAVEL, 0, 0};
    SetLocal(position);
}

// --- saving -------------------------------------------------------------------------------------

CourtroomState CourtroomHandler::SaveState() const {
    // Only the two seated portraits have their emotion saved. The judge and the assistant are
    // built anew by LoadState and come back with the default one.
    CourtroomState state;
    if (const CharacterPortrait* seated = defense.Get())
        state.defenseEmotion = seated->currentEmotion.emotion;
    if (const CharacterPortrait* seated = prosecutor.Get())
        state.prosecutionEmotion = seated->currentEmotion.emotion;
    state.view = currentView;
    if (const CourtroomLoader* loader = CourtroomLoader::instance.Get()) {
        state.wideShot = loader->IsInWideShot();
        state.wideShotEnding = loader->IsWideShotEnding();
    }
    return state;
}

Sequence CourtroomHandler::LoadState(CourtroomState state) {
    Ref<CourtroomHandler> self(this);
    // LoadEmotion goes straight to the final look, so restoring plays no start-up animation.
    if (CharacterPortrait* seated = defense.Get())
        seated->LoadEmotion(state.defenseEmotion);
    if (CharacterPortrait* seated = prosecutor.Get())
        seated->LoadEmotion(state.prosecutionEmotion);
    // A wide shot that was already ending is not brought back; the stage is restored to the view
    // it was ending on.
    if (!state.wideShot || state.wideShotEnding) {
        // Makes SetView jump to the saved seat, since a restored stage should not open with a pan.
        nextViewcut = true;
        co_await SetView(state.view, "");
        if (!self)
            co_return;
        co_await WaitFrame();
    } else {
        if (CourtroomLoader* loader = CourtroomLoader::instance.Get())
            loader->LoadWideShot();
        co_await WaitFrame();
    }
}

// --- script commands ----------------------------------------------------------------------------

CharacterPortrait* CourtroomHandler::CommandPortrait(std::string_view view) const {
    // An unknown view name and the witness both give nullptr, on which the commands quietly do
    // nothing. The judge and the assistant can be addressed only while their view is up.
    std::optional<View> chosen = ParseView(view);
    if (!chosen || *chosen == View::Witness)
        return nullptr;
    CharacterPortrait* portrait = PortraitOf(*chosen);
    return CharacterPortrait::OnStage(portrait) ? portrait : nullptr;
}

Sequence CourtroomHandler::YarnSetCourtView(std::string view, std::string emotion) {
    Ref<CourtroomHandler> court = instance;
    if (!court) {
        Log::Once("court-view-without-courtroom",
                  "\"SetCourtView\" and \"CutToCourtView\" need a courtroom; none is loaded");
        co_return;
    }
    // An unknown view name means the view already shown, so SetView applies just the emotion.
    const View chosen = ParseView(view).value_or(court->currentView);
    co_await court->SetView(chosen, emotion);
}

Sequence CourtroomHandler::YarnCutToCourtView(std::string view, std::string emotion) {
    if (CourtroomHandler* court = instance.Get())
        court->CutToNextView();
    co_await YarnSetCourtView(std::move(view), std::move(emotion));
}

Sequence CourtroomHandler::YarnSetCourtEmotion(std::string view, std::string emotion) {
    CourtroomHandler* court = instance.Get();
    // Held as a Ref because the portrait belongs to the stage and may be destroyed while its
    // animation plays.
    Ref<CharacterPortrait> portrait = court ? court->CommandPortrait(view) : nullptr;
    if (!portrait)
        co_return;
    co_await portrait->SetEmotion(emotion);
}

Sequence CourtroomHandler::YarnCollapseCourtChar(std::string view, std::string sfx_name) {
    CourtroomHandler* court = instance.Get();
    Ref<CharacterPortrait> portrait = court ? court->CommandPortrait(view) : nullptr;
    if (!portrait)
        co_return;
    co_await portrait->CollapseCharacter(sfx_name);
}

// The flash waits until the view has been cut and the emotion's start-up animation has played to
// its end. The dialogue is switched off first and is not switched on again here.
Sequence CourtroomHandler::YarnDramaticFlash(std::string view, std::string emotion) {
    Axiom::SetDialogueActive(false, false);
    co_await YarnCutToCourtView(view, emotion);
    // Comes after the cut because the judge and the assistant have no portrait before it. For the
    // witness this step does nothing, and the emotion prepared by the cut stands.
    co_await YarnSetCourtEmotion(view, emotion);
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->PlaySFX(FLASH_SOUND, false);
    if (BlackScreenFader* black = BlackScreenFader::instance.Get())
        black->SetAlpha(0);
    // Without a screen fader the sound and the closing pause still happen.
    if (ScreenFader* fader = ScreenFader::instance.Get()) {
        fader->SetColour(Colour::White());
        fader->SetAlpha(FLASH_ALPHA);
        co_await fader->Fade(0, Colour::White(), FLASH_SPEED);
    }
    co_await WaitSeconds(FLASH_HOLD);
}

CORVANE_COMPONENT(CourtroomHandler);

CORVANE_SCRIPT_COMMAND("SetCourtView", CourtroomHandler::YarnSetCourtView, "");
CORVANE_SCRIPT_COMMAND("CutToCourtView", CourtroomHandler::YarnCutToCourtView, "");
CORVANE_SCRIPT_COMMAND("SetCourtEmotion", CourtroomHandler::YarnSetCourtEmotion);
CORVANE_SCRIPT_COMMAND("CollapseCourtChar", CourtroomHandler::YarnCollapseCourtChar, "");
CORVANE_SCRIPT_COMMAND("DramaticFlash", CourtroomHandler::YarnDramaticFlash, "");

} // namespace corvane::game

#include "game/stage/CourtroomWideShot.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CourtroomLoader.h"

namespace corvane::game {

namespace {

// Frame times are sums of float steps; a deadline met to within this counts as met.
constexpr double TIME_SLACK = 1e-6;

} // namespace

void CourtroomWideShot::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("gallery", gallery);
    f("witness", witness);
    f("gallerySpriteAnim", gallerySpriteAnim);
    f("dontStopSFX", dontStopSFX);
}

void CourtroomWideShot::OnCreate() {
    frameDelay = 1.0 / FRAME_RATE;
}

void CourtroomWideShot::OnEnable() {
    // A sequence needs its component running, which it is from its first enabled hook on.
    StartSequence(GalleryAnimation());
}

void CourtroomWideShot::OnStart() {
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->PlaySFX(CourtroomLoader::GALLERY_SOUND, true);
}

void CourtroomWideShot::OnDestroy() {
    if (dontStopSFX)
        return;
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->StopLoopingSFX(CourtroomLoader::GALLERY_SOUND);
}

double CourtroomWideShot::Now() const {
    const Scene* scene = GetScene();
    return scene ? scene->Time() : 0.0;
}

Sequence CourtroomWideShot::GalleryAnimation() {
    // The gallery's frames follow one another a few frames apart from the first on: each is
    // made ready while the one before shows.
    if (Image* image = gallery.Get()) {
        std::vector<AssetPath> frames;
        for (const std::string& frame : gallerySpriteAnim)
            frames.push_back({Axiom::ParseResourcePath(frame)});
        image->SetUpcomingSprites(std::move(frames));
    }
    while (true) {
        // Each frame ends 1/7 s after the previous one was due, not after it was shown, so that
        // rounding to whole frames does not add up: a pass lasts one second, plus its last frame.
        double due = Now();
        for (const std::string& frame : gallerySpriteAnim) {
            if (Image* image = gallery.Get())
                image->SetSprite({Axiom::ParseResourcePath(frame)});
            due += frameDelay;
            co_await WaitUntil([this, due] { return Now() + TIME_SLACK >= due; });
        }
        co_await WaitFrame();
    }
}

void CourtroomWideShot::SetWitness(const std::string& char_name) {
    const CharacterLibrary* library = CharacterLibrary::instance.Get();
    const CharacterData* character = library ? library->GetCharacter(char_name) : nullptr;
    if (!character || IsBlankText(character->witnessImg))
        return;
    if (Image* image = witness.Get())
        image->SetSprite({Axiom::ParseResourcePath(character->witnessImg)});
}

CORVANE_COMPONENT(CourtroomWideShot);

} // namespace corvane::game

/*
 * Looks up authored clips by name and runs each through the video player as a sequence that
 * scripts can wait on. The script commands hide the dialogue and then go through PlayVideo, which
 * prepares, plays and hides the clip. The two gavel commands start the clip beside themselves with
 * StartGavel and change the stage behind it meanwhile. They learn of its end through the shared
 * flag `gavel`, which JudgeGavelRoutine clears.
 */
#include "game/audio/VideoHandler.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "engine/services/ResourcePath.h"
#include "game/GameEvents.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/effects/FadeModule.h"
#include "game/stage/CourtroomHandler.h"
#include "game/stage/CourtroomLoader.h"
#include "game/stage/LocationDisplay.h"

namespace corvane::game {

void VideoData::Fields(FieldVisitor& f) {
    f("videoName", videoName);
    f("videoPath", videoPath);
}

void VideoHandler::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("videoPlayer", videoPlayer);
    f("videos", videos);
}

void VideoHandler::OnCreate() {
    instance = this;
}

std::optional<VideoClip> VideoHandler::GetVideo(const std::string& v_name) const {
    for (const VideoData& entry : videos) {
        if (entry.videoName != v_name)
            continue;
        Engine* engine = Engine::Instance();
        if (!engine)
            return std::nullopt;
        const std::string path = corvane::ParseResourcePath(entry.videoPath);
        try {
            const ContentRoot& content = engine->Content();
            const std::string file = content.Resolve(ResourceKind::Video, path).string();
            return VideoClip{v_name, file, content.DisplayName(file)};
        } catch (const ContentError& e) {
            // A file that cannot be resolved ends the search: a later entry of the same name is
            // not tried. The log key holds the clip's name, so each missing clip gets its own
            // message.
            Log::Once("video missing: " + v_name,
                      "the clip \"" + v_name + "\" cannot be shown: " + e.what());
            return std::nullopt;
        }
    }
    Log::Once("video unknown: " + v_name, "no clip named \"" + v_name + "\" in the clip list");
    return std::nullopt;
}

Sequence VideoHandler::PlayVideo(std::optional<VideoClip> clip, bool no_unload) {
    const std::string name = clip ? clip->name : std::string();
    playing = true;
    double t = 0;
    VideoPlayer* player = videoPlayer.Get();
    if (player) {
        player->opacity = 1;
        player->SetClip(clip ? clip->file : std::string(), clip ? clip->display : std::string());
        player->Prepare();
    }
    // The player is fetched anew on each pass because it may be destroyed between frames. Without
    // a player the loop still runs up to the limit, so the caller is held for about 5 seconds of
    // frame time.
    while (!(player && videoPlayer.Get() && player->IsPrepared()) && t < PREPARE_LIMIT) {
        const Scene* scene = GetScene();
        t += scene ? scene->DeltaTime() : 0.0;
        co_await WaitFrame();
    }
    player = videoPlayer.Get();
    if (player)
        player->Play();
    const bool shown = player && player->IsPlaying();
    GameEvents::Emit("video", {{"name", name}, {"action", shown ? "start" : "missing"}});
    while (player && videoPlayer.Get() && !player->IsPlaying() && t < PREPARE_LIMIT)
        co_await WaitFrame();
    // `t` is no longer advanced after preparation, so the limit does not cut a playing clip: one
    // of 12 seconds runs to its end. When preparation has used up the whole limit, this wait is
    // passed over.
    while (player && videoPlayer.Get() && player->IsPlaying() && t < PREPARE_LIMIT)
        co_await WaitFrame();
    if (shown)
        GameEvents::Emit("video", {{"name", name}, {"action", "end"}});
    // The player is fetched once more, since it may have gone during the waits. With `no_unload`
    // the fetch is skipped and the last picture stays.
    if (!no_unload && (player = videoPlayer.Get())) {
        player->opacity = 0;
        player->Stop();
    }
    // The flag falls one frame before the waiting caller goes on.
    playing = false;
    co_await WaitFrame();
}

Sequence VideoHandler::JudgeGavelRoutine() {
    VideoHandler* handler = instance.Get();
    if (!handler)
        co_return;
    co_await handler->PlayVideo(handler->GetVideo(GAVEL), false);
    handler->gavel = false;
}

void VideoHandler::StartGavel(VideoHandler& handler) {
    Axiom::SetDialogueActive(false, false);
    // Raised before the routine starts, so that a command waiting for `gavel` to fall cannot find
    // it false too early.
    handler.gavel = true;
    handler.StartSequence(JudgeGavelRoutine());
}

Sequence VideoHandler::YarnPlayAnim(std::string v_name) {
    VideoHandler* handler = instance.Get();
    if (!handler)
        co_return;
    Axiom::SetDialogueActive(false, false);
    // A name that yields no clip is still passed on; PlayVideo then sets and clears `playing` and
    // emits its event with an empty name.
    co_await handler->PlayVideo(handler->GetVideo(v_name), false);
}

Sequence VideoHandler::YarnJudgeGavel(std::string emotion) {
    VideoHandler* handler = instance.Get();
    if (!handler)
        co_return;
    StartGavel(*handler);
    // A reference instead of the bare pointer: if the handler is destroyed during the waits below,
    // the last loop ends and the script goes on.
    Ref<VideoHandler> self(handler);
    co_await WaitSeconds(0.5);
    // Behind the clip the courtroom cuts or pans to the judge.
    if (Ref<CourtroomHandler> court = CourtroomHandler::instance; court && !court->IsDestroyed())
        co_await court->SetView(CourtroomHandler::View::Judge, emotion);
    while (self.Get() && self->gavel)
        co_await WaitFrame();
}

Sequence VideoHandler::YarnJudgeGavelFadeOut() {
    VideoHandler* handler = instance.Get();
    if (!handler)
        co_return;
    StartGavel(*handler);
    Ref<VideoHandler> self(handler);
    co_await WaitSeconds(0.5);
    // The courtroom goes behind the clip; its unloading's closing wait is not waited for.
    if (CourtroomLoader* loader = CourtroomLoader::instance.Get(); loader && self)
        self->StartSequence(loader->UnloadCourtroom());
    if (LocationDisplay* display = LocationDisplay::instance.Get())
        display->BlackScreen();
    while (self.Get() && self->gavel)
        co_await WaitFrame();
    if (BlackScreenFader* black = BlackScreenFader::instance.Get())
        black->SetAlpha(1);
    if (VideoHandler* h = self.Get())
        if (VideoPlayer* player = h->videoPlayer.Get()) {
            player->opacity = 0;
            player->Stop();
        }
}

CORVANE_COMPONENT(VideoHandler);

CORVANE_SCRIPT_COMMAND("PlayAnim", VideoHandler::YarnPlayAnim);
CORVANE_SCRIPT_COMMAND("JudgeGavel", VideoHandler::YarnJudgeGavel);
CORVANE_SCRIPT_COMMAND("JudgeGavelFadeOut", VideoHandler::YarnJudgeGavelFadeOut);

} // namespace corvane::game

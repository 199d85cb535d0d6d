#include "engine/video/VideoPlayer.h"

#include "engine/backend/Backend.h"
#include "engine/backend/DrawList.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"

#include <vector>

namespace corvane {

namespace {

// Players in the order they were made; the last one with a picture on show is drawn.
std::vector<Ref<VideoPlayer>>& Players() {
    static std::vector<Ref<VideoPlayer>> players;
    return players;
}

} // namespace

void VideoPlayer::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("opacity", opacity);
}

void VideoPlayer::OnCreate() {
    std::erase_if(Players(), [](const Ref<VideoPlayer>& p) { return !p.Get(); });
    Players().emplace_back(this);
}

void VideoPlayer::OnDestroy() {
    Stop();
    decoder_.reset();
}

bool VideoPlayer::Waits() const {
    Engine* engine = Engine::Instance();
    Backend* backend = engine ? engine->GetBackend() : nullptr;
    return !backend || !backend->Audio().RealTime();
}

void VideoPlayer::SetClip(const std::string& file, const std::string& display) {
    Stop();
    decoder_.reset();
    file_ = file;
    display_ = display;
}

void VideoPlayer::Prepare() {
    if (file_.empty() || decoder_)
        return;
    Engine* engine = Engine::Instance();
    Backend* backend = engine ? engine->GetBackend() : nullptr;
    // A clip prepared when no frame is left to draw is only timed; a screenshot asked for
    // later while it plays shows no picture of it.
    const VideoDecoder::Output output = backend && !backend->DrawsLater()
                                            ? VideoDecoder::Output::Timing
                                            : VideoDecoder::Output::Pictures;
    // A player that waits for each picture needs only the next one decoded.
    decoder_ =
        std::make_unique<VideoDecoder>(file_, display_, backend ? &backend->Audio() : nullptr,
                                       output, Waits() ? 1 : VideoDecoder::AHEAD);
}

bool VideoPlayer::IsPrepared() {
    return decoder_ && decoder_->GetState(Waits()) == VideoDecoder::State::Ready;
}

void VideoPlayer::Play() {
    if (!IsPrepared())
        return;
    playing_ = true;
    time_ = 0;
    decoder_->Play();
    picture_ = decoder_->FrameAt(0, Waits());
}

void VideoPlayer::Stop() {
    playing_ = false;
    picture_.reset();
    decoder_.reset();
    time_ = 0;
}

std::string VideoPlayer::Error() const {
    return decoder_ ? decoder_->Error() : std::string();
}

void VideoPlayer::OnUpdate() {
    if (!playing_ || !decoder_)
        return;
    const Scene* scene = GetScene();
    time_ += scene ? scene->DeltaTime() : 0.0;
    const bool wait = Waits();
    picture_ = decoder_->FrameAt(time_, wait);
    if (decoder_->EndedBy(time_, wait))
        playing_ = false;
}

void VideoPlayer::RecordOverlay(DrawList& list) {
    for (auto it = Players().rbegin(); it != Players().rend(); ++it) {
        const VideoPlayer* p = it->Get();
        if (p && p->opacity > 0 && p->picture_ && !p->picture_->pixels.empty() && p->IsRunning()) {
            list.SetOverlay(p->picture_, p->opacity);
            return;
        }
    }
}

CORVANE_COMPONENT(VideoPlayer);

} // namespace corvane

// The web player has no FFmpeg: a clip is refused at once with a message naming it, so the
// video player ends the clip and the game goes on as it does after a clip that cannot be opened.
// Playing clips through the browser's own video element is still to be written.
#include "engine/video/VideoDecoder.h"

namespace corvane {

class VideoDecoder::Sound {};

VideoDecoder::VideoDecoder(std::string file, std::string display, AudioOutput* audio, Output,
                           size_t)
    : file_(std::move(file)), display_(std::move(display)), audio_(audio) {
    state_ = State::Failed;
    finished_ = true;
    error_ = display_ + ": video clips are not played in the web player";
}

VideoDecoder::~VideoDecoder() = default;

VideoDecoder::State VideoDecoder::GetState(bool) const {
    return state_;
}

std::string VideoDecoder::Error() const {
    return error_;
}

void VideoDecoder::Play() {}

std::shared_ptr<const VideoImage> VideoDecoder::FrameAt(double, bool) {
    return nullptr;
}

bool VideoDecoder::EndedBy(double, bool) {
    return true;
}

} // namespace corvane

// The web player has no FFmpeg: a clip plays in an HTML video element the page lays over the
// canvas (the page's `corvaneVideo`). The game's clock still decides when a clip ends, from the
// clip's length measured when the page was built (/clips.json, see scripts/web-clips), so a clip
// is ready at once and ends on the frame it ends on in the desktop player, whatever the browser's
// pace or how long it takes to fetch and decode the element's pictures. The element only shows
// the clip: it is told the game's time of the clip each frame and follows it (seeking when the
// two drift apart), so a fast automated run shows the picture due. No picture reaches the
// canvas: FrameAt gives none.
#include "engine/video/VideoDecoder.h"

#include <nlohmann/json.hpp>

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace corvane {

namespace {

struct ClipFacts {
    int width = 0, height = 0;
    double end = 0, declared = 0;
    std::string type;
};

constexpr const char* CLIP_LIST = "/clips.json";

// The clips the page was built with, by their path in the page's file system; read once.
const std::map<std::string, ClipFacts>& Clips(std::string& fault) {
    static std::string readFault;
    static const std::map<std::string, ClipFacts> clips = [] {
        std::map<std::string, ClipFacts> out;
        std::ifstream in(CLIP_LIST);
        if (!in) {
            readFault = std::string(CLIP_LIST) + " is missing from the page (build it with "
                                                 "scripts/build-web)";
            return out;
        }
        try {
            const nlohmann::json list = nlohmann::json::parse(in);
            for (const auto& [path, facts] : list.at("clips").items())
                out[path] = ClipFacts{facts.at("width").get<int>(), facts.at("height").get<int>(),
                                      facts.at("end").get<double>(), facts.value("declared", 0.0),
                                      facts.at("type").get<std::string>()};
        } catch (const nlohmann::json::exception& e) {
            readFault = std::string(CLIP_LIST) + " cannot be read: " + e.what();
            out.clear();
        }
        return out;
    }();
    fault = readFault;
    return clips;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

// The element's key on the page: the decoder's address, unique while it lives.
double Key(const VideoDecoder* decoder) {
    return double(reinterpret_cast<std::uintptr_t>(decoder));
}

} // namespace

class VideoDecoder::Sound {};

VideoDecoder::VideoDecoder(std::string file, std::string display, AudioOutput* audio, Output,
                           size_t)
    : file_(std::move(file)), display_(std::move(display)), audio_(audio) {
    finished_ = true;
    std::error_code error;
    const std::string path = std::filesystem::path(file_).lexically_normal().generic_string();
    std::string fault;
    const auto& clips = Clips(fault);
    const auto found = clips.find(path);
    if (!std::filesystem::is_regular_file(path, error)) {
        error_ = display_ + ": cannot be opened: no such file in the page";
    } else if (found == clips.end()) {
        error_ = display_ + ": " +
                 (fault.empty() ? "the page was built without this clip's length" : fault);
    } else if (const ClipFacts& facts = found->second; facts.width <= 0 || facts.height <= 0 ||
                                                       facts.width > MAX_WIDTH ||
                                                       facts.height > MAX_HEIGHT) {
        error_ = display_ + ": declares a frame of " + std::to_string(facts.width) + "x" +
                 std::to_string(facts.height) + ", beyond the " + std::to_string(MAX_WIDTH) + "x" +
                 std::to_string(MAX_HEIGHT) + " a clip may have";
    } else {
        state_ = State::Ready;
        lastEnd_ = facts.end;
        declared_ = facts.declared;
        file_ = path;
        if (facts.declared > 0 && facts.end + 0.25 < facts.declared)
            error_ = display_ + ": ends after " + Seconds(facts.end) + " of the " +
                     Seconds(facts.declared) + " its header declares";
    }
    if (state_ != State::Ready)
        state_ = State::Failed;
}

VideoDecoder::~VideoDecoder() {
    if (attached_)
        EM_ASM(
            {
                if (Module.corvaneVideo)
                    Module.corvaneVideo.close($0);
            },
            Key(this));
}

VideoDecoder::State VideoDecoder::GetState(bool) const {
    return state_;
}

std::string VideoDecoder::Error() const {
    return error_;
}

void VideoDecoder::Play() {
    if (state_ != State::Ready || attached_)
        return;
    std::string fault;
    const auto& clips = Clips(fault);
    const auto found = clips.find(file_);
    if (found == clips.end())
        return;
    attached_ = true;
    EM_ASM(
        {
            if (Module.corvaneVideo)
                Module.corvaneVideo.open($0, UTF8ToString($1), UTF8ToString($2));
        },
        Key(this), file_.c_str(), found->second.type.c_str());
}

std::shared_ptr<const VideoImage> VideoDecoder::FrameAt(double t, bool) {
    if (attached_)
        EM_ASM(
            {
                if (Module.corvaneVideo)
                    Module.corvaneVideo.at($0, $1);
            },
            Key(this), t);
    return nullptr;
}

bool VideoDecoder::EndedBy(double t, bool) {
    return state_ != State::Ready || t >= lastEnd_;
}

} // namespace corvane

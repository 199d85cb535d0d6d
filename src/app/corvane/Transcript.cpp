#include "app/corvane/Transcript.h"

#include "game/GameEvents.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace corvane::app {

using nlohmann::json;

Transcript::Transcript(const std::string& path) {
    if (path == "-") {
        out_ = stdout;
    } else {
        out_ = std::fopen(path.c_str(), "w");
        if (!out_)
            throw std::runtime_error("cannot write the transcript " + path + ": " +
                                     std::strerror(errno));
        ownsFile_ = true;
    }
    frame_ = [] { return int64_t(0); };
    time_ = [] { return 0.0; };
    listener_ = game::GameEvents::AddListener(
        [this](std::string_view kind, const json& fields) { OnGameEvent(kind, fields); });
}

Transcript::~Transcript() {
    game::GameEvents::RemoveListener(listener_);
    if (ownsFile_)
        std::fclose(out_);
    else
        std::fflush(out_);
}

void Transcript::SetClock(std::function<int64_t()> frame, std::function<double()> time) {
    frame_ = std::move(frame);
    time_ = std::move(time);
}

void Transcript::FreezeClock() {
    const int64_t frame = frame_();
    const double time = time_();
    frame_ = [frame] { return frame; };
    time_ = [time] { return time; };
}

namespace {

// The event's own keys lead, in this order; a field of the same name takes its place.
bool NamesALeadingKey(const json& fields) {
    if (!fields.is_object())
        return !fields.is_null();
    return fields.contains("event") || fields.contains("frame") || fields.contains("time");
}

// Writes values into one text with one serializer (json::dump makes a serializer, and its
// buffers, each time), as json::dump(-1, ' ', false, replace) writes them.
class EventText {
public:
    EventText& Raw(std::string_view raw) {
        text_ += raw;
        return *this;
    }
    EventText& Value(const json& value) {
        out_.dump(value, false, false, 0);
        return *this;
    }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
    nlohmann::detail::serializer<json> out_{nlohmann::detail::output_adapter<char>(text_), ' ',
                                            json::error_handler_t::replace};
};

} // namespace

void Transcript::Write(std::string_view kind, const json& fields) {
    std::string text;
    if (NamesALeadingKey(fields)) {
        nlohmann::ordered_json event = nlohmann::ordered_json::object();
        event["event"] = kind;
        event["frame"] = frame_();
        event["time"] = time_();
        for (auto& [key, value] : fields.items())
            event[key] = value;
        text = event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } else {
        // The same text as the ordered object above would give, written piece by piece rather
        // than by converting every field (there are thousands of events in a run).
        EventText event;
        event.Raw("{\"event\":").Value(json(kind)).Raw(",\"frame\":").Value(json(frame_()));
        event.Raw(",\"time\":").Value(json(time_()));
        for (const auto& [key, value] : fields.items())
            event.Raw(",").Value(json(key)).Raw(":").Value(value);
        event.Raw("}");
        text = event.Take();
    }
#ifdef __EMSCRIPTEN__
    // The page's standard output goes through Emscripten's terminal a byte at a time; the page's
    // own printer takes each event whole instead.
    if (!ownsFile_) {
        EM_ASM({ Module.print(UTF8ToString($0, $1)); }, text.data(), text.size());
        return;
    }
#endif
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out_);
    // Each event goes out whole, so a crash or a killed run keeps everything up to it.
    std::fflush(out_);
}

void Transcript::OnGameEvent(std::string_view kind, const json& fields) {
    if (kind == "line-completed") {
        // The dialogue box tells when a line's text has finished revealing; kept for the line.
        lineCompleted_ = frame_();
        return;
    }
    Write(kind, fields);
}

void Transcript::NodeStarted(const std::string& node) {
    Write("node", {{"name", node}});
}

void Transcript::LineStarted(const script::Line&) {
    lineStarted_ = frame_();
    lineCompleted_.reset();
}

void Transcript::LineEnded(const script::Line& line) {
    ++lines_;
    Write("line", {{"speaker", line.characterName},
                   {"text", line.text},
                   {"tags", line.tags},
                   {"id", line.id},
                   {"completed", lineCompleted_.value_or(lineStarted_)},
                   {"ended", frame_()}});
}

void Transcript::OptionsOffered(const std::vector<script::Option>& options) {
    json list = json::array();
    for (auto& o : options)
        list.push_back({{"text", o.line.text}, {"available", o.available}});
    Write("options", {{"options", std::move(list)}});
}

void Transcript::CommandRun(const std::vector<std::string>& words) {
    if (words.empty())
        return;
    Write("command",
          {{"name", words[0]}, {"args", std::vector<std::string>(words.begin() + 1, words.end())}});
}

void Transcript::DialogueFailed(const std::string& message) {
    Write("error", {{"message", message}});
}

} // namespace corvane::app

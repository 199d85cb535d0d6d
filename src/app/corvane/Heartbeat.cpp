// A demo component that shows the engine is running: a beat each second of game time. On a
// terminal the beat is the status line; in a log it is a line, but never more than two a second
// of real time, since a headless run goes through hundreds of game seconds in one.
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/services/Log.h"

#include <chrono>
#include <cstdio>

namespace corvane::app {

class Heartbeat : public Component {
public:
    std::string message = "engine running";
    float interval = 1.0f;

    void Fields(FieldVisitor& f) override {
        f("message", message);
        f("interval", interval);
    }

protected:
    void OnEnable() override { StartSequence(Beat()); }

private:
    std::chrono::steady_clock::time_point lastLogged_;

    Sequence Beat() {
        for (int beat = 1;; ++beat) {
            co_await WaitSeconds(interval);
            char line[160];
            std::snprintf(line, sizeof line, "%s: beat %d at %.2f s (frame %lld)", message.c_str(),
                          beat, GetScene()->Time(),
                          static_cast<long long>(GetScene()->FrameCount()));
            if (Log::OnTerminal()) {
                Log::Status("heartbeat", line);
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            if (beat == 1 || now - lastLogged_ >= std::chrono::milliseconds(500)) {
                lastLogged_ = now;
                Log::Info(line);
            }
        }
    }
};

CORVANE_COMPONENT(Heartbeat);

} // namespace corvane::app

// A demo component that shows the engine is running: one log line a second of game time.
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/services/Log.h"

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
    Sequence Beat() {
        for (int beat = 1;; ++beat) {
            co_await WaitSeconds(interval);
            char line[160];
            std::snprintf(line, sizeof line, "%s: beat %d at %.2f s (frame %lld)", message.c_str(), beat,
                          GetScene()->Time(), static_cast<long long>(GetScene()->FrameCount()));
            Log::Info(line);
        }
    }
};

CORVANE_COMPONENT(Heartbeat);

} // namespace corvane::app

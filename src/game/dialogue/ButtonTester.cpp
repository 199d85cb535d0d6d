#include "game/dialogue/ButtonTester.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/services/Log.h"

namespace corvane::game {

CORVANE_COMPONENT(ButtonTester);

void ButtonTester::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("message", message);
    f("buttons", buttons);
}

void ButtonTester::DebugTest(const std::string& message) {
    Log::Info(message);
}

void ButtonTester::OnCreate() {
    std::vector<Button*> targets;
    for (const Ref<Button>& button : buttons)
        if (Button* b = button.Get())
            targets.push_back(b);
    if (buttons.empty())
        if (Button* own = GetObject()->GetComponent<Button>())
            targets.push_back(own);
    for (Button* button : targets) {
        // The text is made now: the tester may be gone by the time a click reaches the log.
        std::string line = message + ": " + button->GetObject()->Name();
        button->onClick.AddListener([line] { DebugTest(line); });
    }
}

} // namespace corvane::game

// Feeds arbitrary text to the compiler and runs whatever compiles, choosing options in turn,
// so that neither the compiler nor the dialogue can be crashed by a script.

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/Compiler.h"
#include "script/Dialogue.h"
#include "script/Markup.h"

using namespace corvane::script;

namespace {

// Answers lines and options at once, up to 200 events. After that it returns without calling back,
// which leaves the dialogue waiting and lets Start return even if the script loops through lines
// forever.
class FuzzView : public DialogueView {
public:
    Dialogue* dialogue = nullptr;
    int events = 0;
    void RunLine(const Line& line, std::function<void()> done) override {
        if (++events > 200)
            return;
        // Cuts out each attribute's range only to exercise the positions and lengths that came
        // with the line; the result is dropped.
        for (const MarkupAttribute& attribute : line.attributes)
            (void)CodePointSubstring(line.text, attribute.position, attribute.length);
        if (events % 3 == 0)
            dialogue->RequestInterrupt();
        done();
    }
    void RunOptions(const std::vector<Option>& options, std::function<void(int)> chosen) override {
        if (++events > 200)
            return;
        // Now and then choose none, as a host does when nothing is available.
        int pick = events % (static_cast<int>(options.size()) + 1);
        // With 3 options, event 3 picks none and event 4 picks option 0. An empty list gives a
        // modulo of 1, so it picks none as well.
        chosen(pick == static_cast<int>(options.size()) ? Dialogue::NO_OPTION : pick);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)ParseMarkup(text);
    CompileResult result = Compile({{"fuzz.yarn", text}});
    if (!result.Succeeded())
        return 0;
    MemoryVariableStorage storage;
    Dialogue dialogue(storage);
    FuzzView view;
    view.dialogue = &dialogue;
    dialogue.AddView(view);
    // Bounds scripts that loop without lines, options or commands, which the event and command
    // counts never see.
    dialogue.SetInstructionLimit(20000);
    dialogue.SetErrorHandler([](const std::string&) {});
    int commands = 0;
    // Commands do not pass through the view, so they have their own count; the 201st gets Hold
    // instead of Continue.
    dialogue.SetUnhandledCommandHandler([&commands](const std::string&) {
        return ++commands > 200 ? CommandResult::Hold : CommandResult::Continue;
    });
    dialogue.SetProgram(result.project);
    static const SaliencyStrategy strategies[] = {SaliencyStrategy::First, SaliencyStrategy::Best,
                                                  SaliencyStrategy::BestLeastRecentlySeen,
                                                  SaliencyStrategy::RandomBestLeastRecentlySeen};
    // Strategy and seed come from the input's size, so the same input replays with the same
    // settings: 6 bytes give index 2.
    dialogue.SetSaliencyStrategy(strategies[size % 4]);
    dialogue.SetSaliencySeed(static_cast<unsigned>(size));
    // Nodes share one dialogue and storage, so a node sees variables that earlier ones left and
    // may start while the last run still waits. Resetting the counts gives each node its full
    // allowance.
    for (const std::string& node : result.project.NodeNames()) {
        view.events = 0;
        commands = 0;
        dialogue.Start(node);
    }
    return 0;
}

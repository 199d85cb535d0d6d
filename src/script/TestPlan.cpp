/*
 * Turns the text of a test plan into a list of steps, then plays a dialogue and checks that it
 * delivers what those steps say. While it plays, a view and a few handlers put each line, option
 * set, command, end or error into one queue instead of acting on it. A loop takes the events off
 * in order, compares each with the next step, and calls the event's callback so that the script
 * goes on and fills the queue again. Parsing reports its errors and carries on, while playing
 * stops at the first mismatch and returns it as text.
 */
#include "script/TestPlan.h"

#include <deque>
#include <memory>

#include "script/Dialogue.h"

namespace corvane::script {

namespace {

// The casts to unsigned char are needed because std::isspace is undefined for negative values,
// which bytes of UTF-8 text can be where char is signed. A carriage return counts as space, so
// plans with Windows line ends parse the same. Text made of spaces alone gives an empty string.
std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// A tag runs from a `#` to the next space or tab, and words without a `#` are passed over: " #a x
// #b:1" gives "a" and "b:1", while "#a#b" is the single tag "a#b".
std::vector<std::string> ReadTags(const std::string& rest) {
    std::vector<std::string> tags;
    size_t i = 0;
    while (i < rest.size()) {
        size_t hash = rest.find('#', i);
        if (hash == std::string::npos)
            break;
        size_t end = rest.find_first_of(" \t", hash);
        if (end == std::string::npos)
            end = rest.size();
        // A `#` standing alone gives no tag. `end` is past `hash` even then, so the loop still
        // moves on.
        if (end > hash + 1)
            tags.push_back(rest.substr(hash + 1, end - hash - 1));
        i = end;
    }
    return tags;
}

} // namespace

// A line with an error is reported and left out of the result, and parsing goes on, so one call
// can report several errors. The caller has to look at `errors` to know whether the returned steps
// are the whole plan.
std::vector<TestStep> ParseTestPlan(const std::string& fileName, const std::string& text,
                                    Diagnostics& errors) {
    std::vector<TestStep> steps;
    size_t start = 0;
    int number = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string raw = text.substr(start, end - start);
        // Moved on before anything is checked, so each `continue` below goes to the next line.
        // After the last line `start` is past the end of the text, which ends the loop.
        start = end + 1;
        ++number;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') {
            if (end == text.size())
                break;
            continue;
        }
        TestStep step;
        step.lineNumber = number;
        auto error = [&](const std::string& message) {
            errors.push_back({fileName, number, 1, message});
        };
        // The first colon alone splits the line, so a later one stays in the text: "line: `Ann:
        // hi`" has the key "line" and the rest "`Ann: hi`".
        size_t colon = line.find(':');
        std::string key = Trim(colon == std::string::npos ? line : line.substr(0, colon));
        std::string rest = colon == std::string::npos ? "" : Trim(line.substr(colon + 1));
        if (line == "---") {
            step.kind = TestStep::Kind::NewRun;
        } else if (key == "stop") {
            step.kind = TestStep::Kind::Stop;
        } else if (key == "line" || key == "option" || key == "command") {
            step.kind = key == "line"     ? TestStep::Kind::Line
                        : key == "option" ? TestStep::Kind::Option
                                          : TestStep::Kind::Command;
            // A star accepts whatever text is delivered, yet tags may follow it: "* #a" still asks
            // for the tag "a".
            if (rest == "*" || rest.rfind("* ", 0) == 0) {
                step.anyText = true;
                step.tags = ReadTags(rest.substr(1));
            } else {
                // The text lies between the first and the last backtick, so it may hold backticks
                // itself. With "`Hi` #a", `open` is 0 and `close` is 3, which gives the text "Hi"
                // and leaves " #a" for the tags. No backtick makes `open` npos, and a single one
                // makes both equal; both are errors.
                size_t open = rest.find('`');
                size_t close = rest.rfind('`');
                if (open != 0 || close == open) {
                    error("expected the text between backticks");
                    continue;
                }
                step.text = rest.substr(1, close - 1);
                std::string after = rest.substr(close + 1);
                // Read for lines and commands too, but RunTestPlan compares it for options alone.
                if (after.find("[disabled]") != std::string::npos)
                    step.disabled = true;
                step.tags = ReadTags(after);
            }
        } else if (key == "select") {
            step.kind = TestStep::Kind::Select;
            // std::stoi throws both for text that does not begin with a number and for one too
            // large for an int. Whether the number fits the option set can't be known here;
            // RunTestPlan checks that.
            try {
                step.choice = std::stoi(rest);
            } catch (...) {
                error("expected an option number after select:");
                continue;
            }
        } else if (key == "set") {
            step.kind = TestStep::Kind::Set;
            size_t equals = rest.find('=');
            if (equals == std::string::npos) {
                error("expected set: $name = value");
                continue;
            }
            step.text = Trim(rest.substr(0, equals));
            step.value = Trim(rest.substr(equals + 1));
        } else if (key == "node") {
            step.kind = TestStep::Kind::Node;
            step.text = rest;
        } else if (key == "saliency") {
            step.kind = TestStep::Kind::Saliency;
            step.text = rest;
            // Parsed here just to reject unknown names with a line number. The step keeps the
            // name, and RunTestPlan parses it again.
            SaliencyStrategy strategy;
            if (!ParseSaliencyStrategy(rest, strategy)) {
                error("unknown saliency strategy '" + rest +
                      "' (first, best, best_least_recently_seen or "
                      "random_best_least_recently_seen)");
                continue;
            }
        } else {
            error("unknown step '" + key + "'");
            continue;
        }
        steps.push_back(std::move(step));
        if (end == text.size())
            break;
    }
    return steps;
}

namespace {

// Something the dialogue delivered, kept until the plan gets to it. `kind` tells which fields are
// filled: `line` and `done` for Line, `options` and `chosen` for Options, `text` for Command and
// Error, and none for Stop.
struct Event {
    enum class Kind { Line, Options, Command, Stop, Error };
    Kind kind = Kind::Line;
    Line line;
    std::vector<Option> options;
    std::string text;
    std::function<void()> done;
    std::function<void(int)> chosen;
};

// Stores the callbacks instead of calling them, so that RunTestPlan decides when the dialogue goes
// on. `events` must be set before the dialogue delivers anything, as it is used without a check.
class RecordingView : public DialogueView {
public:
    std::deque<Event>* events = nullptr;
    void RunLine(const Line& line, std::function<void()> done) override {
        Event event;
        event.kind = Event::Kind::Line;
        event.line = line;
        event.done = std::move(done);
        events->push_back(std::move(event));
    }
    void RunOptions(const std::vector<Option>& options, std::function<void(int)> chosen) override {
        Event event;
        event.kind = Event::Kind::Options;
        event.options = options;
        event.chosen = std::move(chosen);
        events->push_back(std::move(event));
    }
};

// The wording fits after "got" or "went on with" in the messages of RunTestPlan.
std::string Describe(const Event& event) {
    switch (event.kind) {
    case Event::Kind::Line:
        return "the line `" + event.line.fullText + "`";
    case Event::Kind::Options:
        return "an option set of " + std::to_string(event.options.size());
    case Event::Kind::Command:
        return "the command `" + event.text + "`";
    case Event::Kind::Stop:
        return "the end of the dialogue";
    case Event::Kind::Error:
        return "the error: " + event.text;
    }
    return "?";
}

// Extra tags and their order don't matter: a step without tags accepts any line.
bool HasTags(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    for (const std::string& tag : expected)
        if (std::find(actual.begin(), actual.end(), tag) == actual.end())
            return false;
    return true;
}

} // namespace

// Returns an empty string when the plan holds, otherwise a message about the first thing that
// differs. A plan without steps passes without starting the dialogue.
std::string RunTestPlan(const Project& project, const std::vector<TestStep>& steps,
                        const std::string& planName, const TestPlanOptions& options) {
    MemoryVariableStorage storage;
    // `events` and `failure` are declared before `dialogue`, whose handlers hold references to
    // them, so they are destroyed after it.
    std::deque<Event> events;
    std::string failure;
    auto dialogue = std::make_unique<Dialogue>(storage);
    RecordingView view;
    view.events = &events;
    dialogue->AddView(view);
    dialogue->SetProgram(project);
    dialogue->SetInstructionLimit(10'000'000);
    dialogue->SetSaliencyStrategy(options.saliency);
    dialogue->SetSaliencySeed(0);
    // Notes the first failure and lets the script go on; the main loop looks at `failure` before
    // it handles the next event.
    dialogue->AddFunction("assert", [&failure](bool condition) {
        if (!condition && failure.empty())
            failure = "assert was given false";
        return condition;
    });
    dialogue->AddFunction("add_three_operands",
                          [](float a, float b, float c) { return a + b + c; });
    dialogue->SetUnhandledCommandHandler([&events](const std::string& text) {
        Event event;
        event.kind = Event::Kind::Command;
        event.text = text;
        events.push_back(std::move(event));
        // The command is held until its step has been matched and CommandFinished is called below.
        return CommandResult::Hold;
    });
    dialogue->SetDialogueCompleteHandler([&events] {
        Event event;
        event.kind = Event::Kind::Stop;
        events.push_back(std::move(event));
    });
    dialogue->SetErrorHandler([&events](const std::string& message) {
        Event event;
        event.kind = Event::Kind::Error;
        event.text = message;
        events.push_back(std::move(event));
    });

    auto at = [&](const TestStep& step) {
        return planName + ":" + std::to_string(step.lineNumber) + ": ";
    };
    std::string startNode = options.startNode;
    bool running = false;
    // The next step not yet matched. It may equal steps.size() after any increase, so it is
    // checked again before each use.
    size_t i = 0;
    // Takes all the `set`, `node` and `saliency` steps that come next. It is called before a
    // callback lets the script go on, so that a value set after a line is in place when the script
    // runs what follows that line.
    auto applySets = [&] {
        while (i < steps.size() &&
               (steps[i].kind == TestStep::Kind::Set || steps[i].kind == TestStep::Kind::Node ||
                steps[i].kind == TestStep::Kind::Saliency)) {
            const TestStep& step = steps[i++];
            if (step.kind == TestStep::Kind::Saliency) {
                SaliencyStrategy strategy;
                ParseSaliencyStrategy(step.text, strategy);
                dialogue->SetSaliencyStrategy(strategy);
                continue;
            }
            if (step.kind == TestStep::Kind::Node) {
                startNode = step.text;
                running = false;
                continue;
            }
            float number = 0;
            // The value's form picks its type: "true" and "false" are stored as bool, what
            // ParseNumber accepts as a number, and the rest as text.
            if (step.value == "true" || step.value == "false")
                storage.SetValue(step.text, step.value == "true");
            else if (ParseNumber(step.value, number))
                storage.SetValue(step.text, number);
            else
                storage.SetValue(step.text, step.value);
        }
    };
    // An option set with no options can be answered without using up a step, so the length of the
    // plan alone does not bound the loop. This counter does.
    size_t guard = 0;
    while (true) {
        applySets();
        if (!failure.empty())
            return failure;
        // What is still queued is dropped unchecked, so a plan can leave a run halfway. The start
        // node goes back to the one from the options, while the storage and the chosen saliency
        // strategy are not reset here.
        if (i < steps.size() && steps[i].kind == TestStep::Kind::NewRun) {
            ++i;
            events.clear();
            dialogue->Stop();
            running = false;
            startNode = options.startNode;
            continue;
        }
        // A run starts once the queue is empty, after the steps that set things up. Following a
        // `stop` without `---`, further steps start the dialogue again at the current `startNode`.
        if (!running && events.empty()) {
            if (i >= steps.size())
                return "";
            running = true;
            dialogue->Start(startNode);
        }
        if (events.empty()) {
            if (i >= steps.size())
                return "";
            return at(steps[i]) + "the dialogue is waiting but nothing was delivered";
        }
        if (++guard > 1'000'000)
            return planName + ": the dialogue does not end";
        // Taken off the queue before its callback is called, since that call may add the events
        // that follow.
        Event event = std::move(events.front());
        events.pop_front();
        if (!failure.empty())
            return failure;
        if (event.kind == Event::Kind::Error)
            return (i < steps.size() ? at(steps[i]) : planName + ": ") + Describe(event);
        // This holds for the end of the dialogue too: if the script ends after the last planned
        // line, the plan needs a `stop` step.
        if (i >= steps.size())
            return planName + ": the plan ended, but the dialogue went on with " + Describe(event);
        const TestStep& step = steps[i];
        switch (event.kind) {
        case Event::Kind::Line:
            if (step.kind != TestStep::Kind::Line)
                return at(step) + "expected a different step, got " + Describe(event);
            if (!step.anyText && event.line.fullText != step.text)
                return at(step) + "expected the line `" + step.text + "`, got `" +
                       event.line.fullText + "`";
            if (options.checkTags && !HasTags(event.line.tags, step.tags))
                return at(step) + "the line `" + event.line.fullText + "` lacks a tag of the plan";
            ++i;
            applySets();
            event.done();
            break;
        case Event::Kind::Options: {
            // Each option uses up one step, in the order offered, so the steps can run out in the
            // middle of the set.
            for (const Option& option : event.options) {
                if (i >= steps.size() || steps[i].kind != TestStep::Kind::Option)
                    return (i < steps.size() ? at(steps[i]) : planName + ": ") +
                           "the option set has more options than planned (next: `" +
                           option.line.fullText + "`)";
                const TestStep& expected = steps[i];
                if (!expected.anyText && option.line.fullText != expected.text)
                    return at(expected) + "expected the option `" + expected.text + "`, got `" +
                           option.line.fullText + "`";
                // The two flags are opposites, so being equal means a mismatch: planned as
                // disabled but available, or the reverse.
                if (expected.disabled == option.available)
                    return at(expected) + "the option `" + option.line.fullText + "` is " +
                           (option.available ? "available" : "unavailable") +
                           ", the plan says otherwise";
                if (options.checkTags && !HasTags(option.line.tags, expected.tags))
                    return at(expected) + "the option `" + option.line.fullText +
                           "` lacks a tag of the plan";
                ++i;
            }
            if (i < steps.size() && steps[i].kind == TestStep::Kind::Option)
                return at(steps[i]) + "the option set has fewer options than planned";
            applySets();
            bool anyAvailable = false;
            for (const Option& option : event.options)
                anyAvailable = anyAvailable || option.available;
            if (!anyAvailable && (i >= steps.size() || steps[i].kind != TestStep::Kind::Select)) {
                // Nothing can be chosen: the script goes on after the option set.
                event.chosen(Dialogue::NO_OPTION);
                break;
            }
            if (i >= steps.size() || steps[i].kind != TestStep::Kind::Select)
                return planName + ": an option set was offered but the plan selects nothing";
            int choice = steps[i].choice;
            // Plans count options from 1 and the callback from 0: of three options, "select: 3"
            // passes 2, while 0 and 4 are refused.
            if (choice < 1 || static_cast<size_t>(choice) > event.options.size())
                return at(steps[i]) + "select: " + std::to_string(choice) + " is out of range";
            ++i;
            applySets();
            event.chosen(choice - 1);
            break;
        }
        case Event::Kind::Command:
            if (step.kind != TestStep::Kind::Command)
                return at(step) + "expected a different step, got " + Describe(event);
            if (!step.anyText && event.text != step.text)
                return at(step) + "expected the command `" + step.text + "`, got `" + event.text +
                       "`";
            ++i;
            applySets();
            dialogue->CommandFinished();
            break;
        case Event::Kind::Stop:
            if (step.kind != TestStep::Kind::Stop)
                return at(step) + "expected a different step, got " + Describe(event);
            ++i;
            running = false;
            break;
        case Event::Kind::Error:
            break;
        }
    }
}

} // namespace corvane::script

#include "script/Dialogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>

namespace corvane::script {

namespace detail {

template <> bool ConvertWord<std::string>(const std::string& word, std::string& out) {
    out = word;
    return true;
}

template <> bool ConvertWord<float>(const std::string& word, float& out) {
    return ParseNumber(word, out);
}

template <> bool ConvertWord<double>(const std::string& word, double& out) {
    float number = 0;
    if (!ParseNumber(word, number))
        return false;
    out = number;
    return true;
}

template <> bool ConvertWord<int>(const std::string& word, int& out) {
    float number = 0;
    if (!ParseNumber(word, number) || std::floor(number) != number || number > 2147483520.0f ||
        number < -2147483648.0f)
        return false;
    out = static_cast<int>(number);
    return true;
}

template <> bool ConvertWord<bool>(const std::string& word, bool& out) {
    std::string lower;
    for (char c : word)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true") {
        out = true;
        return true;
    }
    if (lower == "false") {
        out = false;
        return true;
    }
    return false;
}

} // namespace detail

void DialogueView::InterruptLine(const Line&, std::function<void()> done) { done(); }
void DialogueView::RunOptions(const std::vector<Option>&, std::function<void(int)>) {}
void DialogueView::NodeStarted(const std::string&) {}
void DialogueView::NodeComplete(const std::string&) {}
void DialogueView::DialogueComplete() {}

const MarkupAttribute* Line::FindAttribute(const std::string& name) const {
    for (const MarkupAttribute& attribute : attributes)
        if (attribute.name == name)
            return &attribute;
    return nullptr;
}

std::vector<std::string> SplitCommandWords(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        std::string word;
        if (text[i] == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"')
                    ++i;
                word += text[i++];
            }
            ++i;
        } else {
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
                word += text[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

class Dialogue::Delegate : public MachineDelegate {
public:
    explicit Delegate(Dialogue& owner) : owner(owner) {}
    void OnLine(const std::string& lineID, std::vector<std::string> substitutions) override {
        owner.DeliverLine(lineID, std::move(substitutions));
    }
    void OnOptions(const std::vector<PendingOption>& options) override {
        owner.DeliverOptions(options);
    }
    CommandResult OnCommand(const std::string& text) override { return owner.RunCommand(text); }
    void OnNodeStart(const std::string& node) override {
        owner.lineShowing = false;
        owner.optionsShowing = false;
        if (owner.nodeStart)
            owner.nodeStart(node);
        for (DialogueView* view : std::vector<DialogueView*>(owner.views))
            view->NodeStarted(node);
    }
    void OnNodeComplete(const std::string& node) override {
        if (owner.nodeComplete)
            owner.nodeComplete(node);
        for (DialogueView* view : std::vector<DialogueView*>(owner.views))
            view->NodeComplete(node);
    }
    void OnDialogueComplete() override {
        owner.lineShowing = false;
        owner.optionsShowing = false;
        if (owner.dialogueComplete)
            owner.dialogueComplete();
        for (DialogueView* view : std::vector<DialogueView*>(owner.views))
            view->DialogueComplete();
    }
    void OnError(const std::string& message) override {
        owner.lineShowing = false;
        owner.optionsShowing = false;
        if (owner.errorHandler)
            owner.errorHandler(message);
        else
            std::cerr << "dialogue error: " << message << '\n';
    }

private:
    Dialogue& owner;
};

Dialogue::Dialogue(VariableStorage& storage)
    : delegate(std::make_unique<Delegate>(*this)),
      machine(storage, library, *delegate), self(std::make_shared<Dialogue*>(this)) {
    library.Add(FunctionInfo{"visited", {Type::String}, Type::Bool,
                             [this](const std::vector<Value>& a) {
                                 return Value(machine.VisitCount(a[0].AsString()) > 0);
                             }});
    library.Add(FunctionInfo{"visited_count", {Type::String}, Type::Number,
                             [this](const std::vector<Value>& a) {
                                 return Value(machine.VisitCount(a[0].AsString()));
                             }});
    library.Add(FunctionInfo{"has_any_content", {Type::String}, Type::Bool,
                             [this](const std::vector<Value>& a) {
                                 return Value(machine.HasAnyContent(a[0].AsString()));
                             }});
}

Dialogue::~Dialogue() { *self = nullptr; }

void Dialogue::SetProgram(std::shared_ptr<Program> program) {
    lineShowing = false;
    optionsShowing = false;
    machine.SetProgram(std::move(program));
}

bool Dialogue::Start(const std::string& node) {
    Stop();
    if (!machine.SetNode(node))
        return false;
    machine.Continue();
    return true;
}

bool Dialogue::SetNode(const std::string& node) {
    Stop();
    return machine.SetNode(node);
}

void Dialogue::Continue() { machine.Continue(); }

void Dialogue::Stop() {
    lineShowing = false;
    optionsShowing = false;
    ++lineSerial;
    ++optionSerial;
    machine.Stop();
}

bool Dialogue::IsActive() const { return machine.GetState() != VirtualMachine::State::Stopped; }

void Dialogue::AddView(DialogueView& view) {
    if (std::find(views.begin(), views.end(), &view) == views.end())
        views.push_back(&view);
}

void Dialogue::RemoveView(DialogueView& view) {
    views.erase(std::remove(views.begin(), views.end(), &view), views.end());
}

void Dialogue::SetUnhandledCommandHandler(
    std::function<CommandResult(const std::string& text)> handler) {
    unhandledCommand = std::move(handler);
}
void Dialogue::SetNodeStartHandler(std::function<void(const std::string&)> handler) {
    nodeStart = std::move(handler);
}
void Dialogue::SetNodeCompleteHandler(std::function<void(const std::string&)> handler) {
    nodeComplete = std::move(handler);
}
void Dialogue::SetDialogueCompleteHandler(std::function<void()> handler) {
    dialogueComplete = std::move(handler);
}
void Dialogue::SetErrorHandler(std::function<void(const std::string&)> handler) {
    errorHandler = std::move(handler);
}

namespace {

/// Fills the "{n}" markers of a line text with markup-escaped values; escapes are kept for the
/// markup parser.
std::string SubstituteLine(const std::string& text, const std::vector<std::string>& values) {
    if (values.empty())
        return text;
    // A line that is nothing but one inserted value is that value as a whole line: its "Name:"
    // names the speaker (a function such as "evidenceMessage" composes the narrator's line).
    // Elsewhere a colon in a value stays text, so that "{$time}" cannot become a speaker.
    if (text == "{0}") {
        std::string line = EscapeMarkup(values[0]);
        if (size_t colon = line.find("\\:"); colon != std::string::npos)
            line.erase(colon, 1);
        return line;
    }
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c == '{') {
            size_t close = text.find('}', i);
            if (close != std::string::npos && close > i + 1 && close - i < 8) {
                size_t index = 0;
                bool digits = true;
                for (size_t k = i + 1; k < close; ++k) {
                    if (!std::isdigit(static_cast<unsigned char>(text[k])))
                        digits = false;
                    else
                        index = index * 10 + static_cast<size_t>(text[k] - '0');
                }
                if (digits && index < values.size()) {
                    out += EscapeMarkup(values[index]);
                    i = close;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

} // namespace

Line Dialogue::MakeLine(const std::string& lineID,
                        const std::vector<std::string>& substitutions) const {
    Line line;
    line.id = lineID;
    line.substitutions = substitutions;
    const Program* program = machine.GetProgram().get();
    const LineInfo* info = program ? program->GetLine(lineID) : nullptr;
    if (!info)
        return line;
    FillLine(line, *info);
    return line;
}

void Dialogue::FillLine(Line& line, const LineInfo& info) {
    line.tags = info.tags;
    MarkupParseResult full = ParseMarkup(SubstituteLine(info.text, line.substitutions));
    line.fullText = full.text;
    line.fullAttributes = full.attributes;
    const MarkupAttribute* character = full.Find("character");
    if (!character) {
        line.text = std::move(full.text);
        line.attributes = std::move(full.attributes);
        return;
    }
    if (const MarkupValue* name = character->Property("name"))
        line.characterName = name->ToString();
    int cut = character->length;
    line.text = CodePointSubstring(full.text, cut, CodePointLength(full.text));
    for (const MarkupAttribute& attribute : full.attributes) {
        if (&attribute == character)
            continue;
        MarkupAttribute moved = attribute;
        int end = attribute.position + attribute.length;
        if (end < cut || (end == cut && attribute.length > 0))
            continue;
        moved.position = std::max(0, attribute.position - cut);
        moved.length = end - cut - moved.position;
        line.attributes.push_back(std::move(moved));
    }
}

void Dialogue::DeliverLine(const std::string& lineID, std::vector<std::string> substitutions) {
    const Program* program = machine.GetProgram().get();
    const LineInfo* info = program ? program->GetLine(lineID) : nullptr;
    if (!info) {
        machine.Stop();
        delegate->OnError("node " + machine.CurrentNode() + ": the line " + lineID +
                          " is not in the string table");
        return;
    }
    auto built = std::make_shared<Line>();
    built->id = lineID;
    built->substitutions = std::move(substitutions);
    FillLine(*built, *info);
    std::shared_ptr<const Line> shown = std::move(built);
    currentLine = shown;
    uint64_t serial = ++lineSerial;
    lineShowing = true;
    lineInterrupted = false;
    viewDone.assign(views.size(), false);
    viewsPending = views.size();
    if (views.empty()) {
        lineShowing = false;
        machine.LineComplete();
        return;
    }
    std::vector<DialogueView*> targets = views;
    std::weak_ptr<Dialogue*> weak = self;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (lineSerial != serial || !lineShowing)
            return;
        targets[i]->RunLine(*shown, [weak, serial, i] {
            auto owner = weak.lock();
            if (owner && *owner)
                (*owner)->ViewFinishedLine(serial, i);
        });
    }
}

void Dialogue::ViewFinishedLine(uint64_t serial, size_t view) {
    if (serial != lineSerial || !lineShowing || view >= viewDone.size() || viewDone[view])
        return;
    viewDone[view] = true;
    if (--viewsPending > 0)
        return;
    lineShowing = false;
    if (lineComplete)
        lineComplete(*currentLine);
    machine.LineComplete();
}

void Dialogue::RequestInterrupt() {
    if (!lineShowing || lineInterrupted)
        return;
    lineInterrupted = true;
    uint64_t serial = lineSerial;
    std::vector<DialogueView*> targets = views;
    std::shared_ptr<const Line> line = currentLine;
    std::weak_ptr<Dialogue*> weak = self;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (lineSerial != serial || !lineShowing)
            return;
        targets[i]->InterruptLine(*line, [weak, serial, i] {
            auto owner = weak.lock();
            if (owner && *owner)
                (*owner)->ViewFinishedLine(serial, i);
        });
    }
}

void Dialogue::DeliverOptions(const std::vector<PendingOption>& pending) {
    std::vector<Option> options;
    options.reserve(pending.size());
    for (size_t i = 0; i < pending.size(); ++i) {
        Option option;
        option.line = MakeLine(pending[i].lineID, pending[i].substitutions);
        option.available = pending[i].available;
        option.index = static_cast<int>(i);
        options.push_back(std::move(option));
    }
    currentOptions = options;
    uint64_t serial = ++optionSerial;
    optionsShowing = true;
    std::vector<DialogueView*> targets = views;
    std::weak_ptr<Dialogue*> weak = self;
    for (DialogueView* view : targets) {
        if (optionSerial != serial || !optionsShowing)
            return;
        view->RunOptions(options, [weak, serial](int index) {
            auto owner = weak.lock();
            if (owner && *owner)
                (*owner)->Choose(serial, index);
        });
    }
}

void Dialogue::Choose(uint64_t serial, int index) {
    if (serial != optionSerial || !optionsShowing)
        return;
    SelectOption(index);
}

bool Dialogue::SelectOption(int index) {
    if (!optionsShowing)
        return false;
    if (machine.GetState() != VirtualMachine::State::WaitingForOptions)
        return false;
    optionsShowing = false;
    ++optionSerial;
    if (optionSelected && index >= 0 && size_t(index) < currentOptions.size())
        optionSelected(currentOptions[size_t(index)]);
    if (!machine.SelectOption(index)) {
        optionsShowing = true;
        delegate->OnError("node " + machine.CurrentNode() + ": option " + std::to_string(index) +
                          " is not on offer");
        return false;
    }
    return true;
}

CommandResult Dialogue::RunCommand(const std::string& text) {
    std::vector<std::string> words = SplitCommandWords(text);
    if (commandObserver)
        commandObserver(words);
    auto found = words.empty() ? commands.end() : commands.find(words[0]);
    if (found == commands.end()) {
        if (unhandledCommand)
            return unhandledCommand(text);
        std::string name = words.empty() ? text : words[0];
        machine.Stop();
        delegate->OnError("node " + machine.CurrentNode() + ": no command called '" + name +
                          "' is bound (" + text + ")");
        return CommandResult::Continue;
    }
    std::string error;
    CommandCall call = found->second;
    CommandResult result = call(words, error);
    if (!error.empty()) {
        machine.Stop();
        delegate->OnError("node " + machine.CurrentNode() + ": " + error);
        return CommandResult::Continue;
    }
    return result;
}

void Dialogue::CommandFinished() { machine.CommandComplete(); }

void Dialogue::SetLineCompleteHandler(std::function<void(const Line&)> handler) {
    lineComplete = std::move(handler);
}

void Dialogue::SetOptionSelectedHandler(std::function<void(const Option&)> handler) {
    optionSelected = std::move(handler);
}

void Dialogue::SetCommandObserver(std::function<void(const std::vector<std::string>&)> observer) {
    commandObserver = std::move(observer);
}

} // namespace corvane::script

/*
 * Carries a running script between the virtual machine and the host: lines and options go out to
 * views, commands to bound callables, and answers come back to let the machine run on. The machine
 * reports through Delegate, which forwards to the Deliver functions, RunCommand and the host's
 * handlers. Callbacks given to views carry a ticket and an anchor instead of the dialogue itself,
 * so an answer to something already over is dropped. The lineShowing and optionsShowing flags and
 * the tickets decide whether an answer still counts, and they are updated before control passes to
 * the machine, because that call may already bring the next line or option set.
 */
#include "script/Dialogue.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <iostream>
#include <mutex>

#include "script/Ascii.h"

namespace corvane::script {

namespace detail {

template <> bool ConvertWord<std::string>(const std::string& word, std::string& out) {
    out = word;
    return true;
}

template <> bool ConvertWord<float>(const std::string& word, float& out) {
    return ParseNumber(word, out);
}

// Parses as float and widens, so the result has only float precision. A word that does not parse
// leaves `out` untouched.
template <> bool ConvertWord<double>(const std::string& word, double& out) {
    float number = 0;
    if (!ParseNumber(word, number))
        return false;
    out = number;
    return true;
}

// Goes through float, then accepts only whole values that fit an int: "3.5" fails because its
// floor is 3. The upper bound is the largest float below 2^31; the next float is 2^31 itself,
// whose cast to int would be undefined. NaN fails the floor test, since it is unequal to itself,
// and infinities fail the range test.
template <> bool ConvertWord<int>(const std::string& word, int& out) {
    float number = 0;
    if (!ParseNumber(word, number) || std::floor(number) != number || number > 2147483520.0f ||
        number < -2147483648.0f)
        return false;
    out = static_cast<int>(number);
    return true;
}

// Compares the whole word without regard to case: "TRUE" converts, while "1" and "yes" do not. The
// cast to unsigned char is needed because std::tolower is undefined for negative values other than
// EOF.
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

// Counts the view as finished at once. When it was the last one pending, the line ends inside this
// call, while RequestInterrupt is still looping over the views.
void DialogueView::InterruptLine(const Line&, std::function<void()> done) {
    done();
}
// Never chooses, so an option set shown only to views with this default waits until the host calls
// SelectOption.
void DialogueView::RunOptions(const std::vector<Option>&, std::function<void(int)>) {}
void DialogueView::NodeStarted(const std::string&) {}
void DialogueView::NodeComplete(const std::string&) {}
void DialogueView::DialogueComplete() {}

// The pointer leads into `attributes`, so it holds only until the line is refilled or destroyed.
const MarkupAttribute* Line::FindAttribute(const std::string& name) const {
    for (const MarkupAttribute& attribute : attributes)
        if (attribute.name == name)
            return &attribute;
    return nullptr;
}

std::vector<std::string> SplitCommandWords(const std::string& text) {
    std::vector<std::string> words, spare;
    SplitCommandWordsInto(text, words, spare);
    return words;
}

// Overwrites the strings in `words` from the front, taking more from `spare` before making new
// ones, so that their buffers survive from command to command. For example, give "red key" 2
// yields the three words give, red key and 2.
void SplitCommandWordsInto(const std::string& text, std::vector<std::string>& words,
                           std::vector<std::string>& spare) {
    size_t used = 0;
    // Hands out the next word, emptied. The reference is good only until the next call, which may
    // grow `words` and move its strings.
    auto next = [&]() -> std::string& {
        if (used == words.size()) {
            if (spare.empty()) {
                words.emplace_back();
            } else {
                words.push_back(std::move(spare.back()));
                spare.pop_back();
            }
        }
        std::string& word = words[used++];
        word.clear();
        return word;
    };
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        std::string& word = next();
        // A quote opens a quoted word only at the word's start; inside an unquoted word it is an
        // ordinary character. A pair of quotes with nothing between them gives an empty word.
        if (text[i] == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                // A backslash is dropped only in front of a quote; before anything else it stays
                // in the word.
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"')
                    ++i;
                word += text[i++];
            }
            // Steps over the closing quote. If the text ended without one, `i` lands one past the
            // size, which the loop's `<` tests allow for.
            ++i;
        } else {
            while (i < text.size() && !IsAsciiSpace(static_cast<unsigned char>(text[i])))
                word += text[i++];
        }
    }
    // Leftovers from a longer earlier command must go, or they would pass as arguments of this
    // one.
    while (words.size() > used) {
        spare.push_back(std::move(words.back()));
        words.pop_back();
    }
}

// Receives the machine's events for its dialogue. Where an event ends whatever was showing, the
// flags are cleared before host code runs, so late answers are ignored; the host's handler then
// runs before the views are told.
class Dialogue::Delegate : public MachineDelegate {
public:
    explicit Delegate(Dialogue& owner) : owner(owner) {}
    void OnLine(const std::string& lineID, const std::vector<std::string>& substitutions) override {
        owner.DeliverLine(lineID, substitutions);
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
        ForEachView([&](DialogueView* view) { view->NodeStarted(node); });
    }
    void OnNodeComplete(const std::string& node) override {
        if (owner.nodeComplete)
            owner.nodeComplete(node);
        ForEachView([&](DialogueView* view) { view->NodeComplete(node); });
    }
    void OnDialogueComplete() override {
        owner.lineShowing = false;
        owner.optionsShowing = false;
        if (owner.dialogueComplete)
            owner.dialogueComplete();
        ForEachView([&](DialogueView* view) { view->DialogueComplete(); });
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

    /// Calls `call` for each view, over a copy of the list (a view may add or remove views);
    /// the copy is on the stack for the few views a game has.
    template <class F> void ForEachView(F call) {
        constexpr size_t LOCAL = 8;
        size_t count = owner.views.size();
        if (count > LOCAL) {
            for (DialogueView* view : std::vector<DialogueView*>(owner.views))
                call(view);
            return;
        }
        DialogueView* local[LOCAL];
        std::copy(owner.views.begin(), owner.views.end(), local);
        for (size_t i = 0; i < count; ++i)
            call(local[i]);
    }
};

/// A callback handed to a view holds an anchor and a ticket: sixteen bytes that a
/// `std::function` keeps without allocating. Anchors are never freed: a dialogue that ends leaves
/// its anchor without an owner, for the next dialogue made to take, so a callback called after
/// its dialogue is gone finds no owner, or an owner that never gave its ticket.
struct Dialogue::Anchor {
    Dialogue* owner = nullptr;
};

namespace {

// Holds the anchors of ended dialogues for reuse. The mutex lets dialogues be made and destroyed
// on different threads, and the pointers are `void*` because Anchor is a private type of Dialogue
// that cannot be named here.
struct AnchorPool {
    std::mutex mutex;
    std::vector<void*> free;
};

AnchorPool& Anchors() {
    // Never destroyed, so that anchors stay reachable (and callbacks safe) until the very end.
    static AnchorPool* pool = new AnchorPool;
    return *pool;
}

// Starts at 1 so that 0 can mean no ticket, as SelectOption uses it.
std::atomic<uint64_t> nextTicket{1};

/// Reserves `count` tickets and returns the first.
uint64_t TakeTickets(size_t count) {
    return nextTicket.fetch_add(count == 0 ? 1 : count, std::memory_order_relaxed);
}

} // namespace

// The machine is given references to `library` and the delegate, so both must stay declared before
// `machine` in the class: members are constructed in declaration order and destroyed in reverse.
Dialogue::Dialogue(VariableStorage& storage)
    : variables(storage), delegate(std::make_unique<Delegate>(*this)),
      machine(storage, library, *delegate) {
    {
        AnchorPool& pool = Anchors();
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.free.empty()) {
            anchor = new Anchor;
        } else {
            anchor = static_cast<Anchor*>(pool.free.back());
            pool.free.pop_back();
        }
    }
    anchor->owner = this;
    // These functions capture `this`, which stays valid for the library's life inside the dialogue
    // because a Dialogue can be neither copied nor moved.
    library.Add(
        FunctionInfo{"visited", {Type::String}, Type::Bool, [this](const std::vector<Value>& a) {
                         return Value(machine.VisitCount(a[0].AsString()) > 0);
                     }});
    library.Add(FunctionInfo{
        "visited_count", {Type::String}, Type::Number, [this](const std::vector<Value>& a) {
            return Value(machine.VisitCount(a[0].AsString()));
        }});
    library.Add(FunctionInfo{
        "has_any_content", {Type::String}, Type::Bool, [this](const std::vector<Value>& a) {
            return Value(machine.HasAnyContent(a[0].AsString()));
        }});
}

// The owner is cleared before the anchor enters the pool. The other way round, a new dialogue on
// another thread could take the anchor and then have its own owner overwritten with null.
Dialogue::~Dialogue() {
    anchor->owner = nullptr;
    AnchorPool& pool = Anchors();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.free.push_back(anchor);
}

void Dialogue::SetProgram(std::shared_ptr<Program> program) {
    lineShowing = false;
    optionsShowing = false;
    machine.SetProgram(std::move(program));
}

// True means the node was found and run, not that the script ran without errors. Lines may reach
// views, and be finished by them, before this returns.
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

void Dialogue::Continue() {
    machine.Continue();
}

// Clearing the flags makes any `done` or `chosen` still held by a view do nothing; the tickets
// themselves can stay as they are.
void Dialogue::Stop() {
    lineShowing = false;
    optionsShowing = false;
    machine.Stop();
}

bool Dialogue::IsActive() const {
    return machine.GetState() != VirtualMachine::State::Stopped;
}

// Adding a view twice has no effect, so it does not get a line twice or have to finish it twice.
void Dialogue::AddView(DialogueView& view) {
    if (std::find(views.begin(), views.end(), &view) == views.end())
        views.push_back(&view);
}

void Dialogue::RemoveView(DialogueView& view) {
    views.erase(std::remove(views.begin(), views.end(), &view), views.end());
}

// As with the other handler setters, an empty function takes the handler away, because each
// handler is tested before it is called.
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

/// Fills the "{n}" markers of a line text with markup-escaped values into `out` (its storage
/// reused); escapes are kept for the markup parser.
void SubstituteLine(const std::string& text, const std::vector<std::string>& values,
                    std::string& out) {
    // Without values the text goes through as it is, with any markers left in place.
    out.clear();
    if (values.empty()) {
        out = text;
        return;
    }
    // A line that is nothing but one inserted value is that value as a whole line: its "Name:"
    // names the speaker (a function such as "evidenceMessage" composes the narrator's line).
    // Elsewhere a colon in a value stays text, so that "{$time}" cannot become a speaker.
    if (text == "{0}") {
        AppendEscapedMarkup(out, values[0]);
        // Dropping the backslash of the first escaped colon lets the markup parser see a speaker:
        // `Ann\: hi` becomes `Ann: hi`. Later colons stay escaped.
        if (size_t colon = out.find("\\:"); colon != std::string::npos)
            out.erase(colon, 1);
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        // Text up to the next escape or marker is copied as it is.
        size_t special = FindAsciiSpecial<'\\', '{'>(text, i);
        if (special > i) {
            out.append(text, i, special - i);
            // One less than the target, because the loop's ++i then lands on the special
            // character.
            i = special - 1;
            continue;
        }
        char c = text[i];
        // Both characters of an escape are copied together, so the brace in `\{0}` is never taken
        // for the start of a marker.
        if (c == '\\' && i + 1 < text.size()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c == '{') {
            size_t close = text.find('}', i);
            // Requires one to six characters between the braces, which keeps the index below a
            // million and free of overflow. For "{12}" the index goes 0, 1, 12.
            if (close != std::string::npos && close > i + 1 && close - i < 8) {
                size_t index = 0;
                bool digits = true;
                for (size_t k = i + 1; k < close; ++k) {
                    if (!std::isdigit(static_cast<unsigned char>(text[k])))
                        digits = false;
                    else
                        index = index * 10 + static_cast<size_t>(text[k] - '0');
                }
                // A marker with a non-digit or an index beyond the values is not an error: its
                // brace is copied below as plain text, and the rest follows.
                if (digits && index < values.size()) {
                    AppendEscapedMarkup(out, values[index]);
                    i = close;
                    continue;
                }
            }
        }
        out += c;
    }
}

} // namespace

// Works in buffers of its own, so it can be called while a line is showing without disturbing it.
// For an unknown ID the result holds just the ID and the substitutions.
Line Dialogue::MakeLine(const std::string& lineID,
                        const std::vector<std::string>& substitutions) const {
    Line line;
    line.id = lineID;
    line.substitutions = substitutions;
    const Program* program = machine.GetProgram().get();
    const LineInfo* info = program ? program->GetLine(lineID) : nullptr;
    if (!info)
        return line;
    std::string substituted;
    MarkupParseResult markup;
    FillLine(line, *info, substituted, markup);
    return line;
}

// Substitutes the values, parses the markup into the full text and attributes, then derives the
// speaker-free text and shifted attributes from those. Static, with the scratch buffers passed in,
// so that it serves the line on show, options and MakeLine alike.
void Dialogue::FillLine(Line& line, const LineInfo& info, std::string& substituted,
                        MarkupParseResult& markup) {
    line.tags = info.tags;
    SubstituteLine(info.text, line.substitutions, substituted);
    ParseMarkup(substituted, markup);
    // The parse's buffers become the line's, and the line's old ones serve the next parse.
    line.fullText.swap(markup.text);
    line.fullAttributes.swap(markup.attributes);
    const MarkupAttribute* character = nullptr;
    for (const MarkupAttribute& attribute : line.fullAttributes)
        if (attribute.name == "character") {
            character = &attribute;
            break;
        }
    line.characterName.clear();
    if (!character) {
        line.text = line.fullText;
        AssignReusing(line.attributes, line.fullAttributes);
        return;
    }
    if (const MarkupValue* name = character->Property("name"))
        name->WriteText(line.characterName);
    // The cut counts code points, as attribute positions do, and has to be turned into a byte
    // offset before the string is cut. Only the length is used, so the speaker part is taken to
    // start at position 0.
    int cut = character->length;
    line.text.assign(line.fullText, CodePointOffset(line.fullText, cut));
    size_t kept = 0;
    for (const MarkupAttribute& attribute : line.fullAttributes) {
        if (&attribute == character)
            continue;
        int end = attribute.position + attribute.length;
        // Drops attributes that lie wholly in the speaker part. One of zero length exactly at the
        // cut is kept, as it marks the start of the remaining text.
        if (end < cut || (end == cut && attribute.length > 0))
            continue;
        if (kept == line.attributes.size())
            ResizeReusing(line.attributes, kept + 1);
        MarkupAttribute& moved = line.attributes[kept++];
        moved = attribute;
        // With a cut of 5, an attribute at 3 of length 6 ends at 9 and becomes position 0, length
        // 4; one at 7 of length 2 becomes position 2, length 2.
        moved.position = std::max(0, attribute.position - cut);
        moved.length = end - cut - moved.position;
    }
    // Cuts off entries left from the line's previous use beyond those just written.
    ResizeReusing(line.attributes, kept);
}

// The order decides: a name declared as smart is Smart even if the storage holds a value for it,
// and the program's initial values are looked at before the storage. Without a program only the
// storage is asked.
Dialogue::VariableKind Dialogue::GetVariableKind(const std::string& name) {
    const Program* program = machine.GetProgram().get();
    if (program) {
        const Node* node = program->GetNode(name);
        if (node && !name.empty() && name[0] == '$')
            for (const std::string& tag : node->tags)
                if (tag == SMART_VARIABLE_TAG)
                    return VariableKind::Smart;
        if (program->initialValues.count(name))
            return VariableKind::Stored;
    }
    return variables.Contains(name) ? VariableKind::Stored : VariableKind::Unknown;
}

void Dialogue::DeliverLine(const std::string& lineID,
                           const std::vector<std::string>& substitutions) {
    const Program* program = machine.GetProgram().get();
    const LineInfo* info = program ? program->GetLine(lineID) : nullptr;
    if (!info) {
        // Stops first, so that the error handler finds the dialogue already stopped.
        machine.Stop();
        delegate->OnError("node " + machine.CurrentNode() + ": the line " + lineID +
                          " is not in the string table");
        return;
    }
    // Switches between the two line buffers, so a view still holding the previous line sees it
    // unchanged until the line after this one is delivered.
    currentLine ^= 1;
    Line& shown = lines[currentLine];
    shown.id = lineID;
    shown.substitutions = substitutions;
    FillLine(shown, *info, substitutedText, markup);
    // All state for the line is set before the first view is called, because a view may call
    // `done` inside RunLine.
    uint64_t first = TakeTickets(views.size());
    lineTicket = first;
    lineShowing = true;
    lineInterrupted = false;
    viewDone.assign(views.size(), false);
    viewsPending = views.size();
    // With no views nobody could call `done`, so the line ends here, without the line-complete
    // handler.
    if (views.empty()) {
        lineShowing = false;
        machine.LineComplete();
        return;
    }
    // The machine does not deliver a line while a view is being given one, so one list of
    // targets serves; it is copied because a view may add or remove views.
    lineTargets.assign(views.begin(), views.end());
    Anchor* to = anchor;
    for (size_t i = 0; i < lineTargets.size(); ++i) {
        // An earlier view may have stopped the dialogue or moved it on from inside its RunLine;
        // the remaining views must then not be given this line.
        if (lineTicket != first || !lineShowing)
            return;
        uint64_t ticket = first + i;
        // Captures the anchor and the ticket but not `this`, so a call made after the dialogue is
        // gone finds no owner to reach.
        lineTargets[i]->RunLine(shown, [to, ticket] {
            if (Dialogue* owner = to->owner)
                owner->ViewFinishedLine(ticket);
        });
    }
}

// With lineTicket 7 and three views, tickets 7 to 9 are accepted. Smaller ones are refused before
// the subtraction, which would wrap around in unsigned arithmetic.
void Dialogue::ViewFinishedLine(uint64_t ticket) {
    if (!lineShowing || ticket < lineTicket || ticket - lineTicket >= viewDone.size())
        return;
    size_t view = static_cast<size_t>(ticket - lineTicket);
    // A view can hold two callbacks with the same ticket, from RunLine and from InterruptLine; the
    // second call must not count again.
    if (viewDone[view])
        return;
    viewDone[view] = true;
    if (--viewsPending > 0)
        return;
    // Cleared before the handler and the machine run: LineComplete may bring the next line, which
    // sets the flag again, and clearing it afterwards would hide that line.
    lineShowing = false;
    if (lineComplete)
        lineComplete(lines[currentLine]);
    machine.LineComplete();
}

void Dialogue::RequestInterrupt() {
    if (!lineShowing || lineInterrupted)
        return;
    // Set before any view is called, so that a view asking for an interrupt from inside
    // InterruptLine does not start a second round.
    lineInterrupted = true;
    uint64_t first = lineTicket;
    // A local copy, not `lineTargets`: this may run from inside DeliverLine's loop over that list,
    // and a `done` called below may deliver the next line, which refills it.
    std::vector<DialogueView*> targets = views;
    const Line& line = lines[currentLine];
    Anchor* to = anchor;
    for (size_t i = 0; i < targets.size(); ++i) {
        // Once the last `done` has ended the line, a new one may already be showing, and the
        // remaining views must not interrupt that one.
        if (lineTicket != first || !lineShowing)
            return;
        uint64_t ticket = first + i;
        targets[i]->InterruptLine(line, [to, ticket] {
            if (Dialogue* owner = to->owner)
                owner->ViewFinishedLine(ticket);
        });
    }
}

void Dialogue::DeliverOptions(const std::vector<PendingOption>& pending) {
    // Built in the storage of the set before, as lines are.
    const Program* program = machine.GetProgram().get();
    currentOptions.resize(pending.size());
    for (size_t i = 0; i < pending.size(); ++i) {
        Option& option = currentOptions[i];
        Line& line = option.line;
        line.id = pending[i].lineID;
        line.substitutions = pending[i].substitutions;
        if (const LineInfo* info = program ? program->GetLine(line.id) : nullptr) {
            FillLine(line, *info, substitutedText, markup);
        } else {
            // An option whose ID is not in the string table is still offered, with empty text. The
            // fields must be cleared because the storage still holds an option of an earlier set.
            line.characterName.clear();
            line.text.clear();
            line.fullText.clear();
            line.tags.clear();
            ResizeReusing(line.attributes, 0);
            ResizeReusing(line.fullAttributes, 0);
        }
        option.available = pending[i].available;
        option.index = static_cast<int>(i);
    }
    // One ticket serves all views, since the first choice by any of them ends the set for all.
    uint64_t ticket = TakeTickets(1);
    optionTicket = ticket;
    optionsShowing = true;
    // As for lines: the machine offers no options while views are being given some.
    lineTargets.assign(views.begin(), views.end());
    Anchor* to = anchor;
    for (size_t i = 0; i < lineTargets.size(); ++i) {
        // A view that chooses at once inside RunOptions ends the set, and the views after it are
        // not offered it.
        if (optionTicket != ticket || !optionsShowing)
            return;
        lineTargets[i]->RunOptions(currentOptions, [to, ticket](int index) {
            if (Dialogue* owner = to->owner)
                owner->Choose(ticket, index);
        });
    }
}

void Dialogue::Choose(uint64_t ticket, int index) {
    if (ticket != optionTicket || !optionsShowing)
        return;
    SelectOption(index);
}

bool Dialogue::SelectOption(int index) {
    if (!optionsShowing)
        return false;
    if (machine.GetState() != VirtualMachine::State::WaitingForOptions)
        return false;
    // The set is closed before the handler and the machine run, so a second choice made from the
    // handler is refused. The machine may offer a new set while selecting, and that set then
    // writes its own flag and ticket. Ticket 0 matches no callback.
    optionsShowing = false;
    optionTicket = 0;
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

// Splits the text, shows the words to the observer, then looks up the first word. The outermost
// command uses the shared word buffer; one run from inside another's call uses its own, because
// the outer call is still reading the shared one.
CommandResult Dialogue::RunCommand(const std::string& text) {
    std::vector<std::string> own;
    std::vector<std::string>& words = commandDepth == 0 ? commandWords : own;
    SplitCommandWordsInto(text, words, spareWords);
    // Lowers the depth again on every way out, including an exception from host code; otherwise
    // later commands would keep being treated as nested.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(commandDepth);
    if (commandObserver)
        commandObserver(words);
    // Text without words has no name to look up, so it takes the unbound path and words[0] is
    // never read.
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
    // Called through a copy, because the callable may rebind or remove its own command and so
    // destroy the stored function while it runs.
    CommandCall call = found->second;
    CommandResult result = call(words, error);
    // A non-empty message is the sign of failure. The wrapper made by BindCommand sets one when
    // the words do not fit the parameters, and then the callable has not run.
    if (!error.empty()) {
        machine.Stop();
        delegate->OnError("node " + machine.CurrentNode() + ": " + error);
        return CommandResult::Continue;
    }
    return result;
}

void Dialogue::CommandFinished() {
    machine.CommandComplete();
}

void Dialogue::SetLineCompleteHandler(std::function<void(const Line&)> handler) {
    lineComplete = std::move(handler);
}

// The option passed lives in storage that the next set overwrites, so a handler that needs it
// later must copy it.
void Dialogue::SetOptionSelectedHandler(std::function<void(const Option&)> handler) {
    optionSelected = std::move(handler);
}

// The words passed are the buffer the command itself reads and later commands reuse; an observer
// that keeps them must copy them.
void Dialogue::SetCommandObserver(std::function<void(const std::vector<std::string>&)> observer) {
    commandObserver = std::move(observer);
}

} // namespace corvane::script

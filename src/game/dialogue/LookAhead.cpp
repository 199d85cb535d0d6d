#include "game/dialogue/LookAhead.h"

#include "engine/gui/Image.h"
#include "game/dialogue/LineTags.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/CourtroomHandler.h"
#include "game/stage/LocationDisplay.h"
#include "game/stage/LocationLibrary.h"
#include "game/stage/LocationSprite.h"
#include "game/stage/PortraitHandler.h"
#include "script/Dialogue.h"
#include "script/Markup.h"
#include "script/Program.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace corvane::game {

namespace {

// How far ahead to read: the commands between two lines are a handful.
constexpr std::size_t MOST_INSTRUCTIONS = 64;

// The portrait on the stage that a line by `name` speaks through, when there is one now.
CharacterPortrait* PortraitOf(const std::string& name) {
    std::string refName = name;
    if (const CharacterLibrary* library = CharacterLibrary::instance.Get())
        if (std::string full = library->GetFullName(name); !full.empty())
            refName = full;
    if (CourtroomHandler* court = CourtroomHandler::instance.Get()) {
        if (refName == court->defenseName)
            return court->defense.Get();
        if (refName == court->prosecutorName)
            return court->prosecutor.Get();
        // These two views are made when the camera cuts to them, for their speaker's line.
        if (refName == court->judgeName) {
            if (!court->judge)
                court->ExpectView(CourtroomHandler::View::Judge);
            return court->judge.Get();
        }
        if (refName == court->assistantName) {
            if (!court->assistant)
                court->ExpectView(CourtroomHandler::View::Assistant);
            return court->assistant.Get();
        }
    }
    const PortraitHandler* handler = PortraitHandler::instance.Get();
    if (handler && refName == handler->currentCharName)
        return handler->currentChar.Get();
    return nullptr;
}

// Whether what comes after `op` may not be what runs next (conditions are read through: what
// they guard is a good guess).
bool LeavesTheRun(script::OpCode op) {
    using script::OpCode;
    return op == OpCode::AddOption || op == OpCode::ShowOptions || op == OpCode::JumpTo ||
           op == OpCode::PeekAndJump || op == OpCode::Stop || op == OpCode::RunNode ||
           op == OpCode::RunNodeFromStack || op == OpCode::DetourToNode ||
           op == OpCode::DetourToNodeFromStack || op == OpCode::Return ||
           op == OpCode::SelectSaliencyCandidate;
}

// What the lines read ahead give the portraits on stage: after options, one of several.
struct Expected {
    std::vector<std::pair<CharacterPortrait*, std::vector<std::string>>> emotions;

    void Add(CharacterPortrait* portrait, const std::string& emotion) {
        for (auto& [who, list] : emotions)
            if (who == portrait) {
                list.push_back(emotion);
                return;
            }
        emotions.push_back({portrait, {emotion}});
    }
    void Tell() {
        for (auto& [portrait, list] : emotions)
            portrait->ExpectEmotions(std::move(list));
    }
};

void AnnounceLine(const script::LineInfo& line, Expected& expected) {
    const script::MarkupParseResult parsed = script::ParseMarkup(line.text);
    const script::MarkupAttribute* character = parsed.Find("character");
    const script::MarkupValue* name = character ? character->Property("name") : nullptr;
    if (!name)
        return;
    std::string speaker;
    name->WriteText(speaker);
    CharacterPortrait* portrait = PortraitOf(speaker);
    const LineTags tags = LineTags::Read(line.tags);
    if (!tags.emotion.empty() && CharacterPortrait::OnStage(portrait))
        expected.Add(portrait, tags.emotion);
}

void AnnounceCommand(const std::string& text) {
    const std::vector<std::string> words = script::SplitCommandWords(text);
    if (words.size() < 2 || words[0] != "LoadLocation")
        return;
    LocationDisplay* display = LocationDisplay::instance.Get();
    Image* background = display ? display->background.Get() : nullptr;
    const Location* location = LocationLibrary::Find(words[1]);
    if (!background || !location)
        return;
    background->SetUpcomingSprites(
        {LocationSprite(LocationDisplay::BackgroundPathOf(*location),
                        "the background of location \"" + location->name + "\"")});
}

// Reads the straight run after instruction `index` up to its first line, and its commands with
// `commands`. Returns the body labels of the options it reaches, when it ends at them.
std::vector<std::string> ReadRun(const script::Program& program, const script::Node& node,
                                 std::size_t index, Expected& expected, bool commands) {
    const std::vector<script::Instruction>& code = node.instructions;
    const std::size_t end = std::min(code.size(), index + 1 + MOST_INSTRUCTIONS);
    std::vector<std::string> options;
    for (std::size_t i = index + 1; i < end; ++i) {
        const script::Instruction& instruction = code[i];
        const script::OpCode op = instruction.opcode;
        if (op == script::OpCode::RunLine) {
            if (const script::LineInfo* line = program.GetLine(instruction.TextOperand(0)))
                AnnounceLine(*line, expected);
            return {};
        }
        // A command with inline values is only known once they are computed.
        if (commands && op == script::OpCode::RunCommand && instruction.NumberOperand(1) == 0)
            AnnounceCommand(instruction.TextOperand(0));
        if (op == script::OpCode::AddOption) {
            options.push_back(instruction.TextOperand(1));
            continue;
        }
        if (op == script::OpCode::ShowOptions)
            return options;
        if (LeavesTheRun(op))
            return {};
    }
    return {};
}

} // namespace

void AnnounceWhatFollows(const script::Program& program, const script::Node& node, int index) {
    if (index < 0)
        return;
    Expected expected;
    // Whichever option is chosen, its body's first line comes next; what its commands load is
    // one guess among several, and left to the choice.
    for (const std::string& body :
         ReadRun(program, node, static_cast<std::size_t>(index), expected, true))
        if (const auto at = node.labels.find(body); at != node.labels.end() && at->second > 0)
            ReadRun(program, node, static_cast<std::size_t>(at->second - 1), expected, false);
    expected.Tell();
}

} // namespace corvane::game

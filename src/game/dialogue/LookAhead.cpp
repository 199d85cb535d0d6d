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
    if (const CourtroomHandler* court = CourtroomHandler::instance.Get()) {
        if (refName == court->defenseName)
            return court->defense.Get();
        if (refName == court->prosecutorName)
            return court->prosecutor.Get();
        if (refName == court->judgeName)
            return court->judge.Get();
        if (refName == court->assistantName)
            return court->assistant.Get();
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

void AnnounceLine(const script::LineInfo& line) {
    const script::MarkupParseResult parsed = script::ParseMarkup(line.text);
    const script::MarkupAttribute* character = parsed.Find("character");
    const script::MarkupValue* name = character ? character->Property("name") : nullptr;
    if (!name)
        return;
    const LineTags tags = LineTags::Read(line.tags);
    if (tags.emotion.empty())
        return;
    std::string speaker;
    name->WriteText(speaker);
    if (CharacterPortrait* portrait = PortraitOf(speaker); CharacterPortrait::OnStage(portrait))
        portrait->ExpectEmotion(tags.emotion);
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

} // namespace

void AnnounceWhatFollows(const script::Program& program, const script::Node& node, int index) {
    if (index < 0)
        return;
    const std::vector<script::Instruction>& code = node.instructions;
    const std::size_t end =
        std::min(code.size(), static_cast<std::size_t>(index) + 1 + MOST_INSTRUCTIONS);
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < end; ++i) {
        const script::Instruction& instruction = code[i];
        const script::OpCode op = instruction.opcode;
        if (op == script::OpCode::RunLine) {
            if (const script::LineInfo* line = program.GetLine(instruction.TextOperand(0)))
                AnnounceLine(*line);
            return;
        }
        // A command with inline values is only known once they are computed.
        if (op == script::OpCode::RunCommand && instruction.NumberOperand(1) == 0)
            AnnounceCommand(instruction.TextOperand(0));
        if (LeavesTheRun(op))
            return;
    }
}

} // namespace corvane::game

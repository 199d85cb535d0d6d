#pragma once
// The typewriter of the "Typewriter" element (trial headlines) and of the "Deduction
// Typewriter" element (the question of a deduction). It types a headline one word at a time,
// each word replacing the last in the same place with a key strike, then shows the whole
// sentence with a shake. When a prompt opens, the headline shrinks to a resting copy (the hover
// text) that stays above the prompt; when the prompt is solved the copy fades out and the
// element goes.
//
// States: typing → sentence shown → hover text shown → fading out → gone. The headline lives
// in the game record (`typewriter`, `typewriterHovered`), so a restored game makes it again with
// LoadText, or with LoadHoverText when it was hovering.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <string>
#include <vector>

namespace corvane {
class Image;
class Text;
class FieldVisitor;
} // namespace corvane

namespace corvane::game {

class ShakeModule;

class TypewriterDisplay : public Component {
public:
    /// Seconds each word stays before the next.
    static constexpr float TYPE_DELAY = 0.16f;

    Ref<Text> fullSentence;
    Ref<Text> word;
    Ref<Text> hoverText;
    /// Optional: a plate shown behind the hovering question (it must read on any wall), shown
    /// and faded away with it.
    Ref<Image> hoverPlate;
    /// The headline's backdrop: transparent and click-through while hovering.
    Ref<Image> background;
    /// The key strike played for each word.
    std::string typeSFX;
    /// Played, in order, when the whole sentence shows.
    std::vector<std::string> displaySFX;
    /// Shakes the sentence; found on `fullSentence` when not authored.
    Ref<ShakeModule> textShake;

    void Fields(FieldVisitor& f) override;

    /// Shows `message` at once as the whole sentence.
    void LoadText(const std::string& message);
    /// Shows `message` at once as the hover text.
    void LoadHoverText(const std::string& message);

    /// Types `message` word by word ("[i]" and "[/i]" become italics), TYPE_DELAY seconds a word,
    /// then shows and shakes the whole sentence and waits one frame. Words are split at every
    /// single blank, so two blanks in a row type an empty word.
    Sequence Typeout(std::string message);
    /// Switches to the hover text: the sentence, or the record's headline when the sentence is
    /// blank (a headline restored as hover text has none). Marks the record as hovered.
    Sequence HoverText();
    /// Clears the record's headline at once, fades the hover text out in 0.1 seconds and
    /// destroys the element.
    Sequence RemoveHover();

    /// The words Typeout types for `message`.
    static std::vector<std::string> SplitWords(const std::string& message);
    /// "[i]" and "[/i]" written as rich-text tags.
    static std::string ItalicTags(std::string message);

private:
    void Hover(const std::string& text);
    void ShowPlate(bool shown);
};

} // namespace corvane::game

#pragma once
// The text log ("Text Log"): every line shown since the game started or a save was loaded, as
// entries with the speaker's full name and the line's plain text, newest at the bottom and
// scrolled to it. The dialogue is held while the log is open. Opened from the main toolbar and
// by the "Text Log" input; closed by its close control (or Escape).

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <string>

namespace corvane {
class Button;
class Object;
class ScrollView;
class Text;
} // namespace corvane

namespace corvane::game {

/// One entry of the log.
class TextLogEntry : public Component {
public:
    Ref<Text> nameplate;
    Ref<Text> dialogue;

    void Fields(FieldVisitor& f) override;
};

class TextLogGUI : public Component {
public:
    // Authored: templates of a speaker's entry, of the divider between entries and of an entry
    // without a speaker; where they go; the scrolling area; the close control.
    AssetPath textLogEntry;
    AssetPath separator;
    AssetPath narratorEntry;
    Ref<Object> container;
    Ref<ScrollView> scrollView;
    Ref<Button> closeButton;

    void Fields(FieldVisitor& f) override;

    /// Builds one entry per line of the dialogue's history, a divider between two, and starts
    /// the scroll to the newest.
    void LoadTextLog();
    /// Destroys the log.
    void Close();

    /// The name an entry shows for a line's speaker: the character library's full name, or the
    /// name as written when the library has none.
    static std::string EntryName(const std::string& characterName);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    Sequence ScrollDown();
    bool blockHeld_ = false;
    /// The log is built while it is created, before it runs; a sequence started then would never
    /// start, so the scroll to the newest line waits for the first frame it runs in.
    bool scrollWhenRunning_ = false;
};

} // namespace corvane::game

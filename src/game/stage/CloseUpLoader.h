#pragma once
// Dramatic close-ups: a large portrait of the defence or the prosecution on a dramatic
// background, laid over the courtroom for a line marked dramatic. The loader makes the background
// once and re-skins it for each close-up, replaces the portrait, and removes both for every line
// that is not dramatic, whenever the dialogue is hidden and when the wide shot is shown. A
// character may have an alternative close-up, chosen once for the rest of the playthrough by
// "UseAltCloseUp" (the choice lives in the live record, so saves keep it).
//
// One loader lives in the scene, as long as the scene; what it shows is not saved (every
// dramatic line loads its own close-up).

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace corvane {
class Object;
}

namespace corvane::game {

class CharacterPortrait;

/// One close-up: whose it is, its portrait template and its background.
struct CloseUpData {
    /// The character's full name, matched exactly.
    std::string name;
    /// Resource path of the close-up portrait template (loaded directly, not through the
    /// character library's cache). Authored under the key "template".
    std::string template_;
    /// Resource path of the background sprite.
    std::string background;

    void Fields(FieldVisitor& f) {
        f("name", name);
        f("template", template_);
        f("background", background);
    }
};

/// A character's close-up and its alternative.
struct CloseUpPortrait : CloseUpData {
    CloseUpData alt;

    void Fields(FieldVisitor& f) {
        CloseUpData::Fields(f);
        f("alt", alt);
    }
};

class CloseUpLoader : public Component {
public:
    static inline Ref<CloseUpLoader> instance;

    // Authored.
    /// Resource path of the dramatic background template (an object with an image).
    std::string dramaticBackTemplate;
    std::vector<CloseUpPortrait> portraits;

    // Run-time state.
    Ref<Object> trans;
    Ref<Object> backInst;
    Ref<CharacterPortrait> portInst;

    void Fields(FieldVisitor& f) override;

    /// The close-up of `char_name`: its entry, or the entry's alternative when the live record's
    /// first choice for the name says so; nullptr when no entry has the name.
    const CloseUpData* GetCloseUp(const std::string& char_name) const;
    /// Shows the close-up of `char_name` (the background made when missing and re-skinned, the
    /// portrait replaced). A character without a close-up changes nothing; a template that does
    /// not load is said once on the log and the transcript and leaves nothing behind.
    void LoadCloseUp(const std::string& char_name);
    /// Removes the background and the portrait, when they exist.
    void UnloadCloseUp();
    CharacterPortrait* GetPortrait() const { return portInst.Get(); }
    /// Sets the background's sprite; nothing without a background.
    void SetBackground(const std::string& path);

    /// "UseAltCloseUp": records the choice for `char_name` unless one is recorded already.
    static void YarnUseAltCloseUp(std::string char_name, bool alt);

protected:
    void OnCreate() override;

private:
    /// The name of the close-up shown, for the transcript.
    std::string shownName_;
};

} // namespace corvane::game

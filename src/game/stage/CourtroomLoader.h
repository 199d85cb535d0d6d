#pragma once
// Creates and destroys the courtroom of a trial from an authored list, moves the portrait handler
// onto its witness stand while it exists, and shows the wide shot: the whole room with the public
// gallery, animated and murmuring, during which the courtroom itself is switched off. Scripts
// reach it through commands that load and unload the courtroom and the wide shot and through the
// gallery murmur commands, which show the wide shot for `galleryMurmurTime` seconds and return
// (optionally on the judge's gavel or on a clip).
//
// One loader lives in the scene, as long as the scene; courtrooms are made as children of its
// object, the wide shot as a child of the location display. The live record holds the index of
// the courtroom shown (`GameState.courtroom`, -1 for none); `wideShotEnding` is saved through the
// courtroom's state so that a restore brings the wide shot back only when it was not on its way
// out.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <string>
#include <vector>

namespace corvane {
class Object;
}

namespace corvane::game {

class CourtroomWideShot;

/// One courtroom of the authored list, named by its index.
struct CourtroomData {
    std::string name;
    /// Resource path of the courtroom template (its root carries CourtroomHandler). Authored
    /// under the key "template" (a reserved word in C++).
    std::string template_;
    /// Resource path of the wide shot template (its root carries CourtroomWideShot).
    std::string wideShotTemplate;

    void Fields(FieldVisitor& f) {
        f("name", name);
        f("template", template_);
        f("wideShotTemplate", wideShotTemplate);
    }
};

class CourtroomLoader : public Component {
public:
    static inline Ref<CourtroomLoader> instance;

    /// The seconds "LoadCourtroomByIndex" and "UnloadCourtroom" wait after their work.
    static constexpr double SETTLE_TIME = 0.2;
    /// The seconds "GalleryMurmurJudgeEnd" lets the gavel play before leaving the wide shot.
    static constexpr double GAVEL_LEAD = 0.5;
    static constexpr const char* GALLERY_SOUND = "Gallery";

    // Authored.
    std::vector<CourtroomData> courtroomList;
    /// How long the gallery murmur commands show the wide shot.
    float galleryMurmurTime = 2.0f;

    // Run-time state.
    /// Index of the courtroom last made; chooses the wide shot.
    int currentIndex = 0;
    Ref<Object> trans;
    Ref<CourtroomWideShot> wideInstance;
    /// True once the wide shot shown is on its way out.
    bool wideShotEnding = false;

    void Fields(FieldVisitor& f) override;

    bool IsInWideShot() const { return static_cast<bool>(wideInstance); }
    bool IsWideShotEnding() const { return wideShotEnding; }

    /// Shows the wide shot of the current courtroom over the location, switching the courtroom
    /// off; when one is shown already, only marks it not ending and unloads a close-up. Without a
    /// courtroom nothing is shown (said once on the log and the transcript).
    void LoadWideShot();
    /// Marks the wide shot ending, switches the courtroom on again and destroys the wide shot.
    void UnloadWideShot();

    /// Makes courtroom `index` of the list (when none exists), puts the portrait handler onto its
    /// witness stand, records the index and shows the courtroom location. Ends 0.2 s later, and
    /// not while frames still take longer than 0.2 s. An index outside the list, or a template
    /// that does not build, makes nothing (said once on the log and the transcript).
    Sequence LoadCourtroomByIndex(int index);
    /// Destroys the courtroom (giving the portrait handler back, without its portrait) and ends
    /// 0.2 s later.
    Sequence UnloadCourtroom();
    /// The work of UnloadCourtroom without its wait, for callers that go on at once (the gavel
    /// that ends a trial's picture on black): the record's courtroom becomes -1, the portrait
    /// handler goes back to its place without its portrait, the courtroom is destroyed. Nothing
    /// without a courtroom.
    void RemoveCourtroom();

    /// Rebuilds the courtroom from the live record, as loading a game does: a courtroom or wide
    /// shot on screen goes at once (the portrait handler's current portrait stays), then, when
    /// the record names a courtroom, it is made again (not waited for) and shows the record's
    /// courtroom state. A record whose courtroom index is not in the list restores without one,
    /// which is said once on the log and the transcript, and the record's index becomes -1.
    static Sequence RestoreFromRecord();

    // Script commands.
    static Sequence YarnLoadCourtroom();
    static Sequence YarnLoadCourtroomByIndex(int index);
    static Sequence YarnUnloadCourtroom();
    static void YarnLoadWide();
    static void YarnUnloadWide();
    static Sequence YarnGalleryMurmur();
    static Sequence YarnGalleryMurmurSFXStays();
    static Sequence YarnGalleryMurmurJudgeEnd();
    static Sequence YarnGalleryMurmurAnimEnd(std::string anim_name);
    static void YarnWideShotSFXStays();

protected:
    void OnCreate() override;

private:
    /// Shows the wide shot and marks it ending at once, as every gallery murmur does.
    void ShowEndingWideShot();
    /// Takes the wide shot and the courtroom off the stage at once, leaving the record alone.
    void ClearAtOnce();
    static void ReportError(const std::string& key, const std::string& message);
};

} // namespace corvane::game

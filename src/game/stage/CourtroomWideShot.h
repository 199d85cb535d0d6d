#pragma once
// The wide shot of a courtroom: the room seen from the back with the public gallery stirring
// (its animation frames shown FRAME_RATE a second, looped) and the witness stand, with the
// gallery's murmur looping while it is shown. The courtroom loader makes it and destroys it; the
// murmur stops with it unless it was asked to stay.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <string>
#include <vector>

namespace corvane {
class Image;
}

namespace corvane::game {

class CourtroomWideShot : public Component {
public:
    /// Gallery animation frames per second.
    static constexpr int FRAME_RATE = 7;

    // Authored.
    Ref<Image> gallery;
    Ref<Image> witness;
    /// Resource paths of the gallery's frames, in order.
    std::vector<std::string> gallerySpriteAnim;
    /// When true the murmur keeps playing after the wide shot is destroyed.
    bool dontStopSFX = false;

    /// How long one gallery frame shows, 1 / FRAME_RATE seconds, fixed when the shot is made.
    double frameDelay = 0;

    void Fields(FieldVisitor& f) override;

    /// Puts the character's witness sprite on the stand; a name the character library lacks
    /// (or a character without one) leaves the stand as authored.
    void SetWitness(const std::string& char_name);
    void DontStopGallery() { dontStopSFX = true; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    Sequence GalleryAnimation();
    double Now() const;
};

} // namespace corvane::game

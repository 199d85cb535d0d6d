#pragma once
// The video handler: plays short pre-rendered clips full-screen over everything - animations
// that scripts call by name, the judge's gavel, the logo clip at start-up - through the video
// player, and waits for each to end. Preparing a clip may take at most 5 seconds of frame
// time: a clip that is not ready by then (or has no entry, or cannot be opened) is not shown,
// and the routine ends about 5 s after it started. One lives in the scene, as long as it.
//
// Clips are authored on the handler, with the player that shows them:
//
//     { "type": "VideoHandler", "videoPlayer": "Player",
//       "videos": [ { "videoName": "Gavel", "videoPath": "Video/Gavel" } ] }
//
// `videoName` is matched exactly; `videoPath` is made a resource path (Assets/... works).

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/video/VideoPlayer.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {
class FieldVisitor;
} // namespace corvane

namespace corvane::game {

/// One authored clip: its name and the resource path of its file.
struct VideoData {
    std::string videoName;
    std::string videoPath;
    void Fields(FieldVisitor& f);
};

/// A clip found in the list: its name, its file and the file's name for messages.
struct VideoClip {
    std::string name;
    std::string file;
    std::string display;
};

class VideoHandler : public Component {
public:
    static inline Ref<VideoHandler> instance;
    static constexpr const char* GAVEL = "Gavel";
    static constexpr const char* LOGO = "Ondra Logo";
    static constexpr double PREPARE_LIMIT = 5.0;

    /// True while a clip is being prepared or played.
    bool playing = false;
    /// Authored: the player that draws the clips.
    Ref<VideoPlayer> videoPlayer;
    /// Authored: the clips.
    std::vector<VideoData> videos;
    /// True while the gavel clip runs; the commands that start it wait for it to go false.
    bool gavel = false;

    void Fields(FieldVisitor& f) override;

    /// The clip of the first entry named `v_name`; none (said once on the log) when the list
    /// lacks it or its file is missing.
    std::optional<VideoClip> GetVideo(const std::string& v_name) const;
    /// Shows `clip` over everything until it ends; see the opening of this file for the limit.
    /// With `no_unload` the player keeps its last picture on screen afterwards.
    Sequence PlayVideo(std::optional<VideoClip> clip, bool no_unload = false);
    /// Plays the gavel clip to its end, then clears `gavel`.
    static Sequence JudgeGavelRoutine();

    // Script commands; each holds the script and ends at once without a handler.
    /// "PlayAnim": hides the dialogue and plays the named clip.
    static Sequence YarnPlayAnim(std::string v_name);
    /// "JudgeGavel": the gavel clip, with the courtroom cutting to the judge behind it.
    static Sequence YarnJudgeGavel(std::string emotion);
    /// "JudgeGavelFadeOut": the gavel clip, ending the trial's picture on black.
    static Sequence YarnJudgeGavelFadeOut();

protected:
    void OnCreate() override;

private:
    static void StartGavel(VideoHandler& handler);
};

} // namespace corvane::game

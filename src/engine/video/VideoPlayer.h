#pragma once
// The full-screen video player: given a clip file it prepares it (opens it and decodes its
// first picture, on the decoder's own thread), plays it on the scene's clock and draws the
// picture due over everything else - covers, GUI and post-processing looks included - while
// its opacity is above 0. A clip that ends, is stopped or fails stops playing; a clip that
// cannot be prepared never reports prepared. One clip at a time; giving a new clip drops the
// old one (its decoder thread is joined). Lives as long as its object.
//
// On a virtual clock (headless runs, tests) the player waits for its decoder whenever it asks
// something of it, so runs are reproducible; in a window it never waits.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/video/VideoDecoder.h"

#include <memory>
#include <string>

namespace corvane {

class DrawList;
class FieldVisitor;

class VideoPlayer : public Component {
public:
    /// Authored: 0 hides the picture, 1 shows it over everything.
    float opacity = 0;

    void Fields(FieldVisitor& f) override;

    /// The clip to play: a file, and its name for messages. An empty file is no clip (it is
    /// never prepared). Stops what played before.
    void SetClip(const std::string& file, const std::string& display);
    const std::string& ClipName() const { return display_; }
    /// Starts opening the clip; IsPrepared says when it is ready.
    void Prepare();
    bool IsPrepared();
    /// Plays the prepared clip from its start; nothing when it is not prepared.
    void Play();
    /// True from Play until the clip ends, fails or is stopped.
    bool IsPlaying() const { return playing_; }
    /// Stops the clip and forgets its picture.
    void Stop();
    /// Seconds played of the clip.
    double Time() const { return time_; }
    /// The fault that ended or refused the clip, empty when none.
    std::string Error() const;
    /// The picture shown now (null when none).
    const std::shared_ptr<const VideoImage>& Picture() const { return picture_; }

    /// Puts the picture of the player on show, if any, over `list`.
    static void RecordOverlay(DrawList& list);

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    bool Waits() const;

    std::string file_, display_;
    std::unique_ptr<VideoDecoder> decoder_;
    std::shared_ptr<const VideoImage> picture_;
    bool playing_ = false;
    double time_ = 0;
};

} // namespace corvane

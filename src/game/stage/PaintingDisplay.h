#pragma once
// The "Painting" GUI element's picture: whoever opens the element ("ShowPainting") gives it the
// picture to show; closing the element destroys it with the picture.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>

namespace corvane {
class Image;
}

namespace corvane::game {

class PaintingDisplay : public Component {
public:
    /// Authored: the picture.
    Ref<Image> paintImage;

    void Fields(FieldVisitor& f) override;

    /// Shows the sprite at the asset path `path`, opaque. A path that loads nothing leaves the
    /// picture without a sprite (logged once).
    void SetImage(const std::string& path);
};

} // namespace corvane::game

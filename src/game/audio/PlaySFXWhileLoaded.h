#pragma once
// Keeps a looping sound going for as long as the GUI element that carries it exists: the loop
// starts when the element is made and its first loop of that sound stops when it is destroyed.

#include "engine/core/Component.h"

#include <string>

namespace corvane {
class FieldVisitor;
}

namespace corvane::game {

class PlaySFXWhileLoaded : public Component {
public:
    /// Authored: the sound's name in the sound library.
    std::string sfxName;

    void Fields(FieldVisitor& f) override;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

} // namespace corvane::game

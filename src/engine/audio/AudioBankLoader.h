#pragma once
// Asks the music engine to load the authored banks when it is created, without waiting for
// them: whoever needs the banks polls AudioEngine::AllBanksLoaded. A bank asked for again (on
// a scene reload) is not loaded twice.

#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace corvane {

class FieldVisitor;

class AudioBankLoader : public Component {
public:
    /// Authored: resource paths of the banks ("Audio/Music").
    std::vector<std::string> banks;

    void Fields(FieldVisitor& f) override;

protected:
    void OnCreate() override;
};

} // namespace corvane

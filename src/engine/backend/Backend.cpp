#include "engine/backend/Backend.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace corvane {

void Backend::SetQualityLevel(int level) {
    quality_ = std::clamp(level, 0, 2);
    SetTextureLimit(static_cast<TextureLimit>(2 - quality_));
}

std::string Backend::UserName() const {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return pw->pw_name;
    if (const char* user = std::getenv("USER"))
        return user;
    return {};
}

} // namespace corvane

#pragma once
// One labelled row of the evidence display ("School:" / "Divination"). Lives in the display's
// template, as long as the display.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>

namespace corvane {
class Text;
}

namespace corvane::game {

class ItemField : public Component {
public:
    Ref<Text> fieldHeader;
    Ref<Text> fieldValue;

    void Fields(FieldVisitor& f) override;

    /// Sets both texts; a missing text is skipped.
    void Set(const std::string& header, const std::string& value);
};

} // namespace corvane::game

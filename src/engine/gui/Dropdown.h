#pragma once
// A drop-down list: shows the chosen option's text (and image) in its caption; clicking it opens
// a list made from its template (an inactive rectangle authored under the drop-down), with one
// copy of the template's item per option, over everything else on the canvas. Clicking an item
// chooses that option and closes the list; clicking anywhere outside it closes it without a
// choice. Value-changed listeners run when the value actually changes through SetValue or a
// choice, not through SetValueWithoutNotify.
//
// The template holds the item to repeat (`item`, or else the object of `itemText`), and the
// item holds `itemText`, and optionally `itemImage` and `itemCheckmark` (shown only on the
// chosen option). References in the template may point only inside the template.

#include "engine/core/Fields.h"
#include "engine/gui/Image.h"
#include "engine/gui/Listeners.h"
#include "engine/gui/Selectable.h"
#include "engine/gui/Text.h"

#include <string>
#include <vector>

namespace corvane {

struct DropdownOption {
    std::string text;
    AssetPath image;
    void Fields(FieldVisitor& f);
};

class Dropdown : public Selectable {
public:
    Listeners<int> onValueChanged;

    void Fields(FieldVisitor& f) override;

    const std::vector<DropdownOption>& Options() const { return options_; }
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<DropdownOption>& options);
    void ClearOptions();

    int Value() const { return value_; }
    /// Chooses option `value` (clamped to the options); listeners run when it changes.
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    /// Shows the chosen option in the caption.
    void RefreshShownValue();

    /// Opens the list (nothing happens without a template or when it is open).
    void Show();
    /// Closes the list.
    void Hide();
    bool IsExpanded() const { return bool(list_); }
    /// The open list, or nullptr.
    Object* List() const { return list_.Get(); }

    unsigned ListensTo() const override { return Selectable::ListensTo() | POINTER_CLICK; }
    void OnPointerClick(const PointerEvent&) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(int value, bool notify);

    std::vector<DropdownOption> options_;
    int value_ = 0;
    Ref<Text> captionText_;
    Ref<Image> captionImage_;
    Ref<RectTransform> template_;
    Ref<RectTransform> item_;
    Ref<Text> itemText_;
    Ref<Image> itemImage_;
    Ref<Object> itemCheckmark_;

    Ref<Object> list_;
    Ref<Object> blocker_;
};

} // namespace corvane

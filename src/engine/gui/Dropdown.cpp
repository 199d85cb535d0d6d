/*
 * Keeps a list of options with a chosen index, and opens a temporary list built from a template to
 * pick from. A click alternates between Show and Hide. Show copies the template, fills one item
 * per option and hands the list and a full-canvas blocker to the scene, keeping only Refs to both;
 * Hide destroys them. A choice goes through Set, which clamps the index, refreshes the caption and
 * then notifies. Changing the options refreshes the caption but does not rebuild a list that is
 * already open.
 */
#include "engine/gui/Dropdown.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/services/Log.h"

#include <algorithm>

namespace corvane {

CORVANE_COMPONENT(Dropdown);

void DropdownOption::Fields(FieldVisitor& f) {
    f("text", text);
    f("image", image);
}

void Dropdown::Fields(FieldVisitor& f) {
    Selectable::Fields(f);
    f("options", options_);
    f("value", value_);
    f("captionText", captionText_);
    f("captionImage", captionImage_);
    f("template", template_);
    f("item", item_);
    f("itemText", itemText_);
    f("itemImage", itemImage_);
    f("itemCheckmark", itemCheckmark_);
    // Loaded data may name an option that is not there: with three options a stored 7 becomes 2.
    // Listeners do not run for this.
    if (f.Loading())
        value_ = options_.empty() ? 0 : std::clamp(value_, 0, int(options_.size()) - 1);
}

// value_ is left alone. It is 0 while there are no options, so the first one added to an empty
// drop-down shows as chosen without a notification.
void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts)
        options_.push_back({t, {}});
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<DropdownOption>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
    RefreshShownValue();
}

// Puts the index back to 0 without running listeners, even if another option was chosen.
void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::Set(int value, bool notify) {
    // With four options, 9 becomes 3 and -1 becomes 0. The change test uses the clamped value, so
    // asking for 9 while 3 is chosen notifies nobody.
    int v = options_.empty() ? 0 : std::clamp(value, 0, int(options_.size()) - 1);
    bool changed = v != value_;
    value_ = v;
    // Done before the listeners run, so they find the new value and caption in place.
    RefreshShownValue();
    if (changed && notify)
        onValueChanged.Invoke(value_);
}

void Dropdown::SetValue(int value) {
    Set(value, true);
}
void Dropdown::SetValueWithoutNotify(int value) {
    Set(value, false);
}

void Dropdown::RefreshShownValue() {
    const DropdownOption* chosen =
        value_ >= 0 && value_ < int(options_.size()) ? &options_[value_] : nullptr;
    if (Text* caption = captionText_.Get())
        caption->SetText(chosen ? chosen->text : std::string());
    if (Image* image = captionImage_.Get()) {
        image->SetSprite(chosen ? chosen->image : AssetPath{});
        // An enabled image without a sprite would be drawn as a plain coloured rectangle, so it is
        // switched off instead.
        image->SetEnabled(chosen && !chosen->image.Empty());
    }
}

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    // The list and blocker hang under the canvas object, not under this one, so they have to be
    // removed explicitly.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::OnPointerClick(const PointerEvent&) {
    if (!IsRunning() || !IsInteractable())
        return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Hide() {
    if (Object* list = list_.Get())
        Object::Destroy(list);
    if (Object* blocker = blocker_.Get())
        Object::Destroy(blocker);
    // Resetting the Refs makes IsExpanded() false as soon as Hide returns, so Show can open a new
    // list.
    list_.Reset();
    blocker_.Reset();
}

void Dropdown::Show() {
    RectTransform* templ = template_.Get();
    Scene* scene = GetScene();
    Canvas* canvas = templ ? templ->GetCanvas() : nullptr;
    if (!templ || !scene || !canvas || IsExpanded())
        return;
    Object* templateObject = templ->GetObject();
    Object* itemObject =
        item_ ? item_->GetObject() : (itemText_ ? itemText_->GetObject()->Parent() : nullptr);
    if (!itemObject) {
        Log::Once("dropdown-item:" + GetObject()->Path(),
                  "drop-down '" + GetObject()->Path() + "' has no item in its template");
        return;
    }
    // The Refs point into the template, not into its copies. Paths relative to the template and
    // the item are taken here and looked up again in each copy.
    std::string itemPath = itemObject->RelativePathFrom(templateObject);
    auto within = [&](const Component* c) {
        return c ? c->GetObject()->RelativePathFrom(itemObject) : std::string();
    };
    std::string textPath = within(itemText_.Get());
    std::string imagePath = within(itemImage_.Get());
    std::string checkPath = itemCheckmark_ ? itemCheckmark_->RelativePathFrom(itemObject) : "";
    RectFrame where = templ->ComputeFrame();

    std::unique_ptr<Object> list;
    nlohmann::json itemDoc;
    try {
        nlohmann::json doc = DumpTemplate(*templateObject);
        doc["active"] = true;
        doc["name"] = "Dropdown List";
        list = BuildTemplate(doc, GetObject()->Path() + " (drop-down template)");
        itemDoc = DumpTemplate(*itemObject);
        itemDoc["active"] = true;
    } catch (const ContentError& e) {
        Log::Once("dropdown-template:" + GetObject()->Path(), e.what());
        return;
    }
    // The copied item only marks where the real ones go: its parent is kept and it is removed. An
    // item that is the list's root has no parent inside the list to take the copies. Returning
    // here frees the unadopted list.
    Object* itemInList = list->Find(itemPath);
    if (!itemInList || itemInList == list.get())
        return;
    Object* itemParent = itemInList->Parent();
    Object::DestroyImmediate(itemInList);

    // The item and blocker listeners hold a Ref rather than a bare this, and do nothing once the
    // drop-down is gone.
    Ref<Dropdown> self(this);
    for (size_t i = 0; i < options_.size(); ++i) {
        auto item = BuildTemplate(itemDoc, GetObject()->Path() + " (drop-down item)");
        item->SetName("Item " + std::to_string(i) + ": " + options_[i].text);
        if (Object* t = textPath.empty() ? nullptr : item->Find(textPath))
            if (auto* text = t->GetComponent<Text>())
                text->SetText(options_[i].text);
        if (Object* im = imagePath.empty() ? nullptr : item->Find(imagePath))
            if (auto* image = im->GetComponent<Image>()) {
                image->SetSprite(options_[i].image);
                image->SetEnabledFlag(!options_[i].image.Empty());
            }
        if (Object* check = checkPath.empty() ? nullptr : item->Find(checkPath))
            check->SetActiveFlag(int(i) == value_);
        Button* button = item->GetComponent<Button>();
        if (!button)
            button = item->AddComponent<Button>();
        int index = int(i);
        button->onClick.AddListener([self, index] {
            if (Dropdown* d = self.Get()) {
                d->SetValue(index);
                d->Hide();
            }
        });
        itemParent->AdoptChild(std::move(item));
    }

    // The list and a blocker that catches clicks outside it go over everything on the canvas.
    Object* canvasObject = canvas->GetObject();
    auto blocker = std::make_unique<Object>("Dropdown Blocker");
    auto* blockRect = blocker->AddComponent<RectTransform>();
    blockRect->SetAnchors({0, 0}, {1, 1});
    blockRect->SetSizeDelta({0, 0});
    blocker->AddComponent<Image>()->SetColour(Colour::Clear());
    auto* blockButton = blocker->AddComponent<Button>();
    blockButton->SetTransition(Selectable::Transition::None);
    blockButton->onClick.AddListener([self] {
        if (Dropdown* d = self.Get())
            d->Hide();
    });
    // The blocker is adopted before the list. Later siblings are drawn on top and hit first, so
    // items get their clicks and the blocker gets those that miss the list.
    blocker_.Reset(scene->Adopt(std::move(blocker), canvasObject));

    if (auto* rect = RectOf(list.get())) {
        // Gives the list the template's place under its new parent, measured from the canvas's
        // lower left corner. A template rectangle at (100, 200) sized 300 by 150 with pivot (0.5,
        // 1) gives the anchored position (250, 350).
        Rect world = where.World();
        Vec2 pivot = rect->Pivot();
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetSizeDelta({world.width, world.height});
        rect->SetAnchoredPosition(
            {world.x + world.width * pivot.x, world.y + world.height * pivot.y});
        list->localPosition = {};
        list->localScale = {1, 1, 1};
    }
    list_.Reset(scene->Adopt(std::move(list), canvasObject));
}

} // namespace corvane

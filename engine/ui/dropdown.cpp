/*
 * Runs the drop-down: the chosen index, its caption and the option list that opens over the page.
 * show builds the list anew under the root canvas and registers it as the open one; hide destroys
 * it. A tap on an option goes through select, which closes the list and sets the value, and
 * listeners are called when the index changed. The list isn't a child of the control, so hide must
 * also run when the control is disabled or destroyed.
 */
#include <algorithm>

#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_internal.h"

namespace engine::ui {

namespace {
constexpr float kListPadding = 6;
constexpr float kScreenMargin = 12;
}  // namespace

// With 5 options 9 becomes 4 and -1 becomes 0. Without options an index of 0 or more is kept, so a
// value can be set before its options are added.
void Dropdown::setValueWithoutNotify(int v) {
    if (!options.empty()) v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    value_ = std::max(v, 0);
    refreshShownValue();
}

void Dropdown::setValue(int v) {
    const int before = value_;
    setValueWithoutNotify(v);
    // Compared after clamping: asking for 9 when 4 is already chosen and the last option notifies
    // nobody.
    if (value_ != before) onValueChanged.invoke(value_);
}

void Dropdown::clearOptions() {
    options.clear();
    refreshShownValue();
}

void Dropdown::addOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    refreshShownValue();
}

void Dropdown::refreshShownValue() {
    if (!captionText) return;
    // Clearing the options leaves value_ as it was, hence the range check.
    captionText->text = value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[value_] : std::string();
}

// The handle tells whether the list still exists, as something else may have destroyed it; the
// pointer alone can't.
bool Dropdown::isOpen() const { return open_ != nullptr && openHandle_.get() != nullptr; }

Object* Dropdown::openList() const { return isOpen() ? open_ : nullptr; }

void Dropdown::show() {
    if (isOpen() || destroyed() || !object().activeInHierarchy()) return;
    // One list is open at a time, as there is a single registration for it.
    if (Dropdown* other = events::openDropdown(); other && other != this) other->hide();

    Object& root = detail::rootCanvasObject(object());
    Scene* scene = root.scene();
    if (!scene) return;
    const Rect own = object().worldRect();
    const Rect area = root.worldRect();
    const int n = static_cast<int>(options.size());
    const float fontSize = captionText ? captionText->fontSize : 28;
    const Color textColor = captionText ? captionText->color : Color::black();

    Object* list = scene->createObject("Dropdown List", &root);
    detail::stretch(*list);

    // Catches every tap outside the options: it closes the list.
    Object* blocker = scene->createObject("Blocker", list);
    detail::stretch(*blocker);
    blocker->addComponent<Image>()->color = Color{0, 0, 0, 0.08f};
    // The listeners hold a handle, not this, so a tap that comes after the dropdown is gone does
    // nothing.
    Handle<Component> self = handle();
    blocker->addComponent<Button>()->onClick.addListener([self] {
        if (auto* d = static_cast<Dropdown*>(self.get())) {
            d->hide();
            events::setSelected(&d->object());
        }
    });

    // Below the control when the options fit there or there is more room; above otherwise.
    const float wanted = static_cast<float>(n) * itemHeight + 2 * kListPadding;
    const float below = area.y + area.h - (own.y + own.h) - kScreenMargin;
    const float above = own.y - area.y - kScreenMargin;
    // Say the canvas is 1000 high, the control at 700 with height 88, and 372 wanted: below has
    // 200, above 688, so the list opens upward with its top at 700 - 372 = 328.
    const bool down = wanted <= below || below >= above;
    // The room can be negative near an edge, and the panel then gets height 0.
    const float height = std::max(0.0f, std::min(wanted, down ? below : above));
    const float top = down ? own.y + own.h - area.y : own.y - area.y - height;

    Object* panel = scene->createObject("Options", list);
    detail::placeTopLeft(*panel, own.x - area.x, top, own.w, height);
    auto* panelImage = panel->addComponent<Image>();
    panelImage->color = listColor;
    panelImage->cornerRadius = 10;
    panel->addComponent<Mask>();

    Object* content = scene->createObject("Content", panel);
    // The content keeps the full height; what the panel can't show is cut by the mask and reached
    // by scrolling.
    detail::placeTopLeft(*content, 0, 0, own.w, wanted);
    auto* scroll = panel->addComponent<ScrollRect>();
    scroll->content = content;

    for (int k = 0; k < n; ++k) {
        Object* item = scene->createObject("Item " + std::to_string(k) + ": " + options[k], content);
        detail::placeTopLeft(*item, kListPadding, kListPadding + static_cast<float>(k) * itemHeight,
                             own.w - 2 * kListPadding, itemHeight - 2);
        auto* background = item->addComponent<Image>();
        background->color = k == value_ ? selectedItemColor : itemColor;
        background->cornerRadius = 6;
        auto* button = item->addComponent<Button>();
        button->targetGraphic = background;
        button->onClick.addListener([self, k] {
            if (auto* d = static_cast<Dropdown*>(self.get())) d->select(k);
        });
        Object* label = scene->createObject("Item Label", item);
        detail::stretch(*label, 20, 0, 20, 0);
        auto* text = label->addComponent<Text>();
        text->text = options[k];
        text->fontSize = fontSize;
        text->color = textColor;
        text->alignment = TextAlign::Left;
        text->wrap = false;
    }
    // The chosen option in view.
    if (wanted > height && value_ >= 0 && value_ < n)
        scroll->scrollBy(static_cast<float>(value_) * itemHeight - (height - itemHeight) / 2);

    open_ = list;
    openHandle_ = list->handle();
    detail::setOpenDropdown(this);
}

void Dropdown::hide() {
    if (Object* list = openHandle_.get()) destroy(list);
    open_ = nullptr;
    openHandle_.reset();
    // Another dropdown's registration is left alone.
    if (events::openDropdown() == this) detail::setOpenDropdown(nullptr);
}

void Dropdown::select(int index) {
    // Closed before the listeners run, so they see no open list. The selection moves off the
    // item's button, which goes with the list.
    hide();
    events::setSelected(&object());
    setValue(index);
}

void Dropdown::onTap(Vec2) {
    if (!isInteractable()) return;
    markPressed();
    if (isOpen())
        hide();
    else
        show();
}

void Dropdown::update() {
    Selectable::update();
    if (open_ && !openHandle_.get()) open_ = nullptr;
}

void Dropdown::onDisable() { hide(); }
void Dropdown::onDestroy() { hide(); }

}  // namespace engine::ui

/*
 * Builds the interface's widgets from spec structs, in layers. The lowest helpers create and place
 * an object, the next put an image or a text on it, and the buttons, dropdowns and scroll views
 * are composed of those. Two small components follow the language while the program runs: one
 * rewrites a label, the other keeps the language dropdown on the current choice. Each remembers
 * the language revision it last handled.
 */
#include "app/widgets/widgets.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace app::widgets {

using namespace engine;

Object* box(Scene& scene, const BoxSpec& spec) {
    Object* o = scene.createObject(spec.name, spec.parent);
    Transform& t = o->transform();
    // Both anchors sit on the parent's top left corner, so the box keeps its size when the parent
    // changes. spec.at is the box's own top left corner, while localPosition places the pivot: at
    // 10 with a width of 100 and a pivot of 0.5 gives 10 + 50 = 60.
    t.anchorMin = t.anchorMax = {0, 0};
    t.sizeDelta = spec.size;
    t.localPosition.x = spec.at.x + t.pivot.x * spec.size.x;
    t.localPosition.y = spec.at.y + t.pivot.y * spec.size.y;
    return o;
}

Object* anchored(Scene& scene, const AnchoredSpec& spec) {
    Object* o = scene.createObject(spec.name, spec.parent);
    // The whole transform is replaced, so pivot, anchors and position are the caller's to give,
    // without the corner arithmetic of box.
    o->transform() = spec.transform;
    return o;
}

void stretch(Object& obj, const Insets& insets) {
    Transform& t = obj.transform();
    // The anchors span the parent, so the size is what to add to the parent's. With left 26, right
    // 64 and a pivot of 0.5, across is 90 and x is 26 - 45 = -19. In a parent 300 wide that makes
    // a width of 210 centred on 131, from 26 to 236, which leaves 64 on the right.
    const float across = insets.left + insets.right, down = insets.top + insets.bottom;
    t.anchorMin = {0, 0};
    t.anchorMax = {1, 1};
    t.sizeDelta = {-across, -down};
    t.localPosition.x = insets.left - t.pivot.x * across;
    t.localPosition.y = insets.top - t.pivot.y * down;
}

ui::Image* panel(Object* obj, const Face& face) {
    auto* image = obj->addComponent<ui::Image>();
    image->color = face.color;
    image->cornerRadius = face.radius;
    image->raycastTarget = face.catchesTaps;
    return image;
}

ui::Image* panel(Scene& scene, const PanelSpec& spec) {
    Object* o = box(scene, {.name = spec.name, .parent = spec.parent, .at = spec.at, .size = spec.size});
    return panel(o, {.color = spec.color, .radius = spec.radius, .catchesTaps = spec.catchesTaps});
}

ui::Image* picture(Object* obj, SpritePtr sprite) {
    auto* image = obj->addComponent<ui::Image>();
    image->sprite = std::move(sprite);
    image->preserveAspect = true;
    // A bare picture lets taps through to what lies behind it; the overload that takes a spec sets
    // this and the aspect again from its own fields.
    image->raycastTarget = false;
    return image;
}

ui::Image* picture(Scene& scene, const PictureSpec& spec) {
    Object* o = box(scene, {.name = spec.name, .parent = spec.parent, .at = spec.at, .size = spec.size});
    auto* image = picture(o, spec.sprite);
    image->preserveAspect = spec.preserveAspect;
    image->fitOpaque = spec.fitOpaque;
    image->raycastTarget = spec.catchesTaps;
    return image;
}

void Translated::relabel() {
    seen_ = language::revision();
    // Translates from the kept message, not from the text on show, which may already be in another
    // language.
    if (auto* t = object().getComponent<ui::Text>()) t->text = language::tr(message);
}

ui::Text* label(Scene& scene, const LabelSpec& spec) {
    Object* o = nullptr;
    // A size left at zero means the label fills its parent, with the inset at the left and right
    // only.
    if (spec.size == Vec2{}) {
        o = scene.createObject(spec.name, spec.parent);
        stretch(*o, {.left = spec.inset, .right = spec.inset});
    } else {
        o = box(scene, {.name = spec.name, .parent = spec.parent, .at = spec.at, .size = spec.size});
    }
    auto* t = o->addComponent<ui::Text>();
    t->text = spec.text.message ? language::tr(spec.text.text) : spec.text.text;
    // Only a message gets the component that translates it again; plain text, such as the
    // dropdown's arrow, stays as given.
    if (spec.text.message) o->addComponent<Translated>()->message = spec.text.text;
    t->fontSize = spec.font;
    if (spec.minFont) t->minFontSize = *spec.minFont;
    t->color = spec.color;
    t->alignment = spec.align;
    t->bold = spec.bold;
    t->wrap = spec.wrap;
    t->fitHeight = spec.fitHeight;
    return t;
}

ui::Button* button(Scene& scene, const ButtonSpec& spec) {
    Object* o = box(scene, {.name = spec.name, .parent = spec.parent, .at = spec.at, .size = spec.size});
    auto* image = panel(o, {.color = spec.color, .radius = spec.radius, .catchesTaps = true});
    auto* b = o->addComponent<ui::Button>();
    b->targetGraphic = image;
    // The label is given no size, so it stretches over the whole button. With an empty text there
    // is no child at all.
    if (!spec.text.empty())
        label(scene, {.name = spec.name + "Label",
                      .parent = o,
                      .text = spec.text,
                      .font = spec.font,
                      .color = spec.textColor,
                      .align = TextAlign::Center,
                      .bold = true});
    return b;
}

ui::Dropdown* dropdown(Scene& scene, const DropdownSpec& spec) {
    Object* o = box(scene, {.name = spec.name, .parent = spec.parent, .at = spec.at, .size = spec.size});
    // Half the height as radius rounds the ends fully: a dropdown 80 high gets 40.
    auto* image = panel(o, {.color = spec.color, .radius = spec.size.y / 2, .catchesTaps = true});
    auto* d = o->addComponent<ui::Dropdown>();
    d->targetGraphic = image;
    d->itemHeight = spec.itemHeight;
    constexpr float captionLeft = 26, arrowRight = 22;
    // The caption starts without text and with equal insets; its right one is widened below to
    // clear the arrow, to 22 + 30 * 1.4 = 64 for a font of 30.
    d->captionText = label(scene, {.name = spec.name + "Caption",
                                   .parent = o,
                                   .inset = captionLeft,
                                   .font = spec.font,
                                   .color = kInk,
                                   .align = TextAlign::Left,
                                   .bold = true});
    label(scene, {.name = spec.name + "Arrow",
                  .parent = o,
                  .text = "\u25BE",
                  .inset = arrowRight,
                  .font = spec.font,
                  .color = kMuted,
                  .align = TextAlign::Right});
    // The caption ends before the arrow: a long option shrinks rather than running under it.
    stretch(d->captionText->object(), {.left = captionLeft, .right = arrowRight + spec.font * 1.4f});
    // The options must be in place before the shown value is refreshed from them.
    if (!spec.options.empty()) {
        d->options = spec.options;
        d->refreshShownValue();
    }
    return d;
}

namespace {
// The place of a language in kLanguages, which is also its place in the dropdown. A language not
// in the table falls back to 0, the first entry.
int languageIndex(language::Language l) {
    for (std::size_t k = 0; k < language::kLanguages.size(); ++k)
        if (language::kLanguages[k].language == l) return static_cast<int>(k);
    return 0;
}
}  // namespace

ui::Dropdown* languageControl(Scene& scene, const LanguageSpec& spec) {
    std::vector<std::string> names;
    // Names go in the table's order, so an option's index can be used directly as an index into
    // kLanguages.
    for (const language::Info& i : language::kLanguages) names.emplace_back(i.nativeName);
    ui::Dropdown* d = dropdown(scene, {.name = spec.name,
                                       .parent = spec.parent,
                                       .at = spec.at,
                                       .size = spec.size,
                                       .font = spec.font,
                                       .color = spec.color,
                                       .itemHeight = spec.itemHeight,
                                       .options = names});
    // Set without notifying, as showing the current language is not a choice of it.
    d->setValueWithoutNotify(languageIndex(language::current()));
    d->onValueChanged.addListener([](int k) {
        // The range is tested while the index is still signed; a negative one would turn into a
        // huge number in the cast.
        if (k >= 0 && k < static_cast<int>(language::kLanguages.size()))
            language::choose(language::kLanguages[static_cast<std::size_t>(k)].language);
    });
    d->object().addComponent<LanguageShown>()->drop = d;
    return d;
}

void LanguageShown::update() {
    // Works only when the revision has moved on, so most frames end here.
    if (!drop || seen_ == language::revision()) return;
    seen_ = language::revision();
    const int k = languageIndex(language::current());
    // After a choice made on this dropdown the value already matches. After one made elsewhere it
    // is moved silently, so that the listener does not choose the language again.
    if (drop->value() != k) drop->setValueWithoutNotify(k);
}

ui::VerticalLayoutGroup* column(Object* obj, const ColumnSpec& spec) {
    auto* layout = obj->addComponent<ui::VerticalLayoutGroup>();
    layout->spacing = spec.spacing;
    layout->paddingTop = spec.paddingTop;
    layout->paddingBottom = spec.paddingBottom;
    layout->paddingLeft = spec.paddingLeft;
    layout->paddingRight = spec.paddingRight;
    layout->childControlWidth = spec.controlWidth;
    layout->childAlignCenter = spec.alignCenter;
    // Without fit the object keeps the height it was given, whatever the column holds.
    if (spec.fit) obj->addComponent<ui::ContentSizeFitter>();
    return layout;
}

ScrollView scrollView(Scene& scene, const ScrollSpec& spec) {
    Object* viewport = box(scene, {.name = spec.name, .parent = spec.parent, .at = spec.at, .size = spec.size});
    // The content is inset by contentX on both sides: a view 400 wide with 20 gets 360, centred on
    // 20 + 180 = 200. Its pivot is at the top and its height starts at 0, so it grows downwards as
    // it is filled.
    const float width = spec.size.x - 2 * spec.contentX;
    Object* content = anchored(scene, {.name = spec.content,
                                       .parent = viewport,
                                       .transform = {.localPosition = {spec.contentX + width / 2, 0, 0},
                                                     .sizeDelta = {width, 0},
                                                     .pivot = {0.5f, 0},
                                                     .anchorMin = {0, 0},
                                                     .anchorMax = {0, 0}}});
    // The clear image draws nothing but gives the viewport a surface that catches taps between the
    // items too.
    panel(viewport, {.color = Color::clear(), .catchesTaps = true});
    viewport->addComponent<ui::Mask>();
    auto* scroll = viewport->addComponent<ui::ScrollRect>();
    if (spec.step) scroll->stepSize = *spec.step;
    scroll->topWhenShown = spec.topWhenShown;
    scroll->content = content;
    scroll->viewport = viewport;
    // The bar hangs on the viewport, not on the content, so it stays put while the content
    // scrolls.
    if (spec.scrollbar) scrollBar(scene, viewport, scroll);
    return {.viewport = viewport, .content = content, .scroll = scroll};
}

ui::Scrollbar* scrollBar(Scene& scene, Object* viewport, ui::ScrollRect* scroll) {
    // The size is read once, so the viewport must have its final size by now. For 400 by 600 the
    // track stands at x 386, 6 wide and 580 high, leaving 8 free at the right and 10 above and
    // below.
    const Vec2 size = viewport->rectSize();
    Object* track =
        box(scene, {.name = "Scrollbar", .parent = viewport, .at = {size.x - 14, 10}, .size = {6, size.y - 20}});
    Object* thumb = box(scene, {.name = "Thumb", .parent = track, .size = {6, 40}});
    panel(thumb, {.color = hex(0x1D2130, 0.28f), .radius = 3});
    auto* bar = track->addComponent<ui::Scrollbar>();
    bar->scrollRect = scroll;
    bar->thumb = thumb;
    return bar;
}

}  // namespace app::widgets

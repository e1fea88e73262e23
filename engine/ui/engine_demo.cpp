/*
 * Builds a demo screen in code, from top to bottom: header, tap button, drop-down, input field and
 * a long scroll view. Small helpers make placed boxes, coloured panels and fitted labels, and
 * buildDemo puts the controls together from them. The controls report to labels through listeners
 * that capture plain pointers into the same scene, so those labels must live as long as the
 * controls. registerEngineDemo only hands buildDemo over under the scene's name.
 */
#include "engine/ui/engine_demo.h"

#include <memory>
#include <string>

#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_occlusion.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_internal.h"

namespace engine::ui {

namespace {

constexpr Color kBackground{0.93f, 0.95f, 0.97f, 1};
constexpr Color kHeader{0.16f, 0.23f, 0.36f, 1};
constexpr Color kAccent{0.24f, 0.48f, 0.88f, 1};
constexpr Color kPanel{1, 1, 1, 1};
constexpr Color kInk{0.13f, 0.15f, 0.20f, 1};
constexpr Color kMuted{0.45f, 0.49f, 0.56f, 1};
constexpr Color kRowEven{0.97f, 0.98f, 1.0f, 1};
constexpr Color kRowOdd{0.90f, 0.93f, 0.98f, 1};

constexpr float kMarginX = 40;
constexpr float kRowWidth = kCanvasWidth - 2 * kMarginX;
constexpr int kItemCount = 1000;

Object* box(Scene& scene, const std::string& name, Object* parent, float x, float y, float w, float h) {
    Object* o = scene.createObject(name, parent);
    detail::placeTopLeft(*o, x, y, w, h);
    return o;
}

Image* panel(Object* o, Color color, float radius) {
    auto* image = o->addComponent<Image>();
    image->color = color;
    image->cornerRadius = radius;
    return image;
}

// The text fills its parent, less insetX on the left and right. It takes no position of its own,
// so a text that stands alone gets a box first, as TapCountBox does for TapCount.
Text* label(Scene& scene, const std::string& name, Object* parent, const std::string& text, float size,
            Color color, TextAlign align, float insetX = 0) {
    Object* o = scene.createObject(name, parent);
    detail::stretch(*o, insetX, 0, insetX, 0);
    auto* t = o->addComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    t->wrap = false;
    return t;
}

void buildDemo(Scene& scene) {
    Object* canvas = createCanvas(scene, "Canvas");
    // As a raycast target the background would make events::raycast return the canvas on empty
    // ground instead of nullptr.
    panel(canvas, kBackground, 0)->raycastTarget = false;

    Object* header = box(scene, "Header", canvas, 0, 0, kCanvasWidth, 150);
    panel(header, kHeader, 0);
    label(scene, "Title", header, "Engine Demo", 48, Color::white(), TextAlign::Center)->bold = true;

    // A button that counts its taps into a label beside it.
    Object* buttonObj = box(scene, "TapButton", canvas, kMarginX, 190, 300, 88);
    auto* buttonImage = panel(buttonObj, kAccent, 14);
    auto* button = buttonObj->addComponent<Button>();
    button->targetGraphic = buttonImage;
    label(scene, "TapButtonLabel", buttonObj, "Tap me", 34, Color::white(), TextAlign::Center)->bold = true;
    // 330 is the button's 300 plus a gap of 30; taking it off the width too keeps the right edge
    // on the margin.
    Object* countBox = box(scene, "TapCountBox", canvas, kMarginX + 330, 190, kRowWidth - 330, 88);
    Text* count = label(scene, "TapCount", countBox, "Taps: 0", 34, kInk, TextAlign::Left);
    // Shared, so copies of the listener go on with one count. It is raised before it is shown: the
    // first tap gives 1.
    auto taps = std::make_shared<int>(0);
    button->onClick.addListener([count, taps] { count->text = "Taps: " + std::to_string(++*taps); });

    // A drop-down list; the label beside it names the choice.
    Object* dropObj = box(scene, "Dropdown", canvas, kMarginX, 310, 300, 88);
    auto* dropImage = panel(dropObj, kPanel, 14);
    auto* dropdown = dropObj->addComponent<Dropdown>();
    dropdown->targetGraphic = dropImage;
    dropdown->itemHeight = 72;
    // Set before addOptions, whose refresh then writes the first option into it.
    dropdown->captionText = label(scene, "DropdownCaption", dropObj, "", 32, kInk, TextAlign::Left, 24);
    label(scene, "DropdownArrow", dropObj, "\u25BE", 32, kMuted, TextAlign::Right, 24);
    dropdown->addOptions({"Bulbasaur", "Charmander", "Squirtle", "Pikachu", "Eevee"});
    Object* choiceBox = box(scene, "ChoiceBox", canvas, kMarginX + 330, 310, kRowWidth - 330, 88);
    // Written by hand, since adding options doesn't call onValueChanged.
    Text* choice = label(scene, "Choice", choiceBox, "Chose: Bulbasaur", 30, kInk, TextAlign::Left);
    // With options present, setValue clamps v into their range before it notifies, so the index
    // holds.
    dropdown->onValueChanged.addListener([choice, dropdown](int v) { choice->text = "Chose: " + dropdown->options[v]; });

    // An input field echoed into a label below it.
    Object* fieldObj = box(scene, "InputField", canvas, kMarginX, 430, kRowWidth, 88);
    auto* fieldImage = panel(fieldObj, kPanel, 14);
    auto* field = fieldObj->addComponent<InputField>();
    field->targetGraphic = fieldImage;
    field->placeholder = label(scene, "Placeholder", fieldObj, "Type something...", 32, kMuted, TextAlign::Left, 24);
    // Covers the same area as the placeholder with the same inset, so typed text starts where the
    // hint did.
    field->textComponent = label(scene, "FieldText", fieldObj, "", 32, kInk, TextAlign::Left, 24);
    Object* echoBox = box(scene, "EchoBox", canvas, kMarginX, 530, kRowWidth, 56);
    Text* echo = label(scene, "Echo", echoBox, "You typed: ", 28, kMuted, TextAlign::Left);
    field->onValueChanged.addListener([echo](const std::string& t) { echo->text = "You typed: " + t; });

    // A scroll view of 1000 items; the occlusion helper keeps only the visible ones shown.
    Object* view = box(scene, "ScrollView", canvas, kMarginX, 610, kRowWidth, 630);
    panel(view, kPanel, 16);
    // Cuts the rows to the view for drawing and for taps alike: a row scrolled out can't be hit.
    view->addComponent<Mask>();
    auto* scroll = view->addComponent<ScrollRect>();
    Object* content = scene.createObject("Content", view);
    content->transform().pivot = {0.5f, 0};
    // The height starts at 0 and is left to the size fitter. 1000 rows of 72, 999 gaps of 6 and 12
    // above and below come to 78018 units.
    detail::placeTopLeft(*content, 0, 0, kRowWidth, 0);
    auto* layout = content->addComponent<VerticalLayoutGroup>();
    layout->spacing = 6;
    layout->paddingTop = layout->paddingBottom = 12;
    layout->paddingLeft = layout->paddingRight = 12;
    layout->childControlWidth = true;
    content->addComponent<ContentSizeFitter>();
    scroll->content = content;
    scroll->viewport = view;
    for (int i = 0; i < kItemCount; ++i) {
        // The rows start at the same spot, and the layout group stacks them. 24 is the side
        // padding of 12, twice.
        Object* item = box(scene, "Item " + std::to_string(i), content, 0, 0, kRowWidth - 24, 72);
        panel(item, i % 2 == 0 ? kRowEven : kRowOdd, 10);
        label(scene, "Label", item, "Item " + std::to_string(i), 30, kInk, TextAlign::Left, 24);
    }
    view->addComponent<ScrollOcclusion>();
}

}  // namespace

void registerEngineDemo() { scenes::registerScene("EngineDemo", buildDemo); }

}  // namespace engine::ui

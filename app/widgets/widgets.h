#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/language/language.h"
#include "app/language/messages.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {
class Button;
class Dropdown;
class Image;
class ScrollRect;
class Scrollbar;
class Text;
class VerticalLayoutGroup;
}  // namespace engine::ui

// Builders for the app's scenes, each taking a descriptor written with designated
// initialisers, so that a scene builder reads as the screen it builds:
//   label(scene, {.name = "Name", .parent = hero, .at = {100, 314}, .size = {472, 58},
//                 .font = 48, .align = TextAlign::Center, .bold = true});
// Boxes are placed by their top-left corner in the parent, in canvas units (y down); every
// builder returns the component it adds (box and anchored the object).
namespace app::widgets {

constexpr engine::Color hex(unsigned rgb, float alpha = 1) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

inline constexpr engine::Color kRed = hex(0xDC0A2D);
inline constexpr engine::Color kRedDark = hex(0xA8071F);
inline constexpr engine::Color kInk = hex(0x1D2130);
inline constexpr engine::Color kMuted = hex(0x6B7185);
inline constexpr engine::Color kPaper = hex(0xF2F3F7);
inline constexpr engine::Color kLine = hex(0xE2E5EE);
inline constexpr engine::Color kSoft = hex(0xEEF1F8);

using engine::ui::TextAlign;

// The whole canvas, for a box that covers the screen.
inline constexpr engine::Vec2 kScreen = {engine::ui::kCanvasWidth, engine::ui::kCanvasHeight};

struct BoxSpec {
    std::string name{};
    engine::Object* parent = nullptr;
    engine::Vec2 at{};
    engine::Vec2 size{};
};
engine::Object* box(engine::Scene& scene, const BoxSpec& spec);

// An object whose transform is given whole (anchors, pivot, size and position), for what
// is not a box: a strip along an edge, a list as wide as its parent.
struct AnchoredSpec {
    std::string name{};
    engine::Object* parent = nullptr;
    engine::Transform transform{};
};
engine::Object* anchored(engine::Scene& scene, const AnchoredSpec& spec);

struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
};
// Covers the parent's rectangle, inset by the margins.
void stretch(engine::Object& obj, const Insets& insets = {});

// A plain rectangle's look: colour, rounded corners, and whether it takes taps (a tap on
// a panel that takes none passes to what is under it).
struct Face {
    engine::Color color = engine::Color::white();
    float radius = 0;
    bool catchesTaps = false;
};
engine::ui::Image* panel(engine::Object* obj, const Face& face);

struct PanelSpec {
    std::string name{};
    engine::Object* parent = nullptr;
    engine::Vec2 at{};
    engine::Vec2 size{};
    engine::Color color = engine::Color::white();
    float radius = 0;
    bool catchesTaps = false;
};
engine::ui::Image* panel(engine::Scene& scene, const PanelSpec& spec);

// A picture keeps its shape inside its box and takes no taps unless told.
engine::ui::Image* picture(engine::Object* obj, engine::SpritePtr sprite);

struct PictureSpec {
    std::string name{};
    engine::Object* parent = nullptr;
    engine::Vec2 at{};
    engine::Vec2 size{};
    engine::SpritePtr sprite{};
    bool preserveAspect = true;
    bool fitOpaque = false;  // fits the picture's opaque part: a figure fills its place whatever its margins
    bool catchesTaps = false;
};
engine::ui::Image* picture(engine::Scene& scene, const PictureSpec& spec);

// What a label says: a text shown as it is (a name, a number), or a message of the
// catalogues (`.text = msg("Start")`), shown in the language shown and again after a change.
struct Caption {
    std::string text{};
    bool message = false;
    Caption() = default;
    Caption(std::string t) : text(std::move(t)) {}
    Caption(const char* t) : text(t) {}
    Caption(language::Message m) : text(m.id), message(true) {}
    bool empty() const { return text.empty(); }
};
using language::msg;

// Keeps its object's text the translation of a message in the language shown.
class Translated : public engine::ComponentOf<Translated> {
public:
    std::string message;
    void start() override { relabel(); }
    void update() override {
        if (seen_ != language::revision()) relabel();
    }
    const char* typeName() const override { return "Translated"; }
    template <class F>
    void fields(F& f) {
        f.show("message", message);
        f.fresh(seen_, ~std::uint64_t{0});
    }
    void relabel();

private:
    std::uint64_t seen_ = ~std::uint64_t{0};
};

// A one-line text (unless it wraps). Without a size the label fills its parent, `inset` in
// from the left and the right.
struct LabelSpec {
    std::string name{};
    engine::Object* parent = nullptr;
    Caption text{};
    engine::Vec2 at{};
    engine::Vec2 size{};
    float inset = 0;
    float font = 30;
    engine::Color color = kInk;
    TextAlign align = TextAlign::Left;
    bool bold = false;
    bool wrap = false;
    bool fitHeight = false;          // the height follows the text: text in a scroll view
    std::optional<float> minFont{};  // the floor a text too long shrinks to (the text's own when none)
};
engine::ui::Text* label(engine::Scene& scene, const LabelSpec& spec);

// A rounded button with a centred bold caption, "<name>Label" (none when the text is empty).
struct ButtonSpec {
    std::string name{};
    engine::Object* parent = nullptr;
    engine::Vec2 at{};
    engine::Vec2 size{};
    engine::Color color = engine::Color::white();
    float radius = 0;
    Caption text{};
    float font = 30;
    engine::Color textColor = engine::Color::white();
};
engine::ui::Button* button(engine::Scene& scene, const ButtonSpec& spec);

// A pill-shaped drop-down: its caption "<name>Caption" on the left, stopping short of the
// arrow "<name>Arrow" on the right.
struct DropdownSpec {
    std::string name{};
    engine::Object* parent = nullptr;
    engine::Vec2 at{};
    engine::Vec2 size{};
    float font = 28;
    engine::Color color = engine::Color::white();
    float itemHeight = 64;               // of one option in the open list
    std::vector<std::string> options{};  // shown at once when given
};
engine::ui::Dropdown* dropdown(engine::Scene& scene, const DropdownSpec& spec);

// The language control: a drop-down of the nine languages, each named in its own language
// ("日本語", "Deutsch"). A choice shows at once everywhere and is kept across runs
// (app/language); the caption follows a change made elsewhere.
struct LanguageSpec {
    std::string name = "LanguageDrop";
    engine::Object* parent = nullptr;
    engine::Vec2 at{};
    engine::Vec2 size{};
    float font = 22;
    engine::Color color = engine::Color::white();
    float itemHeight = 56;
};
engine::ui::Dropdown* languageControl(engine::Scene& scene, const LanguageSpec& spec);

// Keeps a language control's value the language shown.
class LanguageShown : public engine::ComponentOf<LanguageShown> {
public:
    engine::ui::Dropdown* drop = nullptr;
    void update() override;
    const char* typeName() const override { return "LanguageShown"; }
    template <class F>
    void fields(F& f) {
        f.ref("drop", drop);
        f.fresh(seen_, ~std::uint64_t{0});
    }

private:
    std::uint64_t seen_ = ~std::uint64_t{0};
};

// A vertical layout of an object's children, and with `fit` the object as tall as they need.
struct ColumnSpec {
    float spacing = 0;
    float paddingTop = 0, paddingBottom = 0, paddingLeft = 0, paddingRight = 0;
    bool controlWidth = false;  // the children as wide as the column inside its padding
    bool alignCenter = true;
    bool fit = false;
};
engine::ui::VerticalLayoutGroup* column(engine::Object* obj, const ColumnSpec& spec);

// A clipping viewport that scrolls its content; the content's top stays at the viewport's
// top while its height changes (a layout or the code sets it).
struct ScrollSpec {
    std::string name{};
    engine::Object* parent = nullptr;
    engine::Vec2 at{};
    engine::Vec2 size{};
    std::string content{};        // the content's name
    float contentX = 0;           // the content's margin at each side
    std::optional<float> step{};  // what an arrow key moves (the scroll view's own when none)
    bool topWhenShown = false;    // back at the top each time it is shown
    bool scrollbar = true;
};
struct ScrollView {
    engine::Object* viewport = nullptr;
    engine::Object* content = nullptr;
    engine::ui::ScrollRect* scroll = nullptr;
};
ScrollView scrollView(engine::Scene& scene, const ScrollSpec& spec);

// A thin bar along the right edge of a scroll view's viewport showing where the view is.
engine::ui::Scrollbar* scrollBar(engine::Scene& scene, engine::Object* viewport, engine::ui::ScrollRect* scroll);

}  // namespace app::widgets

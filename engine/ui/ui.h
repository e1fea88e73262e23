#pragma once
// The user-interface controls, all components. They live under an object carrying a
// Canvas; the canvas is 720 x 1280 reference units (a portrait phone), scaled into the
// window with letterboxing. Coordinates are canvas units, y down (see engine/core/object.h).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/description.h"

namespace engine::ui {

constexpr float kCanvasWidth = 720;
constexpr float kCanvasHeight = 1280;

// A listener list, as controls carry them (onClick, onValueChanged).
template <class... Args>
class Event {
public:
    void addListener(std::function<void(Args...)> f) { listeners_.push_back(std::move(f)); }
    void removeAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    void invoke(Args... args) const {
        auto copy = listeners_;  // a listener may add listeners
        for (auto& f : copy) f(args...);
    }

private:
    std::vector<std::function<void(Args...)>> listeners_;
};

// The root of a drawn user interface. Objects under it are drawn in tree order (later
// siblings on top); sortOrder orders canvases (higher on top: overlays).
class Canvas : public ComponentOf<Canvas> {
public:
    int sortOrder = 0;
    const char* typeName() const override { return "Canvas"; }
};

// Anything drawn: a colour and whether it catches taps.
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
};

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class Text : public Graphic {
public:
    std::string text;
    float fontSize = 32;
    bool bold = false;
    TextAlign alignment = TextAlign::Center;
    bool wrap = true;
    Text() { raycastTarget = false; color = Color::black(); }
    std::unique_ptr<Component> clone() const override { return std::make_unique<Text>(*this); }
    const char* typeName() const override { return "Text"; }
    void describe(Description& d) const override;
};

enum class FillMethod { None, Horizontal };

class Image : public Graphic {
public:
    SpritePtr sprite;             // none: a plain colour rectangle (unless color.a is 0)
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;         // held within 0 and 1 on assignment through setFill
    bool preserveAspect = false;
    float cornerRadius = 0;       // rounded rectangles for plain-colour panels
    void setFill(float amount);
    std::unique_ptr<Component> clone() const override { return std::make_unique<Image>(*this); }
    const char* typeName() const override { return "Image"; }
    void describe(Description& d) const override;
};

// Base of the controls that take taps.
class Selectable : public Component {
public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;   // tinted by state
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    void remap(const CloneMap& map) override { map.remap(targetGraphic); }
    virtual void onTap(Vec2 canvasPosition) {}
};

class Button : public Selectable {
public:
    Event<> onClick;
    void onTap(Vec2 p) override;
    std::unique_ptr<Component> clone() const override;  // listeners are not copied
    const char* typeName() const override { return "Button"; }
    void describe(Description& d) const override;
};

// Clips the drawing of its children to its rectangle.
class Mask : public ComponentOf<Mask> {
public:
    bool showMaskGraphic = true;
    const char* typeName() const override { return "Mask"; }
};

// Alpha multiplies the whole subtree; a non-interactable group takes no taps;
// blocksRaycasts false lets taps through.
class CanvasGroup : public ComponentOf<CanvasGroup> {
public:
    float alpha = 1;              // held within 0 and 1 by setAlpha
    bool interactable = true;
    bool blocksRaycasts = true;
    void setAlpha(float a);
    const char* typeName() const override { return "CanvasGroup"; }
    void describe(Description& d) const override;
};

class Dropdown : public Selectable {
public:
    std::vector<std::string> options;
    Text* captionText = nullptr;   // shows the selected option
    Event<int> onValueChanged;
    int value() const { return value_; }
    void setValue(int v);                 // calls onValueChanged when it changes
    void setValueWithoutNotify(int v);
    void clearOptions();
    void addOptions(const std::vector<std::string>& more);
    bool isOpen() const { return open_ != nullptr; }
    void show();                          // opens the list as an overlay
    void hide();
    void onTap(Vec2 p) override;
    void update() override;
    void remap(const CloneMap& map) override;
    std::unique_ptr<Component> clone() const override;
    const char* typeName() const override { return "Dropdown"; }
    void describe(Description& d) const override;

private:
    int value_ = 0;
    Object* open_ = nullptr;
};

class InputField : public Selectable {
public:
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    Event<const std::string&> onValueChanged;
    const std::string& text() const { return text_; }
    void setText(const std::string& t);   // calls onValueChanged when it changes
    bool isFocused() const;
    void activateInputField();            // takes the focus (the keyboard opens)
    void deactivateInputField();
    void onTap(Vec2 p) override;
    void update() override;               // takes typed text while focused
    void remap(const CloneMap& map) override;
    std::unique_ptr<Component> clone() const override;
    const char* typeName() const override { return "InputField"; }
    void describe(Description& d) const override;

private:
    std::string text_;
};

// Lays out its children top to bottom.
class VerticalLayoutGroup : public ComponentOf<VerticalLayoutGroup> {
public:
    float spacing = 0;
    float paddingTop = 0, paddingBottom = 0, paddingLeft = 0, paddingRight = 0;
    bool childControlWidth = false;   // stretch children to the group's width
    bool childAlignCenter = true;
    const char* typeName() const override { return "VerticalLayoutGroup"; }
};

// Sets the object's height to what its layout group needs.
class ContentSizeFitter : public ComponentOf<ContentSizeFitter> {
public:
    bool fitVertical = true;
    const char* typeName() const override { return "ContentSizeFitter"; }
};

// A scroll view: drags, the wheel and inertia move content vertically inside viewport.
class ScrollRect : public Component {
public:
    Object* content = nullptr;
    Object* viewport = nullptr;     // the clipping area (the object itself when none)
    bool vertical = true;
    bool horizontal = false;
    bool inertia = true;
    float decelerationRate = 0.135f;
    Event<Vec2> onValueChanged;      // the normalised position after a move
    float velocity = 0;
    void scrollBy(float dy);         // moves content, clamps, fires onValueChanged
    void scrollToTop();
    void update() override;
    void remap(const CloneMap& map) override;
    std::unique_ptr<Component> clone() const override;
    const char* typeName() const override { return "ScrollRect"; }
};

// A horizontally snapping carousel: its items are the children of content, one page each.
class HorizontalScrollSnap : public Component {
public:
    Object* content = nullptr;
    int currentPage() const { return page_; }
    void goToPage(int page);
    void nextPage();
    void previousPage();
    Event<int> onPageChanged;
    void update() override;
    void remap(const CloneMap& map) override;
    std::unique_ptr<Component> clone() const override;
    const char* typeName() const override { return "HorizontalScrollSnap"; }
    void describe(Description& d) const override;

private:
    int page_ = 0;
};

// The occlusion helper for long scroll lists, on the scroll view's object. Initialise takes
// the children of the scroll content that are shown at that moment as its items. On the
// first scroll after that it switches the content's layout group and size fitter off, so
// the items keep their places; on every scroll it shows the items within the visible area
// plus a margin and hides the rest. Removing it leaves items and layout as they are.
class ScrollOcclusion : public Component {
public:
    bool initOnAwake = true;   // false: waits for an explicit init()
    float margin = 200;        // canvas units above and below the view
    void init();
    bool initialized() const { return initialized_; }
    const std::vector<Object*>& items() const { return items_; }
    void awake() override;
    void onDestroy() override;
    std::unique_ptr<Component> clone() const override;
    const char* typeName() const override { return "ScrollOcclusion"; }
    void describe(Description& d) const override;

private:
    void onScroll();
    bool initialized_ = false;
    bool layoutOff_ = false;
    std::vector<Object*> items_;
    int listener_ = -1;
};

// Noise-threshold dissolve on an image: while on, the picture dissolves over `duration`.
class Dissolve : public ComponentOf<Dissolve> {
public:
    bool on = false;
    float duration = 1.5f;
    float progress = 0;      // 0 whole, 1 gone
    Color edgeColor{1.0f, 0.8f, 0.3f, 1};
    void update() override;
    const char* typeName() const override { return "Dissolve"; }
    void describe(Description& d) const override;
};

// The event system: taps reach the topmost interactable control under the finger (an
// open drop-down list first); a non-interactable or blocking group on the way stops
// them. The control tapped last is the currently selected object.
namespace events {
Object* currentSelected();
void setSelected(Object* object);
void deliverFrameInput();   // the core input hook; installed by ui::install()
Object* hitTest(Vec2 canvasPosition);  // the object a tap there would reach, or nullptr
}  // namespace events

// Recomputes every layout group and size fitter at once (an immediate layout pass).
void forceLayout();

// Installs the event system and the layout pass into the frame loop.
void install();

}  // namespace engine::ui

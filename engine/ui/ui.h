#pragma once
// The user-interface controls, all components. They live under an object carrying a
// Canvas; the canvas is 720 x 1280 reference units (a portrait phone), scaled into the
// window with letterboxing. Coordinates are canvas units, y down (see engine/core/object.h).
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/description.h"
#include "engine/ui/text_layout.h"

namespace engine {
class Scene;
}

namespace engine::render {
class Renderer;
}

namespace engine::ui {

constexpr float kCanvasWidth = 720;
constexpr float kCanvasHeight = 1280;

// A listener list, as controls carry them (onClick, onValueChanged). addListener returns
// an id for removeListener. Listeners added during an invoke run from the next invoke on;
// listeners removed during an invoke are skipped. Invoking allocates nothing.
template <class... Args>
class Event {
public:
    Event() = default;
    Event(const Event& o) : slots_(o.slots_), nextId_(o.nextId_) {}
    Event& operator=(const Event& o) {
        slots_ = o.slots_;
        nextId_ = o.nextId_;
        return *this;
    }

    int addListener(std::function<void(Args...)> f) {
        int id = nextId_++;
        slots_.push_back({id, std::make_shared<std::function<void(Args...)>>(std::move(f)), false});
        return id;
    }
    void removeListener(int id) {
        for (auto& s : slots_)
            if (s.id == id) s.removed = true;
        compact();
    }
    void removeAllListeners() {
        for (auto& s : slots_) s.removed = true;
        compact();
    }
    int listenerCount() const {
        int n = 0;
        for (auto& s : slots_) n += s.removed ? 0 : 1;
        return n;
    }
    // A listener that throws ends the invocation; the event stays usable.
    void invoke(Args... args) const {
        struct Depth {
            const Event& e;
            explicit Depth(const Event& ev) : e(ev) { ++e.depth_; }
            ~Depth() {
                --e.depth_;
                e.compact();
            }
        } depth(*this);
        const std::size_t n = slots_.size();
        for (std::size_t i = 0; i < n && i < slots_.size(); ++i) {
            if (slots_[i].removed) continue;
            auto f = slots_[i].fn;  // keeps the listener alive while it runs
            (*f)(args...);
        }
    }

private:
    struct Slot {
        int id;
        std::shared_ptr<std::function<void(Args...)>> fn;
        bool removed;
    };
    void compact() const {
        if (depth_ > 0) return;
        std::erase_if(slots_, [](const Slot& s) { return s.removed; });
    }
    mutable std::vector<Slot> slots_;
    mutable int depth_ = 0;
    int nextId_ = 1;
};

class Image;
class Text;
class Mask;
class CanvasGroup;
class Dissolve;

// What an object's enabled components make of its drawing; the first of each kind counts.
struct DrawParts {
    const Image* image = nullptr;
    const Text* text = nullptr;
    const Mask* mask = nullptr;
    const CanvasGroup* group = nullptr;
    const Dissolve* dissolve = nullptr;
};

// The root of a drawn user interface. Objects under it are drawn in tree order (later
// siblings on top); sortOrder orders canvases (higher on top: overlays).
class Canvas : public ComponentOf<Canvas> {
public:
    int sortOrder = 0;
    const char* typeName() const override { return "Canvas"; }
    void describe(Description& d) const override;
};

// Anything drawn: a colour and whether it catches taps. A control tints its target
// graphic by state (pressed, disabled); the renderer draws drawColor().
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    Color tint = Color::white();  // set by the control whose targetGraphic this is
    Color drawColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }
};

// A text in its rectangle. One that does not fit is drawn smaller, down to minFontSize,
// then cut short with an ellipsis; soft hyphens show only where a line breaks at them.
class Text : public Graphic {
public:
    std::string text;
    float fontSize = 32;
    float minFontSize = 18;  // the readable floor (fontSize when that is smaller)
    bool bold = false;
    TextAlign alignment = TextAlign::Center;
    bool wrap = true;
    bool caret = false;  // a text cursor after the last character (a focused input field's)
    // A line too long shows its end ("…end"), with room kept for the caret: a field's text.
    bool keepEnd = false;
    // The object's height follows the laid-out text, up to maxHeight: text in a scroll view.
    // Set before the object wakes.
    bool fitHeight = false;
    float maxHeight = 6000;
    Text() { raycastTarget = false; color = Color::black(); }
    Text(const Text&) = default;
    ~Text() override;

    // The text laid out in its rectangle, at pixelsPerUnit output pixels per canvas unit
    // (1: canvas units). Kept until the text, its settings or its rectangle change.
    const TextLayout& layout(float pixelsPerUnit = 1) const;
    // Where that block of lines is drawn, in canvas units.
    Rect drawnRect(float pixelsPerUnit = 1) const;
    // Drawn past the canvas's edges; text in a scroll view's content only counts sideways,
    // since scrolling brings the rest into view.
    bool outsideCanvas() const;

    void awake() override;
    void onDestroy() override;
    std::unique_ptr<Component> clone() const override { return std::make_unique<Text>(*this); }
    const char* typeName() const override { return "Text"; }
    void describe(Description& d) const override;
    void addDrawParts(DrawParts& parts) const override;

private:
    // Laid out in canvas units (the layout pass, the tree dump) and at the output's pixels
    // (the drawing): each keeps its own, so a window's frame lays out nothing anew.
    struct LaidOut {
        TextBox box{};
        TextLayout layout;
        bool valid = false;
    };
    mutable std::string laidOutText_;  // what both were laid out from
    mutable LaidOut laidOut_[2];
    mutable int lastLaidOut_ = 0;
};

enum class FillMethod { None, Horizontal };

class Image : public Graphic {
public:
    SpritePtr sprite;             // none: a plain colour rectangle (unless color.a is 0)
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;         // held within 0 and 1 on assignment through setFill
    bool preserveAspect = false;
    float cornerRadius = 0;       // rounded rectangles for plain-colour panels
    // Fits the picture's opaque part instead of the whole picture: centred, aspect kept, and
    // for pixel art at a whole-number scale when that keeps most of the size. Box art with
    // wide transparent borders then fills its place whatever the size of the figure.
    bool fitOpaque = false;
    void setFill(float amount);
    std::unique_ptr<Component> clone() const override { return std::make_unique<Image>(*this); }
    const char* typeName() const override { return "Image"; }
    void describe(Description& d) const override;
    void addDrawParts(DrawParts& parts) const override;
};

// Base of the controls that take taps.
class Selectable : public Component {
public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;   // tinted by state
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float pressedSeconds = 0.12f;       // how long a tap shows the pressed tint
    void remap(const CloneMap& map) override { map.remap(targetGraphic); }
    virtual void onTap(Vec2 canvasPosition) {}
    void update() override;             // tints targetGraphic
    // interactable, enabled, active, and no non-interactable group above it.
    bool isInteractable() const;

protected:
    void markPressed();
    bool pressed() const;

private:
    double pressedUntil_ = -1;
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
    void addDrawParts(DrawParts& parts) const override;
};

// Alpha multiplies the whole subtree; a non-interactable group takes no taps (its
// controls do not respond; its graphics still stop taps unless blocksRaycasts is false);
// blocksRaycasts false lets taps through.
class CanvasGroup : public ComponentOf<CanvasGroup> {
public:
    float alpha = 1;              // held within 0 and 1 by setAlpha
    bool interactable = true;
    bool blocksRaycasts = true;
    void setAlpha(float a);
    const char* typeName() const override { return "CanvasGroup"; }
    void describe(Description& d) const override;
    void addDrawParts(DrawParts& parts) const override;
};

// A drop-down list. A tap opens the option list as an overlay: objects under the root
// canvas, drawn on top, one button per option carrying a Text that shows the option
// exactly. A tap on an option selects it and closes the list; a tap elsewhere closes it.
class Dropdown : public Selectable {
public:
    std::vector<std::string> options;
    Text* captionText = nullptr;   // shows the selected option
    Event<int> onValueChanged;
    float itemHeight = 64;         // of one option in the open list
    Color listColor = Color::white();
    Color itemColor{0.96f, 0.97f, 0.99f, 1};
    Color selectedItemColor{0.80f, 0.87f, 0.98f, 1};
    int value() const { return value_; }
    void setValue(int v);                 // calls onValueChanged when it changes
    void setValueWithoutNotify(int v);
    void clearOptions();
    void addOptions(const std::vector<std::string>& more);
    void refreshShownValue();             // the caption shows options[value], or nothing
    bool isOpen() const;
    Object* openList() const;             // the overlay's root while open, else nullptr
    void show();                          // opens the list as an overlay
    void hide();
    void onTap(Vec2 p) override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;
    void remap(const CloneMap& map) override;
    std::unique_ptr<Component> clone() const override;
    const char* typeName() const override { return "Dropdown"; }
    void describe(Description& d) const override;

private:
    void select(int index);
    int value_ = 0;
    Object* open_ = nullptr;
    Handle<Object> openHandle_;
};

// A one-line text field. Typed text from engine::input goes to the focused field; a
// backspace deletes one UTF-8 character; Enter ends the editing. A tap focuses the field,
// a tap elsewhere unfocuses it. While focused, textComponent shows a blinking caret.
class InputField : public Selectable {
public:
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;          // shown while the text is empty
    Color focusedColor{0.90f, 0.94f, 1.0f, 1};  // the target graphic's tint while focused
    Event<const std::string&> onValueChanged;
    const std::string& text() const { return text_; }
    void setText(const std::string& t);   // calls onValueChanged when it changes
    bool isFocused() const;
    void activateInputField();            // takes the focus (the keyboard opens)
    void deactivateInputField();
    void onTap(Vec2 p) override;
    void start() override;
    void update() override;
    void onDisable() override;
    // Applies this frame's typed text and backspaces (the event system calls it for the
    // focused field).
    void takeTypedInput(const std::string& typed, int backspaces);
    void remap(const CloneMap& map) override;
    std::unique_ptr<Component> clone() const override;
    const char* typeName() const override { return "InputField"; }
    void describe(Description& d) const override;

private:
    void refresh();
    void showCaret(bool on);
    std::string text_;
    double caretFrom_ = 0;  // when the caret last came on solid (focus, typing)
};

// Lays out its active children top to bottom. It takes over their anchors (top-left of
// the group) and positions. Laid out when something it depends on has changed (late in
// the frame) and by forceLayout(); switched off (setEnabled(false)) it leaves them alone.
class VerticalLayoutGroup : public ComponentOf<VerticalLayoutGroup> {
public:
    float spacing = 0;
    float paddingTop = 0, paddingBottom = 0, paddingLeft = 0, paddingRight = 0;
    bool childControlWidth = false;   // stretch children to the group's width
    bool childAlignCenter = true;
    ~VerticalLayoutGroup() override;
    void awake() override;
    void onDestroy() override;
    void onEnable() override { dirty_ = true; }
    void setDirty() { dirty_ = true; }
    void layoutNow();                 // lays out children, then fits the height when asked
    float preferredHeight() const;
    const char* typeName() const override { return "VerticalLayoutGroup"; }
    void describe(Description& d) const override;

private:
    friend void layoutPass(bool force);
    unsigned long long signature() const;
    unsigned long long lastSignature_ = 0;
    bool dirty_ = true;
};

// Sets the object's height to what its layout group needs.
class ContentSizeFitter : public ComponentOf<ContentSizeFitter> {
public:
    bool fitVertical = true;
    const char* typeName() const override { return "ContentSizeFitter"; }
};

// A scroll view: drags, the wheel and inertia move content vertically inside viewport,
// held within the content's bounds. Scroll input dy > 0 moves the content up, bringing
// later content into view (a wheel turned toward the user, a finger dragging upwards).
// Scrolls arriving on consecutive frames are a drag (a finger held still sends scrolls of
// 0): when they stop, inertia carries the content on at the drag's smoothed velocity. onValueChanged fires after every move, also when someone else moved the
// content (noticed in update).
class ScrollRect : public Component {
public:
    Object* content = nullptr;
    Object* viewport = nullptr;     // the clipping area (the object itself when none)
    bool vertical = true;
    bool horizontal = false;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float stepSize = 150;            // what an arrow key moves; a page key moves a view less one step
    bool topWhenShown = false;       // back at the top each time it is shown
    Event<Vec2> onValueChanged;      // the normalised position after a move (y: 1 top, 0 bottom)
    float velocity = 0;              // canvas units per second, positive downwards through the content
    void scrollBy(float dy);         // moves content, clamps, fires onValueChanged
    void scrollToTop();
    void scrollToBottom();
    void onScrollInput(float dy);    // the event system's delivery of wheel and drag
    // The event system's delivery of the arrow, page and Home/End keys.
    void onScrollKey(input::Key key);
    float scrollOffset() const;      // how far the content's top is above the viewport's top
    float maxScrollOffset() const;
    Vec2 normalizedPosition() const;
    Object& viewportObject() const { return viewport ? *viewport : object(); }
    void onEnable() override;
    void update() override;
    void remap(const CloneMap& map) override;
    std::unique_ptr<Component> clone() const override;
    const char* typeName() const override { return "ScrollRect"; }
    void describe(Description& d) const override;

private:
    void moveContent(float delta);
    float lastOffset_ = 0;
    bool tracking_ = false;
    long long inputFrame_ = -2;
    long long lastInputFrame_ = -2;
    float inputThisFrame_ = 0;
};

// A scroll view's position as a thumb on a track: the object is the track, thumb its child.
// Both hide while the content fits the view.
class Scrollbar : public Component {
public:
    ScrollRect* scrollRect = nullptr;
    Object* thumb = nullptr;
    float minThumb = 40;             // canvas units
    void update() override;
    void remap(const CloneMap& map) override;
    std::unique_ptr<Component> clone() const override { return std::make_unique<Scrollbar>(*this); }
    const char* typeName() const override { return "Scrollbar"; }
};

// A horizontally snapping carousel: its items are the active children of content, one page each,
// a page as wide as the carousel's own rectangle. Scroll input drags it (dy > 0 toward
// the next page); when the drag stops it snaps to the nearest page.
class HorizontalScrollSnap : public Component {
public:
    Object* content = nullptr;
    float snapSpeed = 12;            // the share of the way to the page covered per second
    int currentPage() const { return page_; }
    int pageCount() const;
    void goToPage(int page);
    void nextPage();
    void previousPage();
    void onScrollInput(float dy);
    Event<int> onPageChanged;
    void update() override;
    void onEnable() override { laidOutCount_ = -1; }
    void remap(const CloneMap& map) override;
    std::unique_ptr<Component> clone() const override;
    const char* typeName() const override { return "HorizontalScrollSnap"; }
    void describe(Description& d) const override;

private:
    void layoutPages();
    void setPage(int page);
    int page_ = 0;
    float offset_ = 0;
    unsigned long long pagesSignature() const;
    int laidOutCount_ = -1;
    unsigned long long laidOutSignature_ = 0;
    Vec2 laidOutSize_{};
    long long dragFrame_ = -2;
};

// The occlusion helper for long scroll lists, on the scroll view's object. Initialise takes
// the children of the scroll content that are shown at that moment as its items. On the
// first scroll after that it switches the content's layout group and size fitter off, so
// the items keep their places; on every scroll it shows the items within the visible area
// plus a margin and hides the rest. Removing it leaves items and layout as they are.
// It does nothing per frame: it works on the scroll view's onValueChanged.
class ScrollOcclusion : public Component {
public:
    ScrollOcclusion() = default;
    explicit ScrollOcclusion(bool initAtAwake) : initOnAwake(initAtAwake) {}
    bool initOnAwake = true;   // false: waits for an explicit init()
    float margin = 200;        // canvas units above and below the view
    ScrollRect* scrollRect = nullptr;  // found on the object (or above or below it) when empty
    // Called with an item's index before the helper shows it, and at a placed init for every
    // item in view: a caller that places its items when they come into view places it then.
    std::function<void(std::size_t)> beforeShown;
    void init();
    // Takes `items` as its items, placed by the caller: `tops` and `bottoms` are their edges
    // in content units from the content's top. Nothing is measured and the layout is left as
    // it is. The view applies at once: the items in it are shown, the others hidden. Handed
    // items again, it hides only those it showed that are out of view now or no longer
    // items, so a caller keeps its other items hidden and a long list costs nothing per item.
    void init(std::span<const Handle<Object>> items, std::span<const float> tops, std::span<const float> bottoms);
    // The same for `count` items that itemAt(i) finds (nullptr for one that is gone) whenever
    // the helper shows or hides one: a long list is taken without a look at each item. The
    // caller keeps itemAt valid until the next init or dropItems().
    void init(std::size_t count, std::span<const float> tops, std::span<const float> bottoms,
              std::function<Object*(std::size_t)> itemAt);
    // Lets go of the items, leaving them as they are.
    void dropItems();
    bool initialized() const { return initialized_; }
    bool layoutSwitchedOff() const { return layoutOff_; }
    const std::vector<Object*>& items() const;
    // The items [first, second) are the ones shown (all of them before the first scroll).
    std::pair<int, int> shownRun() const { return {first_, last_}; }
    int shownCount() const { return shown_; }
    void awake() override;
    void onDestroy() override;
    void remap(const CloneMap& map) override { map.remap(scrollRect); }
    std::unique_ptr<Component> clone() const override;
    const char* typeName() const override { return "ScrollOcclusion"; }
    void describe(Description& d) const override;

private:
    void onScroll();
    void onScrollPass(bool everyItem);
    Object* itemAt(int i) const;
    int count() const;
    bool takePlaced(std::size_t n, std::span<const float> tops, std::span<const float> bottoms);
    void applyPlaced();
    void detach();
    void switchLayoutOff();
    void visibleRange(int& first, int& last) const;
    void attach(ScrollRect* sr);
    bool initialized_ = false;
    bool layoutOff_ = false;
    bool placed_ = false;  // the caller placed the items and gave their edges
    mutable std::vector<Object*> items_;  // itemHandles_' targets, made when asked for
    mutable bool itemsKnown_ = false;
    std::vector<Handle<Object>> itemHandles_;
    std::vector<Handle<Object>> shownBefore_;
    std::vector<Handle<Object>> shownRun_;  // the items of a placed run that it shows
    void rememberShown();
    std::function<Object*(std::size_t)> itemAt_;  // when set, the items are found through it
    std::size_t itemCount_ = 0;
    bool wasPlacing_ = false;
    std::vector<float> tops_, bottoms_;  // item edges relative to the content's top
    bool sorted_ = true;
    int first_ = 0, last_ = 0;          // items [first_, last_) are the shown ones
    int shown_ = 0;
    int listener_ = -1;
    Handle<Component> listenedTo_;
};

// Noise-threshold dissolve on an image: while on, the picture dissolves over `duration`.
// The renderer cuts away the pixels whose perlinNoise(u * 8, v * 8) < progress and draws
// edgeColor along the cut.
class Dissolve : public ComponentOf<Dissolve> {
public:
    bool on = false;
    float duration = 1.5f;
    float progress = 0;      // 0 whole, 1 gone
    Color edgeColor{1.0f, 0.8f, 0.3f, 1};
    void update() override;
    const char* typeName() const override { return "Dissolve"; }
    void describe(Description& d) const override;
    void addDrawParts(DrawParts& parts) const override;
};

// The event system: taps reach the topmost interactable control under the finger (an
// open drop-down list first); a non-interactable or blocking group on the way stops
// them. The control tapped last is the currently selected object.
namespace events {
Object* currentSelected();
void setSelected(Object* object);
void deliverFrameInput();   // the core input hook; installed by ui::install()
Object* hitTest(Vec2 canvasPosition);  // the object a tap there would reach, or nullptr
// The topmost object under the point that catches taps (a raycast-target graphic or a
// control), whether or not a control takes them; nullptr when none.
Object* raycast(Vec2 canvasPosition);
void deliverTap(Vec2 canvasPosition);            // what a tap there does, now
void deliverScroll(Vec2 canvasPosition, float dy);
// Scrolls the scroll view or carousel on target, above it or (failing those) below it;
// false when there is none. For scripts that name the view rather than a point.
bool deliverScrollTo(Object* target, float dy);
// A sideways drag (dx > 0: the finger moved left, toward later pages) reaches the carousel
// under the point and no vertical scroll view. A window's drags are queued with addSideways
// and delivered with the frame's other input.
void deliverSidewaysScroll(Vec2 canvasPosition, float dx);
// An arrow, page or Home/End key scrolls the vertical scroll view under the point (the
// middle of the screen for the keyboard), as a desktop user expects; false when none.
bool deliverScrollKey(input::Key key, Vec2 canvasPosition);
void addSidewaysScroll(Vec2 canvasPosition, float dx);
InputField* focusedField();
Dropdown* openDropdown();
// Something that covers the app (an advertisement) takes the back key before it: after an
// open drop-down list and the keyboard, each handler in the order added is asked; the first
// that answers true has used the key up. ui::install() starts with none.
void addBackKeyHandler(std::function<bool()> handler);
}  // namespace events

// Canvases (objects carrying a Canvas, not under another one) of every loaded scene in
// drawing order: by sortOrder, then scene order. Taps are tested in the reverse order.
std::vector<Object*> canvasesInDrawOrder();
void canvasesInDrawOrder(std::vector<Object*>& out);
// The product of the alphas of the enabled groups on the object and above it.
float groupAlpha(const Object& object);

// Drawing. Each frame the active objects under the canvases, in drawing order, become one
// flat list: their rectangles, rounded panels, pictures, texts and clips, with groups'
// alpha and turns applied and what lies outside the canvas or its clip left out. Text is
// laid out at pixelsPerUnit output pixels per canvas unit. out keeps its storage.
void buildDrawList(render::DrawList& out, float pixelsPerUnit = 1);
// Builds the frame's list (in storage kept for it) and draws it.
void drawFrame(render::Renderer& renderer);
// The frame as PNG: headless the one drawn last, in a window the current one drawn again.
bool saveScreenshot(render::Renderer& renderer, const std::string& path);

// Recomputes every layout group and size fitter at once (an immediate layout pass).
void forceLayout();
// Lays out the groups whose children, sizes or settings changed (the late frame hook).
void layoutPass(bool force = false);

// Installs the event system and the layout pass into the frame loop.
void install();
// Empties the layout pass's lists of groups and fitting texts (the engine's shut-down,
// once the world is gone).
void resetLayout();

// A root object with a Canvas covering the whole 720 x 1280 canvas.
Object* createCanvas(Scene& scene, const std::string& name, int sortOrder = 0);

}  // namespace engine::ui

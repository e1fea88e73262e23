/*
 * Finds what lies under a point and brings taps, scrolls, keys and typing to it. visit is the
 * core: it searches one subtree in reverse drawing order, and raycastAll runs it over the canvases
 * from the top one down. From the object hit, the deliver functions climb the parents to the
 * nearest control or scroll view. For taps and scrolls an open drop-down list is searched alone.
 * The selection, focus and open list are handles at file level. install hooks deliverFrameInput
 * into the frame loop, where the back key comes first and typing last.
 */
#include <algorithm>

#include "engine/core/guarded.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_internal.h"

namespace engine::ui {

namespace {

// Handles, not pointers: once the object is destroyed they read as null, so nobody has to clear
// them.
Handle<Object> gSelected;
Handle<Component> gFocused;
Handle<Component> gOpenDropdown;
std::vector<input::Scroll> gSideways;  // queued for the next delivery of the frame's input
std::vector<std::pair<int, std::function<bool()>>> gBackKeyHandlers;  // by id, in the order added
// install() empties the handlers but lets this run on, so an old id can't remove a new handler.
int gNextBackKeyHandler = 1;

// For Scroll, an enabled scroll view or carousel is a target itself, even with no graphic on it.
enum class RayKind { Tap, Scroll };

// The topmost object of o's subtree (o included) under p that catches rays, in drawing
// order: children over their parent, later siblings over earlier ones.
Object* visit(Object* o, Vec2 p, bool blocks, const Rect* clip, RayKind kind) {
    if (!o->activeSelf()) return nullptr;
    bool target = false;
    bool masks = false;
    for (const auto& c : o->components()) {
        if (c->destroyed() || !c->enabled()) continue;
        Component* comp = c.get();
        if (auto* g = dynamic_cast<CanvasGroup*>(comp)) {
            // blocks is passed by value: it goes off for this object and all below it, no
            // descendant can switch it back on, and siblings keep theirs.
            if (!g->blocksRaycasts) blocks = false;
        } else if (auto* gr = dynamic_cast<Graphic*>(comp)) {
            target = target || gr->raycastTarget;
        } else if (dynamic_cast<Selectable*>(comp)) {
            target = true;
        } else if (dynamic_cast<Mask*>(comp)) {
            masks = true;
        } else if (kind == RayKind::Scroll &&
                   (dynamic_cast<ScrollRect*>(comp) || dynamic_cast<HorizontalScrollSnap*>(comp))) {
            target = true;
        }
    }
    Rect rect{};
    const bool needRect = target || masks;
    if (needRect) rect = o->worldRect();

    bool childrenReachable = true;
    Rect childClip{};
    const Rect* childClipPtr = clip;
    if (masks) {
        // Nested masks narrow the clip step by step, as in the draw pass. A list row scrolled out
        // of its view can't be hit though its rectangle lies under p.
        childClip = clip ? detail::intersect(*clip, rect) : rect;
        childClipPtr = &childClip;
        childrenReachable = childClip.contains(p);
    }
    if (childrenReachable) {
        const auto& children = o->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (Object* hit = visit(*it, p, blocks, childClipPtr, kind)) return hit;
    }
    // The object itself comes last, since its children are drawn over it. A child may be hit
    // outside its parent's rectangle, which only a mask limits.
    if (blocks && target && rect.contains(p) && (!clip || clip->contains(p))) return o;
    return nullptr;
}

void collectCanvases(Object* o, std::vector<Object*>& out) {
    if (!o->activeSelf()) return;
    // The search stops at the outermost canvas. One nested inside is drawn and hit as an ordinary
    // child, and its sortOrder plays no part in the sorting.
    if (auto* c = o->getComponent<Canvas>(); c && c->enabled()) {
        out.push_back(o);
        return;
    }
    for (Object* child : o->children()) collectCanvases(child, out);
}

int sortOrderOf(const Object* o) {
    auto* c = o->getComponent<Canvas>();
    return c ? c->sortOrder : 0;
}

Object* raycastAll(Vec2 p, RayKind kind) {
    thread_local std::vector<Object*> canvases;
    canvasesInDrawOrder(canvases);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (Object* hit = visit(*it, p, true, nullptr, kind)) return hit;
    return nullptr;
}

// Climbs to the nearest enabled control, so a tap on a button's label reaches the button. A
// disabled one is passed over; an enabled one that isn't interactable ends the climb, and the
// caller then rejects it.
Selectable* controlFor(Object* hit) {
    Selectable* found = nullptr;
    for (Object* o = hit; o && !found; o = o->parent())
        detail::forEach<Selectable>(*o, [&](Selectable& s) {
            if (s.enabled()) found = &s;
            return found != nullptr;
        });
    return found;
}

// The open drop-down list takes rays first; nullptr when none is open.
Object* openListRoot() {
    Dropdown* d = events::openDropdown();
    if (!d) return nullptr;
    // A list that was destroyed, or whose dropdown went inactive, must not go on taking the rays,
    // so it is closed here.
    if (!d->object().activeInHierarchy() || !d->openList()) {
        d->hide();
        return nullptr;
    }
    return d->openList();
}

// One delivery of input; a listener that throws ends that delivery only.
template <class F>
void guarded(const char* what, F&& f) {
    engine::guarded(f, [what](const char* failure) { log::error(std::string(what) + ": " + failure); });
}

// The nearest enabled scroll component takes the input, even if it can't move any further; the
// outer ones aren't asked.
bool scrollHandlerAt(Object* from, float dy) {
    for (Object* o = from; o; o = o->parent()) {
        if (auto* s = o->getComponent<ScrollRect>(); s && s->enabled()) {
            s->onScrollInput(dy);
            return true;
        }
        if (auto* s = o->getComponent<HorizontalScrollSnap>(); s && s->enabled()) {
            s->onScrollInput(dy);
            return true;
        }
    }
    return false;
}

}  // namespace

namespace detail {
// These two setters fix the type behind each handle through their parameter; the static_casts in
// focusedField and openDropdown rest on that.
void setOpenDropdown(Dropdown* d) { gOpenDropdown = d ? Handle<Component>(d) : Handle<Component>(); }
void setFocusedField(InputField* f) { gFocused = f ? Handle<Component>(f) : Handle<Component>(); }
}  // namespace detail

void canvasesInDrawOrder(std::vector<Object*>& out) {
    out.clear();
    thread_local std::vector<Object*> roots;
    engine::detail::allRootsInOrder(roots);
    for (Object* root : roots) collectCanvases(root, out);
    // Stable, in place: a frame sorts its few canvases without a scratch buffer.
    for (std::size_t i = 1; i < out.size(); ++i) {
        // Insertion sort by sortOrder. The strict > leaves equal ones in tree order: A1 B0 C1 D0
        // becomes B0 D0 A1 C1.
        Object* o = out[i];
        const int order = sortOrderOf(o);
        std::size_t j = i;
        for (; j > 0 && sortOrderOf(out[j - 1]) > order; --j) out[j] = out[j - 1];
        out[j] = o;
    }
}

std::vector<Object*> canvasesInDrawOrder() {
    std::vector<Object*> out;
    canvasesInDrawOrder(out);
    return out;
}

// Multiplies the enabled groups on the object and its ancestors: 0.5 inside 0.8 gives 0.4.
float groupAlpha(const Object& object) {
    float a = 1;
    for (const Object* o = &object; o; o = o->parent())
        detail::forEach<CanvasGroup>(*o, [&](CanvasGroup& g) {
            if (g.enabled()) a *= g.alpha;
            return false;
        });
    return a;
}

namespace events {

Object* currentSelected() { return gSelected.get(); }

void setSelected(Object* object) { gSelected = object ? object->handle() : Handle<Object>(); }

InputField* focusedField() { return static_cast<InputField*>(gFocused.get()); }

Dropdown* openDropdown() { return static_cast<Dropdown*>(gOpenDropdown.get()); }

Object* raycast(Vec2 p) {
    if (Object* list = openListRoot()) return visit(list, p, true, nullptr, RayKind::Tap);
    return raycastAll(p, RayKind::Tap);
}

// Makes the same choice as deliverTap without acting on it. A control that isn't interactable
// gives nullptr; what lies behind it isn't tried.
Object* hitTest(Vec2 p) {
    Object* hit = raycast(p);
    Selectable* control = hit ? controlFor(hit) : nullptr;
    return control && control->isInteractable() ? &control->object() : nullptr;
}

void deliverTap(Vec2 p) {
    Object* hit = raycast(p);
    Selectable* control = hit ? controlFor(hit) : nullptr;
    const bool takes = control && control->isInteractable();
    // The focused field gives up the focus before the tapped control acts, unless the tap is on
    // that field itself.
    if (InputField* field = focusedField(); field && (!takes || control != field)) field->deactivateInputField();
    // Selected before the control acts, so its listeners see the tapped control.
    setSelected(takes ? &control->object() : nullptr);
    if (takes) control->onTap(p);
}

void deliverScroll(Vec2 p, float dy) {
    Object* hit = nullptr;
    if (Object* list = openListRoot())
        hit = visit(list, p, true, nullptr, RayKind::Scroll);
    else
        hit = raycastAll(p, RayKind::Scroll);
    if (hit) scrollHandlerAt(hit, dy);
}

bool deliverScrollTo(Object* target, float dy) {
    if (!target) return false;
    if (scrollHandlerAt(target, dy)) return true;
    if (auto* s = target->getComponentInChildren<ScrollRect>(); s && s->enabled()) {
        s->onScrollInput(dy);
        return true;
    }
    if (auto* s = target->getComponentInChildren<HorizontalScrollSnap>(); s && s->enabled()) {
        s->onScrollInput(dy);
        return true;
    }
    return false;
}

void deliverSidewaysScroll(Vec2 p, float dx) {
    Object* list = openListRoot();
    Object* hit = list ? visit(list, p, true, nullptr, RayKind::Scroll) : raycastAll(p, RayKind::Scroll);
    // Climbs past vertical scroll views, so a drag that starts in a list on a carousel page still
    // reaches the carousel.
    for (Object* o = hit; o; o = o->parent())
        if (auto* s = o->getComponent<HorizontalScrollSnap>(); s && s->enabled()) {
            s->onScrollInput(dx);
            return;
        }
}

bool deliverScrollKey(input::Key key, Vec2 p) {
    for (Object* o = raycastAll(p, RayKind::Scroll); o; o = o->parent())
        if (auto* s = o->getComponent<ScrollRect>(); s && s->enabled() && s->vertical) {
            s->onScrollKey(key);
            return true;
        }
    return false;
}

// dx travels in the slot that deliverFrameInput reads back as s.dy.
void addSidewaysScroll(Vec2 p, float dx) { gSideways.push_back({p, dx}); }

int addBackKeyHandler(std::function<bool()> handler) {
    gBackKeyHandlers.emplace_back(gNextBackKeyHandler, std::move(handler));
    return gNextBackKeyHandler++;
}

void removeBackKeyHandler(int id) {
    std::erase_if(gBackKeyHandlers, [id](const auto& h) { return h.first == id; });
}

void deliverFrameInput() {
    // As on a phone, the back key first closes an open list or the keyboard, then what
    // covers the app (an advertisement); only a back key that finds none reaches the app.
    if (input::keyDown(input::Key::Escape)) {
        if (Dropdown* open = openDropdown()) {
            open->hide();
            input::consumeKeyDown(input::Key::Escape);
        } else if (InputField* field = focusedField()) {
            field->deactivateInputField();
            input::consumeKeyDown(input::Key::Escape);
        } else {
            for (std::size_t i = 0; i < gBackKeyHandlers.size(); ++i) {
                bool used = false;
                // A handler that throws leaves used false, so the next one is asked.
                guarded("back key", [&] { used = gBackKeyHandlers[i].second(); });
                if (!used) continue;
                input::consumeKeyDown(input::Key::Escape);
                break;
            }
        }
    }
    // Each tap is guarded alone, so one failing listener doesn't cost the frame its other input.
    for (const input::Tap& tap : input::tapsThisFrame()) guarded("tap", [&] { deliverTap(tap.position); });
    for (const input::Scroll& s : input::scrollsThisFrame()) guarded("scroll", [&] { deliverScroll(s.position, s.dy); });
    for (const input::Scroll& s : gSideways) guarded("scroll", [&] { deliverSidewaysScroll(s.position, s.dy); });
    gSideways.clear();
    // Scroll keys are the keyboard's, not a text field's or an open list's.
    if (!focusedField() && !openDropdown())
        for (input::Key k : {input::Key::Up, input::Key::Down, input::Key::PageUp, input::Key::PageDown,
                             input::Key::Home, input::Key::End})
            if (input::keyDownOrRepeat(k))
                guarded("key", [&] { deliverScrollKey(k, {kCanvasWidth / 2, kCanvasHeight / 2}); });
    // Asked again here, after the taps: a tap in this frame may have moved the focus, and the
    // typing belongs to the new field.
    if (InputField* field = focusedField()) {
        // A field that stopped being interactable loses the focus, and the text typed in this
        // frame doesn't reach it.
        if (!field->isInteractable()) {
            field->deactivateInputField();
        } else {
            const std::string& typed = input::typedText();
            const int backspaces = input::backspacesThisFrame();
            if (!typed.empty() || backspaces > 0) guarded("typing", [&] { field->takeTypedInput(typed, backspaces); });
        }
    }
}

}  // namespace events

void install() {
    gBackKeyHandlers.clear();
    World::setInputHook(&events::deliverFrameInput);
    World::addLateHook([] { layoutPass(false); });
}

Object* createCanvas(Scene& scene, const std::string& name, int sortOrder) {
    Object* o = scene.createObject(name);
    o->addComponent<Canvas>()->sortOrder = sortOrder;
    Transform& t = o->transform();
    // Anchors and pivot at 0, 0 make the canvas run from the origin to its full size, the same
    // rectangle buildDrawList clips to.
    t.anchorMin = t.anchorMax = {0, 0};
    t.pivot = {0, 0};
    t.localPosition = {0, 0, 0};
    t.sizeDelta = {kCanvasWidth, kCanvasHeight};
    return o;
}

}  // namespace engine::ui

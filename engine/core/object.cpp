/*
 * Carries the object tree: where objects lie, the order of siblings, when components get their
 * calls, and how trees are destroyed and copied. Placement is worked out from the parent chain on
 * each request. Changes of activity go through Access::sync, which compares what a component
 * should be with its flags and makes the calls that are due. Those calls may change the tree, so
 * flags are set before them and state is read again after them. Destroying marks objects and
 * components dead but leaves them in their owners' lists.
 */
#include "engine/core/object.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world_state.h"

namespace engine {

namespace {

// An object's placement as a mapping from its own unscaled units (origin at its pivot)
// to canvas units, plus its own rectangle in those units.
struct Placement {
    // A point v in the object's own units lies at o + s * v on each axis. Rotation has no part in
    // this.
    float ox = 0, oy = 0, oz = 0;
    float sx = 1, sy = 1, sz = 1;
    Rect local = kRootRect;
};

// The reference point that localPosition is measured from, in the parent's units, and the object's
// own size.
struct AnchorFrame {
    float refX, refY, w, h;
};

// The pivot picks the reference point between the anchors, and sizeDelta is added to their
// distance. With a parent from -50 to 50, anchors 0 and 1, pivot 0.5 and sizeDelta -20, the
// reference is 0 and the width 80.
AnchorFrame anchorFrame(const Rect& parentLocal, const Transform& t) {
    const float minX = parentLocal.x + t.anchorMin.x * parentLocal.w;
    const float maxX = parentLocal.x + t.anchorMax.x * parentLocal.w;
    const float minY = parentLocal.y + t.anchorMin.y * parentLocal.h;
    const float maxY = parentLocal.y + t.anchorMax.y * parentLocal.h;
    return {minX + (maxX - minX) * t.pivot.x, minY + (maxY - minY) * t.pivot.y,
            (maxX - minX) + t.sizeDelta.x, (maxY - minY) + t.sizeDelta.y};
}

Placement placeIn(const Placement& p, const Transform& t) {
    const AnchorFrame a = anchorFrame(p.local, t);
    Placement out;
    out.ox = p.ox + p.sx * (a.refX + t.localPosition.x);
    out.oy = p.oy + p.sy * (a.refY + t.localPosition.y);
    out.oz = p.oz + p.sz * t.localPosition.z;
    out.sx = p.sx * t.localScale.x;
    out.sy = p.sy * t.localScale.y;
    out.sz = p.sz * t.localScale.z;
    // Placed so that the pivot falls on the origin: a width of 80 with pivot 0.25 runs from -20 to
    // 60.
    out.local = {-t.pivot.x * a.w, -t.pivot.y * a.h, a.w, a.h};
    return out;
}

// Walks the parent chain without allocating: up to 64 levels on the stack, deeper
// chains continue from the 64th ancestor recursively.
Placement placementOf(const Object* o) {
    constexpr int kMax = 64;
    const Object* chain[kMax];
    int n = 0;
    const Object* q = o;
    while (q && n < kMax) {
        chain[n++] = q;
        q = q->parent();
    }
    Placement p = q ? placementOf(q) : Placement{};
    // From the outermost ancestor down to o itself, because the anchors of each level need the
    // rectangle of the level above.
    for (int i = n - 1; i >= 0; --i) p = placeIn(p, chain[i]->transform());
    return p;
}

// An object without a parent is laid out in kRootRect at scale 1.
Placement parentPlacement(const Object* o) { return o->parent() ? placementOf(o->parent()) : Placement{}; }

Vec3 rotateEuler(Vec3 v, Vec3 degrees) {
    constexpr float kRad = 3.14159265358979f / 180.0f;
    // z first, then x, then y, as game engines apply Euler angles.
    const float cz = std::cos(degrees.z * kRad), sz = std::sin(degrees.z * kRad);
    v = {v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
    const float cx = std::cos(degrees.x * kRad), sx = std::sin(degrees.x * kRad);
    v = {v.x, v.y * cx - v.z * sx, v.y * sx + v.z * cx};
    const float cy = std::cos(degrees.y * kRad), sy = std::sin(degrees.y * kRad);
    v = {v.x * cy + v.z * sy, v.y, -v.x * sy + v.z * cy};
    return v;
}

// The list that holds o: its parent's children, else its scene's roots, else none. It depends on
// parent and scene, so it must be asked for before either changes.
ChildList* siblingsOf(Object* o) {
    if (o->parent()) return const_cast<ChildList*>(&o->parent()->children());
    if (o->scene()) return &detail::Access::roots(o->scene());
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ChildList

void ChildList::push_back(Object* o) {
    // The free room at the front is given back when it is at least as large as the list
    // and the storage is full: each child taken from the front pays for its share once.
    if (head_ > 0 && items_.size() == items_.capacity() && head_ >= size()) {
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    items_.push_back(o);
}

// The children start at items_[head_]; the slots before it are free. index counts from the first
// child, and one past the end appends.
void ChildList::insert(std::size_t index, Object* o) {
    index = std::min(index, size());
    if (head_ > 0 && index < size() / 2) {
        // Into the free room: the children before it move one place to the front.
        --head_;
        std::move(items_.begin() + static_cast<std::ptrdiff_t>(head_ + 1),
                  items_.begin() + static_cast<std::ptrdiff_t>(head_ + 1 + index),
                  items_.begin() + static_cast<std::ptrdiff_t>(head_));
        // With head_ 2 and index 1, head_ becomes 1, the child in slot 2 moves to slot 1, and o
        // takes slot 2.
        items_[head_ + index] = o;
        return;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(head_ + index), o);
}

bool ChildList::erase(Object* o) {
    // Searched from both ends at once: the first and the last child are found at once.
    std::size_t at = items_.size();
    // Each turn tests one child from the front and one from the back, and the search ends when the
    // two meet.
    for (std::size_t lo = head_, hi = items_.size(); lo < hi; ++lo) {
        if (items_[lo] == o) {
            at = lo;
            break;
        }
        if (items_[--hi] == o) {
            at = hi;
            break;
        }
    }
    if (at == items_.size()) return false;
    // The shorter side is moved. Erasing the second of five children shifts only the first, one
    // place back, and its old slot joins the free room.
    if (at - head_ < size() / 2) {
        std::move_backward(items_.begin() + static_cast<std::ptrdiff_t>(head_),
                           items_.begin() + static_cast<std::ptrdiff_t>(at),
                           items_.begin() + static_cast<std::ptrdiff_t>(at + 1));
        items_[head_++] = nullptr;
    } else {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // An empty list starts again at the front of its storage, so the free room does not pile up.
    if (head_ == items_.size()) {
        items_.clear();
        head_ = 0;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Component

Component::~Component() { detail::stopTasksOf(this); }

Transform& Component::transform() const { return object_->transform(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // onEnable or onDisable runs inside this call when the change takes effect; under an inactive
    // object only the flag changes.
    if (object_ && !destroyed()) detail::Access::sync(this);
}

Handle<Component> Component::handle() { return Handle<Component>(this); }

void Component::stopAllTasks() { detail::stopTasksOf(this); }

// ---------------------------------------------------------------------------------------
// Object

Object::Object(std::string name) : name_(std::move(name)) {}

Object::~Object() = default;

bool Object::activeInHierarchy() const {
    if (dead_) return false;
    for (const Object* q = this; q; q = q->parent_)
        if (!q->active_) return false;
    return true;
}

void Object::setActive(bool on) {
    if (active_ == on || destroyed()) return;
    const bool was = activeInHierarchy();
    active_ = on;
    // Under an inactive ancestor the result is the same before and after, so no component is
    // called; the flag counts once the ancestor is active.
    if (was != activeInHierarchy()) detail::Access::syncTree(this);
}

Handle<Object> Object::handle() { return Handle<Object>(this); }

Object* Object::child(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[index];
}

// Puts the object last among its new siblings, or among its scene's roots when parent is null. A
// destroyed object and an unchanged parent are passed over in silence; a parent that cannot be
// used is logged.
void Object::setParent(Object* parent, bool keepWorld) {
    if (destroyed() || destroying_) return;
    if (parent == parent_) return;
    if (parent) {
        if (parent->destroyed() || parent->destroying_) {
            log::warning("setParent: the new parent of \"" + name_ + "\" is destroyed");
            return;
        }
        // A cycle would make every walk up the parent chain endless.
        for (const Object* q = parent; q; q = q->parent_)
            if (q == this) {
                log::warning("setParent: \"" + name_ + "\" cannot go under its own child");
                return;
            }
    }
    // Both are read while the old chain still stands, since each depends on it. Only the position
    // is kept: size and scale follow the new parent.
    const Vec3 world = keepWorld ? position() : Vec3{};
    const bool wasActive = activeInHierarchy();
    // Must come before moveTree: for a root, the list to leave is found through scene_, which
    // moveTree changes.
    detail::Access::detach(this);
    Scene* target = parent ? parent->scene_ : scene_;
    if (target && target != scene_) detail::Access::moveTree(this, target);
    parent_ = parent;
    detail::touched();
    if (parent)
        parent->children_.push_back(this);
    else if (scene_)
        detail::Access::roots(scene_).push_back(this);
    // Needs parent_ to be the new one, as setPosition converts through the parent's placement.
    if (keepWorld) setPosition(world);
    // Last, when the links are complete, because the components called may read or change the
    // tree.
    if (wasActive != activeInHierarchy()) detail::Access::syncTree(this);
}

// 0 means the first place, but also an object that is in no list.
int Object::siblingIndex() const {
    auto* sib = siblingsOf(const_cast<Object*>(this));
    if (!sib) return 0;
    for (std::size_t i = 0; i < sib->size(); ++i)
        if ((*sib)[i] == this) return static_cast<int>(i);
    return 0;
}

void Object::setSiblingIndex(int index) {
    auto* sib = siblingsOf(this);
    if (!sib || sib->empty()) return;
    // Taken out first, so index counts in the list without it: moving A of A B C to 2 gives B C A.
    sib->erase(this);
    detail::touched();
    index = std::clamp(index, 0, static_cast<int>(sib->size()));
    sib->insert(static_cast<std::size_t>(index), this);
}

Rect Object::worldRect() const {
    const Placement p = placementOf(this);
    Rect r{p.ox + p.sx * p.local.x, p.oy + p.sy * p.local.y, p.sx * p.local.w, p.sy * p.local.h};
    // A negative scale mirrors the rectangle: x 5 with width -10 becomes x -5 with width 10.
    if (r.w < 0) { r.x += r.w; r.w = -r.w; }
    if (r.h < 0) { r.y += r.h; r.h = -r.h; }
    return r;
}

// The size in the object's own units, before any scale, its own included.
Vec2 Object::rectSize() const {
    const Placement p = placeIn(parentPlacement(this), transform_);
    return {p.local.w, p.local.h};
}

Vec3 Object::position() const {
    const Placement p = placementOf(this);
    return {p.ox, p.oy, p.oz};
}

// Solves placeIn for localPosition. With the parent at 100, its scale 2 and a reference of 10, a
// world x of 140 gives (140 - 100) / 2 - 10 = 10. On an axis where the parent's scale is 0 there
// is no answer, so the old value stays.
void Object::setPosition(Vec3 world) {
    const Placement p = parentPlacement(this);
    const AnchorFrame a = anchorFrame(p.local, transform_);
    if (p.sx != 0) transform_.localPosition.x = (world.x - p.ox) / p.sx - a.refX;
    if (p.sy != 0) transform_.localPosition.y = (world.y - p.oy) / p.sy - a.refY;
    if (p.sz != 0) transform_.localPosition.z = (world.z - p.oz) / p.sz;
}

// The product of the scales from this object up to its root, its own included; rotation is left
// out.
Vec3 Object::lossyScale() const {
    Vec3 s{1, 1, 1};
    for (const Object* q = this; q; q = q->parent_) {
        s.x *= q->transform_.localScale.x;
        s.y *= q->transform_.localScale.y;
        s.z *= q->transform_.localScale.z;
    }
    return s;
}

void Object::rotate(Vec3 degrees) { transform_.localEulerAngles = transform_.localEulerAngles + degrees; }

// Moves along the object's own turned axes by a distance in canvas units. Under a parent of scale
// 2, a delta of 10 adds 5 to localPosition; an axis whose scale is 0 is not divided.
void Object::translate(Vec3 delta) {
    Vec3 d = rotateEuler(delta, transform_.localEulerAngles);
    if (parent_) {
        const Vec3 s = parent_->lossyScale();
        if (s.x != 0) d.x /= s.x;
        if (s.y != 0) d.y /= s.y;
        if (s.z != 0) d.z /= s.z;
    }
    transform_.localPosition = transform_.localPosition + d;
}

void Object::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    // Last, since awake may run in here and needs the owner set and the component in the list.
    detail::Access::componentAttached(raw);
}

void Object::destroyComponent(Component* c) {
    if (!c || c->object_ != this || c->destroyed()) return;
    detail::Access::destroyComponent(c);
}

// ---------------------------------------------------------------------------------------
// Internals

namespace detail {

void logCallFailure(const Component* c, const char* call, const char* what) {
    std::string text = "Exception in ";
    text += c->typeName();
    text += '.';
    text += call;
    text += " on object \"";
    if (Object* o = Access::objectOf(c)) text += o->name();
    text += "\": ";
    text += what;
    log::error(text);
}

namespace {
#ifdef NDEBUG
// Whether copies are checked before checkCopies() says otherwise: off in builds with NDEBUG, on in
// the rest.
bool copiesChecked = false;
#else
bool copiesChecked = true;
#endif

// Names from the root down, joined by slashes, as "Menu/Panel/Button".
std::string pathOf(const Object* o) {
    std::string path;
    for (; o; o = o->parent()) path = path.empty() ? o->name() : o->name() + "/" + path;
    return path;
}
}  // namespace

bool checkingCopies() { return copiesChecked; }

// A field the list left out holds the same word in the copy as in the original; comparing
// both keeps bytes no constructor wrote (padding, the rest of a short string) from counting.
void checkCopy(const Component& copy, const void* bytes, const void* originalBytes, std::size_t size,
               const CloneMap& map) {
    const auto* start = static_cast<const unsigned char*>(bytes);
    const auto* originalStart = static_cast<const unsigned char*>(originalBytes);
    // Goes over every place where a pointer could be aligned. The words are copied out with memcpy
    // because the bytes need not hold a pointer.
    for (std::size_t at = 0; at + sizeof(void*) <= size; at += alignof(void*)) {
        const void* word = nullptr;
        const void* originalWord = nullptr;
        std::memcpy(&word, start + at, sizeof word);
        std::memcpy(&originalWord, originalStart + at, sizeof originalWord);
        if (!word || word != originalWord || !map.has(word)) continue;
        const std::string text =
            std::string("The copy of ") + copy.typeName() + " on object \"" + pathOf(Access::objectOf(&copy)) +
            "\" still points into the tree it was copied from (byte " + std::to_string(at) + " of " +
            std::to_string(size) +
            "): its list of fields leaves out a reference (f.ref) or a field a copy starts anew (f.fresh)";
        // Said in the log and again on stderr, since the log's own copy there can be switched off,
        // and then the program stops.
        log::error(text);
        std::fprintf(stderr, "%s\n", text.c_str());
        std::abort();
    }
}

void refuseCopy(const Component& original, const char* why) {
    std::string text = "Cannot copy ";
    text += original.typeName();
    text += " on object \"";
    text += pathOf(Access::objectOf(&original));
    text += "\": ";
    text += why;
    log::error(text);
}

void Access::sync(Component* c) {
    if (c->object_) sync(c, c->object_->activeInHierarchy());
}

// Makes the calls a component is due, given whether its object is active in the hierarchy. True
// means something was called, so the caller must ask again for the activity it holds. Nothing
// happens to a component without an object or to a destroyed one.
bool Access::sync(Component* c, bool active) {
    Object* o = c->object_;
    if (!o || c->destroyed()) return false;
    bool called = false;
    if (active && !c->awoken_) {
        if (state().setupDepth > 0) return false;  // the set-up's own pass awakes it
        // Set before the call, so that a sync started from inside awake does not awake it a second
        // time.
        c->awoken_ = true;
        guardedCall(c, "awake", [c] { c->awake(); });
        called = true;
        if (c->destroyed()) return true;
        active = o->activeInHierarchy();  // awake may have changed it
    }
    // An object being destroyed counts as inactive, so nothing is enabled while its tree is taken
    // down.
    const bool shouldLive = c->awoken_ && c->enabled_ && active && !o->destroying_;
    if (shouldLive && !c->live_) {
        // Also set before its call: if onEnable switches the component off, the nested sync finds
        // it live and calls onDisable.
        c->live_ = true;
        touched();
        if (!c->started_) state().unstarted = true;
        guardedCall(c, "onEnable", [c] { c->onEnable(); });
        called = true;
    } else if (!shouldLive && c->live_) {
        c->live_ = false;
        touched();
        guardedCall(c, "onDisable", [c] { c->onDisable(); });
        called = true;
    }
    return called;
}

void Access::syncTree(Object* root) { syncTree(root, root->activeInHierarchy()); }

bool Access::syncTree(Object* root, bool active) {
    // The tree's activity is handed down; a call of a component may change it, so it is
    // read again after one. Index loops: calls may add components or children while this runs.
    bool called = false;
    for (std::size_t i = 0; i < root->components_.size(); ++i) {
        if (sync(root->components_[i].get(), active)) {
            called = true;
            active = root->activeInHierarchy();
        }
        if (root->destroyed()) return true;
    }
    for (std::size_t i = 0; i < root->children_.size(); ++i) {
        Object* child = root->children_[i];
        // A child that is switched off itself is skipped with all below it, as a change further up
        // makes no difference there.
        if (child->active_ && syncTree(child, active && !child->dead_)) {
            called = true;
            active = root->activeInHierarchy();
        }
        if (root->destroyed()) return true;
    }
    return called;
}

void Access::componentAttached(Component* c) {
    if (state().setupDepth > 0) {
        // During a set-up the component only waits in this list, so awake does not run before the
        // rest is in place.
        state().pendingAwake.push_back(c);
        return;
    }
    sync(c);
}

namespace {
// Lists o and all below it, parents before children. Callers walk this copy, so calls that change
// child lists cannot disturb them.
void collectTree(Object* o, std::vector<Object*>& out) {
    out.push_back(o);
    for (Object* child : o->children()) collectTree(child, out);
}
}  // namespace

// Works in whole passes over the tree: mark, onDisable, onDestroy, unlink, mark dead. Every live
// component has thus been disabled before the first onDestroy runs.
void Access::destroyObject(Object* o) {
    if (!o || o->destroyed() || o->destroying_) return;
    touched();
    std::vector<Object*> tree;
    collectTree(o, tree);
    // Marked throughout before any call, so that destroying part of the tree again from a callback
    // returns at once and setParent refuses these objects.
    for (Object* q : tree) q->destroying_ = true;
    for (Object* q : tree)
        for (std::size_t i = 0; i < q->components_.size(); ++i) {
            Component* c = q->components_[i].get();
            if (c->live_) {
                c->live_ = false;
                guardedCall(c, "onDisable", [c] { c->onDisable(); });
            }
        }
    for (Object* q : tree)
        for (std::size_t i = 0; i < q->components_.size(); ++i) {
            Component* c = q->components_[i].get();
            // An earlier callback may have destroyed this component on its own, with its onDestroy
            // already run.
            if (c->destroyed()) continue;
            stopTasksOf(c);
            // A component that never awoke gets no onDestroy.
            if (c->awoken_) guardedCall(c, "onDestroy", [c] { c->onDestroy(); });
            stopTasksOf(c);  // onDestroy may have started one
        }
    // Only the top is unlinked; the objects below keep their links to one another.
    detach(o);
    for (Object* q : tree) {
        for (auto& c : q->components_) {
            // Waits until the last callback has returned, so none of them meets a half-dead tree.
            c->dead_ = true;
            c->life_.reset();
        }
        q->dead_ = true;
        q->life_.reset();
        if (q->scene_) q->scene_->deadObjects_ = true;
    }
}

void Access::destroyComponent(Component* c) {
    Object* o = c->object_;
    touched();
    if (c->live_) {
        c->live_ = false;
        guardedCall(c, "onDisable", [c] { c->onDisable(); });
    }
    // onDisable may have destroyed the component itself; the inner call has then done all that
    // follows.
    if (c->destroyed()) return;
    stopTasksOf(c);
    if (c->awoken_) guardedCall(c, "onDestroy", [c] { c->onDestroy(); });
    stopTasksOf(c);
    c->dead_ = true;
    c->life_.reset();
    // The object is queued once, however many of its components die. The component itself stays in
    // the object's list here.
    if (o && !o->hasDeadComponents_) {
        o->hasDeadComponents_ = true;
        state().objectsWithDeadComponents.push_back(o);
    }
}

// Appends o without looking at its former place, so it must not be in another list. scene_ is not
// set here.
void Access::link(Object* o, Object* parent, Scene* scene) {
    o->parent_ = parent;
    touched();
    if (parent)
        parent->children_.push_back(o);
    else if (scene)
        scene->rootOrder_.push_back(o);
}

void Access::detach(Object* o) {
    // Before parent_ is cleared, because siblingsOf finds the list through it.
    if (auto* sib = siblingsOf(o)) sib->erase(o);
    o->parent_ = nullptr;
    touched();
}

// Hands the ownership of a whole tree to another scene. `to` must differ from the present scene,
// as setParent ensures: the loop appends to one owned_ list while it walks the other.
void Access::moveTree(Object* root, Scene* to) {
    Scene* from = root->scene_;
    std::vector<Object*> tree;
    collectTree(root, tree);
    for (Object* q : tree) {
        // The mark lets one pass over the old scene's objects pick out the tree, with no search of
        // it for each object.
        q->moving_ = true;
        q->scene_ = to;
    }
    if (from) {
        auto& src = from->owned_;
        for (auto& p : src)
            if (p && p->moving_) to->owned_.push_back(std::move(p));
        // Moving left null pointers behind; they are closed up in one go, and the rest keep their
        // order.
        std::erase(src, nullptr);
    }
    for (Object* q : tree) q->moving_ = false;
}

}  // namespace detail

void checkCopies(bool on) { detail::copiesChecked = on; }

const Component* CloneMap::originalOf(const Component* copy) const {
    // copies_ is the map turned round and sorted by copy. It is built at the first question and
    // again when the number of entries has changed.
    if (copies_.size() != map_.size()) {
        copies_.clear();
        for (const Entry& e : map_) copies_.emplace_back(e.copy(), e.original);
        std::sort(copies_.begin(), copies_.end());
    }
    // A null second member sorts before any original, so this lands on the first pair with that
    // copy, if there is one.
    auto it = std::lower_bound(copies_.begin(), copies_.end(), std::pair<const void*, const void*>(copy, nullptr));
    if (it == copies_.end() || it->first != copy) return nullptr;
    return static_cast<const Component*>(it->second);
}

// Entries hold objects and components alike; e.object() decides which type the pointer is cast
// back to.
std::weak_ptr<LifeToken> CloneMap::lifeOf(const Entry& e) {
    if (e.object()) return static_cast<Object*>(e.copy())->lifeToken();
    return static_cast<Component*>(e.copy())->lifeToken();
}

namespace detail {

// Copies an object, its components and everything below it, leaving out what is destroyed, and
// enters each pair in map. No awake or onEnable is called here. The top copy comes back without a
// parent and in no list of roots, so the caller must link it.
Object* Access::cloneTree(const Object& original, CloneMap& map, Scene* scene) {
    auto copy = std::make_unique<Object>(original.name_);
    Object* raw = copy.get();
    raw->tag_ = original.tag_;
    raw->active_ = original.active_;
    raw->transform_ = original.transform_;
    raw->scene_ = scene;
    map.add(&original, raw);
    if (scene) scene->owned_.push_back(std::move(copy));
    else copy.release();  // cannot happen: instantiate always picks a scene
    raw->components_.reserve(original.components_.size());
    for (const auto& c : original.components_) {
        if (c->destroyed()) continue;
        std::unique_ptr<Component> cc;
        guardedCall(c.get(), "clone", [&] { cc = c->clone(); });
        // A clone that threw or gave nothing costs only that component; the rest of the tree is
        // still copied.
        if (!cc) continue;
        cc->object_ = raw;
        map.add(c.get(), cc.get());
        raw->components_.push_back(std::move(cc));
    }
    raw->children_.reserve(original.children_.size());
    for (const Object* child : original.children_) {
        if (child->destroyed()) continue;
        Object* cc = cloneTree(*child, map, scene);
        cc->parent_ = raw;
        raw->children_.push_back(cc);
    }
    return raw;
}

}  // namespace detail

}  // namespace engine

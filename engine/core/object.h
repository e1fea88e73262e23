#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/description.h"
#include "engine/core/math.h"

namespace engine {

class Object;
class Component;
class Scene;
class Task;
class Description;
namespace detail {
struct Access;
}
namespace ui {
struct DrawParts;
}

// Shared life token: reset when its owner is destroyed, so every handle sees it go.
struct LifeToken {};

// A non-owning reference that knows when its target has been destroyed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(T* target);  // defined below Object and Component
    T* get() const { return token_.expired() ? nullptr : target_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { token_.reset(); target_ = nullptr; }
    friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
    // Made for the same target's life, without looking at the target or its token.
    bool sameAs(const Handle& other) const {
        return target_ == other.target_ && !token_.owner_before(other.token_) && !other.token_.owner_before(token_);
    }

private:
    friend class CloneMap;
    std::weak_ptr<LifeToken> token_;
    T* target_ = nullptr;
};

// Maps the objects and components of a copied tree to their copies, so that references
// inside the tree point into the copy afterwards.
// A flat sorted table: copies are made in bulk (card templates), so no node allocations.
class CloneMap {
public:
    void add(const Object* original, Object* copy) { add(original, copy, true); }
    void add(const Component* original, Component* copy) { add(original, copy, false); }
    // The copy of original, or original itself when it is not a part of the copied tree. A
    // component is found by its own address: T's component base comes first in it.
    template <class T>
    T* find(T* original) const {
        const Entry* e = entry(original);
        return e ? static_cast<T*>(e->copy()) : original;
    }
    // Whether original is a part of the copied tree (one that has a copy).
    bool has(const void* original) const { return entry(original) != nullptr; }
    // The component copy was copied from, or nullptr (for checking copies: not fast).
    const Component* originalOf(const Component* copy) const;
    template <class T>
    void remap(T*& ref) const { ref = find(ref); }
    template <class T>
    void remap(Handle<T>& ref) const;  // defined below Handle
    void clear() {
        map_.clear();
        sorted_ = true;
        copies_.clear();
    }
    std::size_t size() const { return map_.size(); }

private:
    // Two words, as the table is sorted per copy: objects and components lie on even
    // addresses, so the lowest bit of the copy's tells an object.
    struct Entry {
        const void* original;
        std::uintptr_t tagged;
        void* copy() const { return reinterpret_cast<void*>(tagged & ~std::uintptr_t{1}); }
        bool object() const { return tagged & 1; }
    };
    void add(const void* original, void* copy, bool object) {
        map_.push_back({original, reinterpret_cast<std::uintptr_t>(copy) | (object ? 1 : 0)});
        sorted_ = false;
    }
    const Entry* entry(const void* original) const {
        if (!original) return nullptr;
        if (!sorted_) sort();
        auto it = std::lower_bound(map_.begin(), map_.end(), original,
                                   [](const Entry& e, const void* k) { return e.original < k; });
        return (it == map_.end() || it->original != original) ? nullptr : &*it;
    }
    // The life token of a copy, for the handles that point at it.
    static std::weak_ptr<LifeToken> lifeOf(const Entry& e);
    void sort() const {
        std::sort(map_.begin(), map_.end(), [](const Entry& a, const Entry& b) { return a.original < b.original; });
        sorted_ = true;
    }
    mutable std::vector<Entry> map_;
    mutable bool sorted_ = true;
    mutable std::vector<std::pair<const void*, const void*>> copies_;  // copy, original; made when asked
};

template <class T>
void CloneMap::remap(Handle<T>& ref) const {
    const Entry* e = entry(ref.get());
    if (!e) return;
    ref.token_ = lifeOf(*e);
    ref.target_ = static_cast<T*>(e->copy());
}

// Placement of an object. Canvas units, origin at the top-left of the canvas, y down.
// The pivot of the object sits at localPosition, measured from the anchor point in the
// parent's rectangle (anchorMin == anchorMax) or from the stretched anchor rectangle.
// Anchors and pivot are fractions of a rectangle from its top-left corner (0, 0) to its
// bottom-right corner (1, 1). A root object's parent rectangle is the whole canvas
// (kRootRect). localScale scales the object's rectangle and everything below it about
// the object's pivot.
// localEulerAngles are degrees about x, y, z; a turn about x or y foreshortens the drawing.
inline constexpr Rect kRootRect{0, 0, 720, 1280};

struct Transform {
    Vec3 localPosition{};
    Vec3 localEulerAngles{};
    Vec3 localScale{1, 1, 1};
    Vec2 sizeDelta{100, 100};  // the size when the anchors meet; added to the stretch otherwise
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
};

// The children of an object (or the roots of a scene) in order. Removing the first one
// is as cheap as removing the last: the list keeps free room at its front, so moving
// every child of a long list elsewhere one after the other costs no shifting.
class ChildList {
public:
    using value_type = Object*;
    using const_iterator = Object* const*;
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;

    const_iterator begin() const { return items_.data() + head_; }
    const_iterator end() const { return items_.data() + items_.size(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    std::size_t size() const { return items_.size() - head_; }
    bool empty() const { return items_.size() == head_; }
    Object* operator[](std::size_t index) const { return items_[head_ + index]; }
    Object* front() const { return items_[head_]; }
    Object* back() const { return items_.back(); }
    operator std::vector<Object*>() const { return {begin(), end()}; }
    friend bool operator==(const ChildList& a, const std::vector<Object*>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

    // The engine's own changes (the lists are handed out read-only).
    void push_back(Object* o);
    void insert(std::size_t index, Object* o);
    bool erase(Object* o);  // false when o is not in the list
    void reserve(std::size_t n) { items_.reserve(head_ + n); }

private:
    std::vector<Object*> items_;  // [0, head_) is free room
    std::size_t head_ = 0;
};

class Component {
public:
    Component() = default;
    // A copy (clone()) starts a life of its own: not attached, not awoken, not started.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    Object& object() const { return *object_; }
    Transform& transform() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool destroyed() const { return dead_; }
    Handle<Component> handle();

    // The engine's calls. awake: when the component is created (for a scene, after its
    // set-up function has returned; on an inactive object, when it first becomes active),
    // enabled or not. start: before its first fixedUpdate or update, once enabled.
    // update: once per frame. fixedUpdate: once per 0.02 s of game time (time::deltaTime()
    // is 0.02 inside it). onEnable/onDisable: when it goes live (awoken, enabled, object
    // active in the hierarchy) or stops being live. onDestroy: when it or its object is
    // destroyed, after onDisable, for a component that has awoken. An exception thrown
    // from any of them ends that call only: it is logged as an error line.
    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void onDestroy() {}
    virtual void onEnable() {}
    virtual void onDisable() {}

    // Copying object trees: every component type can copy itself with its field values;
    // remap() then points its references to objects of the copied tree at their copies.
    // Both come from the component's list of fields (ComponentOf).
    virtual std::unique_ptr<Component> clone() const = 0;
    virtual void remap(const CloneMap& map) {}

    // What the tree dump shows of this component: its type name and visible state (the
    // shown fields and state of its list).
    virtual const char* typeName() const = 0;
    virtual void describe(Description& d) const {}
    // What it makes of its object's drawing: the user interface's graphics, masks, groups
    // and effects name themselves in the parts each frame's draw list is made from.
    virtual void addDrawParts(ui::DrawParts& parts) const {}

    // Stepwise tasks that end with this component (destroyed, or stopAllTasks). The task
    // runs at once up to its first wait, then the engine resumes it once per frame; it goes
    // on while the component is disabled or its object inactive.
    void startTask(Task task);
    void stopAllTasks();

private:
    friend class Object;
    friend class World;
    friend class CloneMap;
    friend struct detail::Access;
    template <class> friend class Handle;
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // between onEnable and onDisable
    bool dead_ = false;
    // Made for the first handle (most components never get one), dropped when destroyed.
    const std::shared_ptr<LifeToken>& lifeToken() const {
        if (!life_ && !dead_) life_ = std::make_shared<LifeToken>();
        return life_;
    }
    mutable std::shared_ptr<LifeToken> life_;
};

namespace detail {

template <class T>
concept TreePart = std::is_base_of_v<Object, T> || std::is_base_of_v<Component, T>;

// The visitors a component's list of fields is walked with (see ComponentOf).
// Applied to a new copy: the fields it starts anew.
struct FreshFields {
    template <class T>
    void show(std::string_view, const T&) {}
    template <class T>
    void keep(std::string_view, const T&) {}
    template <class T>
    void ref(std::string_view, T&) {}
    template <class T>
    void fresh(T& field) {
        field = T{};
    }
    template <class T, std::size_t N>
    void fresh(T (&field)[N]) {
        for (T& element : field) element = T{};
    }
    template <class T, class V>
    void fresh(T& field, V&& start) {
        field = std::forward<V>(start);
    }
    template <class G>
    void state(std::string_view, G&&) {}
    template <class G>
    void state(G&&) {}
};

// Applied to a copy once its whole tree is copied: references into the tree point at the copies.
struct RemapFields {
    const CloneMap& map;
    template <class T>
    void show(std::string_view, const T&) {}
    template <class T>
    void keep(std::string_view, const T&) {}
    // The types may be declared only: the copy is found by address.
    template <class T>
    void ref(std::string_view, T*& field) {
        if constexpr (requires { sizeof(T); })
            static_assert(TreePart<std::remove_const_t<T>>, "f.ref names objects and components");
        map.remap(field);
    }
    template <class T>
    void ref(std::string_view, Handle<T>& field) {
        map.remap(field);
    }
    template <class T>
    void ref(std::string_view key, std::vector<T>& fields) {
        for (T& field : fields) ref(key, field);
    }
    template <class T, std::size_t N>
    void ref(std::string_view key, T (&fields)[N]) {
        for (T& field : fields) ref(key, field);
    }
    template <class T, std::size_t N>
    void ref(std::string_view key, std::array<T, N>& fields) {
        for (T& field : fields) ref(key, field);
    }
    template <class T>
    void fresh(T&) {}
    template <class T, class V>
    void fresh(T&, V&&) {}
    template <class G>
    void state(std::string_view, G&&) {}
    template <class G>
    void state(G&&) {}
};

// What the tree dump shows: the shown fields and the state, in the list's order.
struct DumpFields {
    Description& out;
    template <class T>
    void show(std::string_view key, const T& field) {
        if constexpr (std::is_same_v<T, float>)
            out.add(key, static_cast<double>(field));
        else
            out.add(key, field);
    }
    template <class T>
    void ref(std::string_view, const T&) {}
    template <class T>
    void keep(std::string_view, const T&) {}
    template <class T>
    void fresh(const T&) {}
    template <class T, class V>
    void fresh(const T&, V&&) {}
    // A computed value; one that is an empty optional is left out.
    template <class G>
    void state(std::string_view key, G&& get) {
        const auto value = get();
        if constexpr (requires { value.has_value(); }) {
            if (value) show(key, *value);
        } else {
            show(key, value);
        }
    }
    // Entries whose keys are the component's own (one per parameter, say).
    template <class G>
    void state(G&& write) {
        write(out);
    }
};

// Whether T declares a list of fields of its own (not only one inherited from a base).
template <class T>
constexpr bool listsOwnFields() {
    if constexpr (requires { std::declval<T&>().fields(std::declval<RemapFields&>()); })
        return std::is_same_v<decltype(&T::template fields<RemapFields>), void (T::*)(RemapFields&)>;
    else
        return false;
}

// Debug builds check every copy: no word of a copied component may still hold the address
// of an object or component of the tree it was copied from (a reference its list left out).
bool checkingCopies();
void checkCopy(const Component& copy, const void* bytes, const void* originalBytes, std::size_t size,
               const CloneMap& map);
void refuseCopy(const Component& original, const char* why);

}  // namespace detail

// Turns the check of copies on or off (on by default in builds with assertions).
void checkCopies(bool on);

// The base of a component type: copying and the tree dump from one list of its fields, a
// member template that names each field once with what it is:
//     template <class F>
//     void fields(F& f) {
//         f.show("spacing", spacing);          // shown in the tree dump
//         f.ref("content", content);           // an object or component (pointer, Handle, or a
//                                              // vector or array of them): a copy points at the copy's
//         f.fresh(onClick);                    // a copy starts it anew (listeners, running state)
//         f.fresh(inputFrame_, -2LL);          // ... from this value
//         f.state("open", [&] { return isOpen(); });  // computed, shown in the tree dump
//         f.keep("cards", cards);              // copied as it is: points at no object or component
//     }
// A copy is the copy constructor's, then the fresh fields reset and the references remapped;
// fields the list does not name are copied as they are. A component without a copy
// constructor is one of a kind: a copy of its tree leaves it out, with a log line. Base is the class it extends (a
// component base whose list its own list walks first or last, as its dump shows them).
template <class Derived, class Base = Component>
class ComponentOf : public Base {
    static_assert(std::is_base_of_v<Component, Base>);

public:
    using Base::Base;

    std::unique_ptr<Component> clone() const override {
        static_assert(detail::listsOwnFields<Derived>(),
                      "a component lists its fields: template <class F> void fields(F& f) { ... }");
        if (typeid(*this) != typeid(Derived)) {
            detail::refuseCopy(*this, "it extends a component without a ComponentOf of its own");
            return nullptr;
        }
        if constexpr (!std::is_copy_constructible_v<Derived>) {
            detail::refuseCopy(*this, "it is one of a kind (it has no copy constructor)");
            return nullptr;
        } else {
            auto copy = std::make_unique<Derived>(static_cast<const Derived&>(*this));
            detail::FreshFields fresh;
            copy->fields(fresh);
            return copy;
        }
    }
    void remap(const CloneMap& map) override {
        if constexpr (detail::listsOwnFields<Derived>()) {  // else clone() says what is missing
            detail::RemapFields remapper{map};
            static_cast<Derived&>(*this).fields(remapper);
            if (!detail::checkingCopies()) return;
            if (const Component* original = map.originalOf(this))
                detail::checkCopy(*this, static_cast<const Derived*>(this), static_cast<const Derived*>(original),
                                  sizeof(Derived), map);
        }
    }
    void describe(Description& d) const override {
        if constexpr (detail::listsOwnFields<Derived>()) {
            detail::DumpFields dump{d};
            // The dump's visitor only reads; the list is one member for every visitor.
            const_cast<Derived&>(static_cast<const Derived&>(*this)).fields(dump);
        }
    }
};

namespace detail {
// Whether a component is a T, remembered per dynamic type: a failing dynamic_cast walks
// the class tree comparing type names, and look-ups by kind run many times a frame.
template <class T>
bool isA(const Component& c) {
    thread_local std::vector<std::pair<const std::type_info*, bool>> known;
    const std::type_info* type = &typeid(c);
    for (const auto& [t, yes] : known)
        if (t == type) return yes;
    const bool yes = dynamic_cast<const T*>(&c) != nullptr;
    known.emplace_back(type, yes);
    return yes;
}
}  // namespace detail

class Object {
public:
    explicit Object(std::string name = "Object");
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    bool activeSelf() const { return active_; }
    // Asks for the memory setActive and setParent read and write of the object, ahead of a
    // loop over objects that lie far apart.
    void prefetchActivity() const {
        __builtin_prefetch(&active_, 1);
        __builtin_prefetch(&transform_.localScale, 1);
    }
    bool activeInHierarchy() const;
    void setActive(bool on);
    bool destroyed() const { return dead_; }
    Handle<Object> handle();

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Hierarchy. setParent appends at the end of the new parent's children (the same
    // parent again changes nothing); nullptr makes the object a root of its scene; a parent
    // in another scene takes the object's tree into that scene; a parent below the object
    // itself is refused with a warning line. keepWorld keeps its world position.
    // A destroyed object leaves its parent's children at once.
    Object* parent() const { return parent_; }
    const ChildList& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Object* child(int index) const;  // nullptr when out of range
    void setParent(Object* parent, bool keepWorld = false);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    Scene* scene() const { return scene_; }

    // World placement (canvas units): the object's rectangle and its pivot position.
    Rect worldRect() const;
    Vec2 rectSize() const;  // the object's own width and height before scaling
    Vec3 position() const;  // world position of the pivot
    void setPosition(Vec3 world);
    Vec3 lossyScale() const;
    void rotate(Vec3 degrees);  // adds to localEulerAngles
    void translate(Vec3 delta);  // along the object's own axes

    // Components. addComponent creates it; awake is called at once when the object is
    // active in the hierarchy and not inside a scene set-up (then after the set-up).
    // Destroyed components are skipped by the look-ups at once.
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroyed() && detail::isA<T>(*c)) return dynamic_cast<T*>(c.get());
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed() && detail::isA<T>(*c)) out.push_back(dynamic_cast<T*>(c.get()));
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;  // self first, then depth-first
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    void destroyComponent(Component* c);  // onDestroy now, freed at the end of the frame

private:
    friend class Scene;
    friend class World;
    friend class Component;
    friend class CloneMap;
    friend struct detail::Access;
    template <class> friend class Handle;
    void attach(std::unique_ptr<Component> c);

    // What a move to another parent and a change of activity read and write comes first,
    // together: moving many objects that lie far apart costs a line or two of each.
    bool active_ = true;
    bool dead_ = false;
    bool destroying_ = false;
    bool hasDeadComponents_ = false;
    bool moving_ = false;
    Object* parent_ = nullptr;
    Scene* scene_ = nullptr;
    Transform transform_;
    ChildList children_;
    std::string name_;
    std::string tag_;
    std::vector<std::unique_ptr<Component>> components_;
    // Made for the first handle (most objects never get one), dropped when destroyed.
    const std::shared_ptr<LifeToken>& lifeToken() const {
        if (!life_ && !dead_) life_ = std::make_shared<LifeToken>();
        return life_;
    }
    mutable std::shared_ptr<LifeToken> life_;
};

template <class T>
T* Object::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Object* c : children_)
        if (auto* t = c->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
Handle<T>::Handle(T* target) : target_(target) {
    if (target) token_ = target->lifeToken();
}

}  // namespace engine

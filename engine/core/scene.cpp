/*
 * Loads and unloads scenes, finds objects in them and copies object trees, all on the one shared
 * state(). loadAsync and unloadAsync only queue an operation; runSceneOps later carries the queue
 * out, while load acts at once. A scene must be registered before it can load. While a set-up
 * function runs, components copied by instantiate are put aside in pendingAwake, and the outermost
 * load syncs them when its set-up ends.
 */
#include "engine/core/scene.h"

#include "engine/core/log.h"
#include "engine/core/world_state.h"

namespace engine {

using detail::Access;
using detail::state;

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() = default;

Object* Scene::createObject(std::string name, Object* parent) {
    if (parent && parent->destroyed()) {
        log::warning("createObject: the parent of \"" + name + "\" is destroyed");
        parent = nullptr;
    }
    // The parent's scene wins over this one: called on scene A with a parent in scene B, the
    // object is owned by B.
    Scene* owner = parent && parent->scene() ? parent->scene() : this;
    auto object = std::make_unique<Object>(std::move(name));
    Object* raw = object.get();
    Access::setScene(raw, owner);
    owner->owned_.push_back(std::move(object));
    Access::link(raw, parent, owner);  // a new object has no components: nothing to call
    return raw;
}

namespace {

Object* findInTree(Object* o, const std::string& name) {
    // An inactive or destroyed object hides its whole subtree, so an active child under an
    // inactive parent is not found.
    if (!o->activeSelf() || o->destroyed()) return nullptr;
    if (o->name() == name) return o;
    for (Object* child : o->children())
        if (Object* hit = findInTree(child, name)) return hit;
    return nullptr;
}

Object* findTagInTree(Object* o, const std::string& tag) {
    if (!o->activeSelf() || o->destroyed()) return nullptr;
    if (o->tag() == tag) return o;
    for (Object* child : o->children())
        if (Object* hit = findTagInTree(child, tag)) return hit;
    return nullptr;
}

void collectTagInTree(Object* o, const std::string& tag, std::vector<Object*>& out) {
    if (!o->activeSelf() || o->destroyed()) return;
    if (o->tag() == tag) out.push_back(o);
    for (Object* child : o->children()) collectTagInTree(child, tag, out);
}

// Every scene in look-up order: loaded scenes in load order, then the survivors.
template <class F>
void forEachScene(F&& f) {
    // f returns true to stop the walk. The survivors' scene is visited only if it already exists;
    // a look-up does not create it.
    auto& s = state();
    for (std::size_t i = 0; i < s.loaded.size(); ++i)
        if (f(s.loaded[i].get())) return;
    if (s.survivors) f(s.survivors.get());
}

}  // namespace

Object* Scene::find(const std::string& name) const {
    for (Object* root : rootOrder_)
        if (Object* hit = findInTree(root, name)) return hit;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Scene manager

namespace detail {

void unloadSceneNow(Scene* scene) {
    auto& s = state();
    // A copy of the root list, because destroying a root may change the list itself.
    std::vector<Object*> roots = Access::roots(scene);
    for (Object* root : roots) Access::destroyObject(root);
    for (std::size_t i = 0; i < s.loaded.size(); ++i)
        if (s.loaded[i].get() == scene) {
            // The scene is moved to deadScenes rather than freed here, so the pointer compared
            // with s.active below still refers to a live object.
            s.deadScenes.push_back(std::move(s.loaded[i]));
            s.loaded.erase(s.loaded.begin() + static_cast<long>(i));
            break;
        }
    // With A, B and C loaded and C active, unloading C makes B active, while unloading A leaves C
    // active.
    if (s.active == scene) s.active = s.loaded.empty() ? nullptr : s.loaded.back().get();
}

Scene* loadSceneNow(const std::string& name, LoadMode mode) {
    auto& s = state();
    auto it = s.registry.find(name);
    // An unknown name returns before anything is unloaded, so a mistaken Single load leaves the
    // current scenes in place.
    if (it == s.registry.end()) {
        log::error("Scene \"" + name + "\" is not registered");
        return nullptr;
    }
    SceneSetup setup = it->second;  // the set-up may register scenes itself
    if (mode == LoadMode::Single)
        while (!s.loaded.empty()) unloadSceneNow(s.loaded.back().get());
    // The scene is listed and active before its set-up runs, so look-ups and instantiate inside
    // the set-up already see it.
    s.loaded.push_back(std::make_unique<Scene>(name));
    Scene* scene = s.loaded.back().get();
    s.active = scene;
    ++s.setupDepth;
    guarded([&] { setup(*scene); },
            [&](const char* what) { log::error("Exception in the set-up of scene \"" + name + "\": " + what); });
    // A set-up that loads another scene raises the depth to 2; the inner load brings it back to 1
    // and leaves the list alone, and the outer one reaches 0 and syncs everything. The swap gives
    // a load started during sync a list of its own.
    if (--s.setupDepth == 0) {
        std::vector<Component*> pending;
        pending.swap(s.pendingAwake);
        for (Component* c : pending) Access::sync(c);
    }
    return scene;
}

void runSceneOps() {
    auto& s = state();
    if (s.sceneOps.empty()) return;
    // Operations queued while these run land in the emptied sceneOps and wait for the next call.
    s.sceneOpsRunning.swap(s.sceneOps);
    for (auto& op : s.sceneOpsRunning) {
        if (op.unload) {
            Scene* scene = scenes::get(op.name);
            if (scene)
                unloadSceneNow(scene);
            else
                log::warning("Cannot unload scene \"" + op.name + "\": it is not loaded");
        } else {
            loadSceneNow(op.name, op.mode);
        }
        // Set after a failure too, such as an unknown name, so that a task waiting on the flag
        // does not wait forever.
        op.op->done = true;
    }
    s.sceneOpsRunning.clear();
}

}  // namespace detail

namespace scenes {

void registerScene(const std::string& name, SceneSetup setup) { state().registry[name] = std::move(setup); }

bool isRegistered(const std::string& name) { return state().registry.count(name) > 0; }

std::shared_ptr<AsyncOperation> loadAsync(const std::string& name, LoadMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    state().sceneOps.push_back({name, false, mode, op});
    return op;
}

std::shared_ptr<AsyncOperation> unloadAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    // The mode is only a filler: runSceneOps does not read it for an unload.
    state().sceneOps.push_back({name, true, LoadMode::Single, op});
    return op;
}

Scene* load(const std::string& name, LoadMode mode) { return detail::loadSceneNow(name, mode); }

int count() { return static_cast<int>(state().loaded.size()); }

Scene* active() { return state().active; }

std::string activeName() { return state().active ? state().active->name() : std::string(); }

// When a scene is loaded twice additively, the older one is returned, and unloadAsync removes that
// one first.
Scene* get(const std::string& name) {
    for (auto& scene : state().loaded)
        if (scene->name() == name) return scene.get();
    return nullptr;
}

std::vector<Scene*> loaded() {
    std::vector<Scene*> out;
    for (auto& scene : state().loaded) out.push_back(scene.get());
    return out;
}

Scene* survivors() {
    auto& s = state();
    // Made on first use and kept outside s.loaded, so a Single load, count, loaded and get pass it
    // by.
    if (!s.survivors) s.survivors = std::make_unique<Scene>("DontDestroyOnLoad");
    return s.survivors.get();
}

void dontDestroyOnLoad(Object* object) {
    if (!object || object->destroyed()) return;
    Object* root = object;
    while (root->parent()) root = root->parent();
    Scene* to = survivors();
    if (root->scene() == to) return;
    // Detaching comes first, while the tree still belongs to its old scene; then the tree changes
    // scene and its root joins the end of the survivors' root list.
    Access::detach(root);
    Access::moveTree(root, to);
    Access::roots(to).push_back(root);
    detail::touched();
}

}  // namespace scenes

namespace detail {
std::vector<Object*> allRootsInOrder() {
    std::vector<Object*> out;
    allRootsInOrder(out);
    return out;
}

void allRootsInOrder(std::vector<Object*>& out) {
    out.clear();
    forEachScene([&](Scene* scene) {
        for (Object* root : scene->roots()) out.push_back(root);
        return false;
    });
}
}  // namespace detail

Object* findObject(const std::string& name) {
    Object* hit = nullptr;
    forEachScene([&](Scene* scene) { return (hit = scene->find(name)) != nullptr; });
    return hit;
}

Object* findWithTag(const std::string& tag) {
    Object* hit = nullptr;
    forEachScene([&](Scene* scene) {
        for (Object* root : scene->roots())
            if ((hit = findTagInTree(root, tag))) return true;
        return false;
    });
    return hit;
}

std::vector<Object*> findAllWithTag(const std::string& tag) {
    std::vector<Object*> out;
    forEachScene([&](Scene* scene) {
        for (Object* root : scene->roots()) collectTagInTree(root, tag, out);
        return false;
    });
    return out;
}

namespace {

// Runs once the whole tree is cloned, so a component can be pointed at a copy that comes later in
// the tree.
void remapTree(Object* o, const CloneMap& map) {
    for (const auto& c : o->components()) {
        Component* cc = c.get();
        detail::guardedCall(cc, "remap", [&] { cc->remap(map); });
    }
    for (Object* child : o->children()) remapTree(child, map);
}

void deferAwake(Object* o) {
    for (const auto& c : o->components()) state().pendingAwake.push_back(c.get());
    for (Object* child : o->children()) deferAwake(child);
}

// Without a live parent the copy goes to the active scene, else the original's scene, else the
// survivors. It is remapped, linked and positioned before its components are synced, so they start
// with their final references and place.
Object* instantiateAt(const Object& original, const Vec3* worldPosition, Object* parent) {
    if (original.destroyed()) {
        log::warning("instantiate: \"" + original.name() + "\" is destroyed");
        return nullptr;
    }
    if (parent && parent->destroyed()) parent = nullptr;
    Scene* scene = parent ? parent->scene() : scenes::active();
    if (!scene) scene = original.scene();
    if (!scene) scene = scenes::survivors();

    thread_local CloneMap map;
    map.clear();
    Object* copy = Access::cloneTree(original, map, scene);
    remapTree(copy, map);
    map.clear();
    Access::link(copy, parent, scene);
    if (worldPosition) copy->setPosition(*worldPosition);
    if (state().setupDepth > 0)
        deferAwake(copy);
    else if (copy->activeInHierarchy())
        Access::syncTree(copy);
    return copy;
}

}  // namespace

Object* instantiate(const Object& original, Object* parent) { return instantiateAt(original, nullptr, parent); }

Object* instantiate(const Object& original, Vec3 worldPosition, Object* parent) {
    return instantiateAt(original, &worldPosition, parent);
}

void destroy(Object* object) { Access::destroyObject(object); }

}  // namespace engine

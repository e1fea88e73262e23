#pragma once
// The engine's state behind the static facades (World, scenes, time). Only the core's own
// sources include this.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/guarded.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/task.h"

namespace engine::detail {

struct TaskEntry {
    Task::Handle handle;
    Component* owner = nullptr;
    std::weak_ptr<LifeToken> ownerLife;
    long long suspendFrame = 0;  // the frame in which the task last suspended
    double resumeAt = 0;         // Seconds waits: game time to resume at
    bool running = false;
    bool stopRequested = false;
};

struct SceneOp {
    std::string name;
    bool unload = false;
    LoadMode mode = LoadMode::Single;
    std::shared_ptr<AsyncOperation> op;
};

struct WorldState {
    std::unordered_map<std::string, SceneSetup> registry;
    std::vector<std::unique_ptr<Scene>> loaded;
    std::unique_ptr<Scene> survivors;
    Scene* active = nullptr;
    std::vector<SceneOp> sceneOps;
    std::vector<SceneOp> sceneOpsRunning;
    std::vector<std::unique_ptr<Scene>> deadScenes;
    std::vector<Object*> objectsWithDeadComponents;

    int setupDepth = 0;                   // inside a scene set-up function: awake waits
    std::vector<Component*> pendingAwake;  // components created during a set-up

    std::vector<TaskEntry> tasks;
    std::vector<Component*> snapshot;     // reused by every pass of the frame
    unsigned long long liveVersion = 0;   // bumped when the live set or the tree order changes
    unsigned long long snapshotVersion = ~0ull;
    bool unstarted = false;               // some live component has not started yet

    std::function<void()> inputHook;
    std::vector<std::function<void()>> lateHooks;

    double sinceStart = 0;
    float deltaTime = 0;
    float frameDeltaTime = 0;
    long long frameCount = 0;
    double fixedAccumulator = 0;
};

WorldState& state();
inline void touched() { ++state().liveVersion; }

// Access to the private parts of objects, components and scenes for the core's sources.
struct Access {
    // Brings the component's calls in line with its state: awake when its object is active
    // in the hierarchy for the first time, onEnable/onDisable when it goes live or stops.
    static void sync(Component* c);
    static void syncTree(Object* root);
    // As sync and syncTree, told whether the object is active in the hierarchy; true when a
    // call of a component (awake, onEnable, onDisable) ran, which may have changed that.
    static bool sync(Component* c, bool objectActive);
    static bool syncTree(Object* root, bool active);
    static void componentAttached(Component* c);
    static void destroyObject(Object* o);
    static void destroyComponent(Component* c);
    static void moveTree(Object* root, Scene* to);
    static void detach(Object* o);
    // Places a parentless object under parent (or as a root of scene), without calls.
    static void link(Object* o, Object* parent, Scene* scene);
    static void freeDead();
    static Object* cloneTree(const Object& original, CloneMap& map, Scene* scene);
    static bool live(const Component* c) { return c->live_; }
    static Object* objectOf(const Component* c) { return c->object_; }
    static bool started(const Component* c) { return c->started_; }
    static void markStarted(Component* c) { c->started_ = true; }
    static std::vector<std::unique_ptr<Object>>& owned(Scene* s) { return s->owned_; }
    static ChildList& roots(Scene* s) { return s->rootOrder_; }
    static void setScene(Object* o, Scene* s) { o->scene_ = s; }
};

// Runs one engine call to a component; an exception ends that call only and is logged
// with the component's type, the call and the object.
void logCallFailure(const Component* c, const char* call, const char* what);

template <class F>
void guardedCall(Component* c, const char* call, F&& f) {
    guarded(f, [&](const char* what) { logCallFailure(c, call, what); });
}

void stopTasksOf(const Component* c);
void stopAllTasks();
void resumeTasks();
void unloadSceneNow(Scene* scene);
Scene* loadSceneNow(const std::string& name, LoadMode mode);
void runSceneOps();

}  // namespace engine::detail

namespace engine::platform::detail {
void resetQuit();
}

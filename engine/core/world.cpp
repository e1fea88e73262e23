/*
 * Runs the frame loop and the coroutine tasks over one shared WorldState. A frame goes through
 * scene operations, the input hook, starts, fixed steps, updates, task steps and late hooks, then
 * frees what was destroyed on the way. Component calls can destroy objects or start tasks in the
 * middle of a pass, so the passes recheck each component before calling it, tasks are looked up by
 * index, and dead objects keep their memory until the frame ends.
 */
#include "engine/core/world.h"

#include <cmath>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/task.h"
#include "engine/core/time.h"
#include "engine/core/world_state.h"

namespace engine {

using detail::Access;
using detail::state;

namespace {
constexpr double kFixedStep = 0.02;
// A frame of 0.02f is about 0.0199999996 as a double, just under kFixedStep; without this slack
// its fixed step would slip to the next frame.
constexpr double kTimeEpsilon = 1e-6;  // float frame times summed in double
}  // namespace

namespace detail {

WorldState& state() {
    // Never destroyed: components' destructors at exit must not outlive other statics.
    static WorldState* s = new WorldState;
    return *s;
}

namespace {

// Parents come before their children, and an inactive or destroyed object cuts off everything
// below it.
void collectLive(Object* o, std::vector<Component*>& out) {
    if (!o->activeSelf() || o->destroyed()) return;
    for (const auto& c : o->components())
        if (Access::live(c.get())) out.push_back(c.get());
    for (Object* child : o->children()) collectLive(child, out);
}

// The live components in call order; kept when nothing changed since it was taken.
void snapshotLive() {
    auto& s = state();
    // Whatever alters the set of live components has to change liveVersion; otherwise the old list
    // is used again, and its raw pointers may have been freed by then.
    if (s.snapshotVersion == s.liveVersion) return;
    s.snapshotVersion = s.liveVersion;
    s.snapshot.clear();
    for (auto& scene : s.loaded)
        for (Object* root : scene->roots()) collectLive(root, s.snapshot);
    if (s.survivors)
        for (Object* root : s.survivors->roots()) collectLive(root, s.snapshot);
}

// The snapshot is not rebuilt during a pass, so an earlier call may have destroyed or switched off
// a component further along.
bool stillLive(Component* c) { return !c->destroyed() && Access::live(c); }

void startPending() {
    auto& s = state();
    if (!s.unstarted) return;
    s.unstarted = false;  // set again by components that go live during the pass
    for (std::size_t i = 0; i < s.snapshot.size(); ++i) {
        Component* c = s.snapshot[i];
        if (!stillLive(c) || Access::started(c)) continue;
        // Marked before the call, so a start() that throws is not tried again on the next pass.
        Access::markStarted(c);
        guardedCall(c, "start", [c] { c->start(); });
    }
}

void runHook(const std::function<void()>& hook, const char* what) {
    guarded(hook, [what](const char* failure) { log::error(std::string("Exception in the ") + what + ": " + failure); });
}

}  // namespace

// The order matters: the first loop reads objects that the sweeps or the clearing of deadScenes
// may free.
void Access::freeDead() {
    auto& s = state();
    for (Object* o : s.objectsWithDeadComponents) {
        o->hasDeadComponents_ = false;
        if (o->destroyed()) continue;  // freed whole below
        std::erase_if(o->components_, [](const auto& c) { return c->destroyed(); });
    }
    s.objectsWithDeadComponents.clear();
    auto sweep = [](Scene* scene) {
        if (!scene->deadObjects_) return;
        scene->deadObjects_ = false;
        std::erase_if(scene->owned_, [](const auto& o) { return o->destroyed(); });
    };
    for (std::size_t i = 0; i < s.loaded.size(); ++i) sweep(s.loaded[i].get());
    if (s.survivors) sweep(s.survivors.get());
    s.deadScenes.clear();
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// World

void World::reset() {
    auto& s = state();
    detail::stopAllTasks();
    // Two rounds: onDestroy calls may create objects or queue loads of their own.
    for (int round = 0; round < 2; ++round) {
        while (!s.loaded.empty()) detail::unloadSceneNow(s.loaded.back().get());
        if (s.survivors) {
            // A separate list, so destroying roots cannot disturb the loop that walks them.
            std::vector<Object*> roots = Access::roots(s.survivors.get());
            for (Object* root : roots) Access::destroyObject(root);
        }
        detail::stopAllTasks();
    }
    s.objectsWithDeadComponents.clear();
    s.deadScenes.clear();
    s.survivors.reset();
    s.loaded.clear();
    s.active = nullptr;
    s.sceneOps.clear();
    s.pendingAwake.clear();
    s.setupDepth = 0;
    s.tasks.clear();
    s.snapshot.clear();
    // liveVersion is not reset here, so this takes a value it will not hold in practice, which
    // makes the next snapshotLive() rebuild the list.
    s.snapshotVersion = ~0ull;
    s.unstarted = false;
    s.inputHook = nullptr;
    s.lateHooks.clear();
    s.sinceStart = 0;
    s.deltaTime = 0;
    s.frameDeltaTime = 0;
    s.frameCount = 0;
    s.fixedAccumulator = 0;
    input::reset();
    platform::detail::resetQuit();
}

void World::frame(float dt) {
    auto& s = state();
    // The negated test also catches NaN, which fails every ordered comparison. A negative, NaN or
    // infinite time becomes a frame of length zero.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    ++s.frameCount;
    s.frameDeltaTime = dt;
    s.deltaTime = dt;
    s.sinceStart += dt;
    input::updateAxes(dt);

    detail::runSceneOps();

    if (s.inputHook) detail::runHook(s.inputHook, "input hook");

    detail::snapshotLive();
    detail::startPending();
    s.fixedAccumulator += dt;
    // Inside fixedUpdate() deltaTime() reads the fixed step, whatever the frame's length.
    s.deltaTime = static_cast<float>(kFixedStep);
    // The remainder carries over: with frames of 0.05 s the first runs two steps and keeps 0.01,
    // and the second has 0.06 and runs three.
    while (s.fixedAccumulator + kTimeEpsilon >= kFixedStep) {
        s.fixedAccumulator -= kFixedStep;
        for (std::size_t i = 0; i < s.snapshot.size(); ++i) {
            Component* c = s.snapshot[i];
            if (!detail::stillLive(c) || !Access::started(c)) continue;
            detail::guardedCall(c, "fixedUpdate", [c] { c->fixedUpdate(); });
        }
    }
    // The slack can let a step take slightly more time than was there; the tiny negative rest is
    // dropped.
    if (s.fixedAccumulator < 0) s.fixedAccumulator = 0;
    s.deltaTime = dt;

    // Taken again so that components created during the fixed steps get start() and update() in
    // this same frame. Those created during the updates wait for the next one.
    detail::snapshotLive();
    detail::startPending();
    for (std::size_t i = 0; i < s.snapshot.size(); ++i) {
        Component* c = s.snapshot[i];
        if (!detail::stillLive(c) || !Access::started(c)) continue;
        detail::guardedCall(c, "update", [c] { c->update(); });
    }

    detail::resumeTasks();

    for (std::size_t i = 0; i < s.lateHooks.size(); ++i) detail::runHook(s.lateHooks[i], "late hook");

    Access::freeDead();
    input::beginFrame();
}

void World::runFrames(int n, float dt) {
    for (int i = 0; i < n; ++i) frame(dt);
}

void World::runSeconds(double seconds, float dt) {
    if (dt <= 0) return;
    // Rounds up to whole frames: 0.25 s at 0.1f gives three. The slack absorbs float error: 0.1 s
    // at 0.02f divides to about 5.0000001 and stays five.
    const int n = static_cast<int>(std::ceil(seconds / dt - 1e-6));
    runFrames(n, dt);
}

void World::setInputHook(std::function<void()> hook) { state().inputHook = std::move(hook); }

void World::addLateHook(std::function<void()> hook) { state().lateHooks.push_back(std::move(hook)); }

// ---------------------------------------------------------------------------------------
// Time

namespace time {
float deltaTime() { return state().deltaTime; }
double sinceStart() { return state().sinceStart; }
float fixedDeltaTime() { return static_cast<float>(kFixedStep); }
long long frameCount() { return state().frameCount; }
}  // namespace time

// ---------------------------------------------------------------------------------------
// Tasks

Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        // A Task owns its coroutine frame, so the old one must go before the handle is
        // overwritten.
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Task::~Task() {
    if (handle_) handle_.destroy();
}

namespace detail {
namespace {

void logTaskFailure(const TaskEntry& e, const char* what) {
    // Once the life token has expired the owner pointer may dangle, so the message then leaves the
    // component out.
    if (e.owner && !e.ownerLife.expired())
        logCallFailure(e.owner, "task", what);
    else
        log::error(std::string("Exception in a task: ") + what);
}

// An empty handle marks the entry as finished. The entry itself stays in the vector, so indexes in
// use keep their meaning, until resumeTasks() erases it.
void finish(TaskEntry& e) {
    if (e.handle) e.handle.destroy();
    e.handle = {};
}

// Runs one step of task i. The entry is looked up again after the step: the step may
// start tasks, which can move the vector.
void step(std::size_t i) {
    auto& s = state();
    // A coroutine may be destroyed only while suspended. This flag makes the stop functions leave
    // a request instead, which is honoured below once resume() returns.
    s.tasks[i].running = true;
    Task::Handle h = s.tasks[i].handle;
    h.resume();
    TaskEntry& e = s.tasks[i];
    e.running = false;
    if (auto error = h.promise().error) {
        h.promise().error = nullptr;
        // Rethrown only to let guarded() turn the stored exception into a message; the task ends
        // here either way.
        guarded([&] { std::rethrow_exception(error); }, [&](const char* what) { logTaskFailure(e, what); });
        finish(e);
        return;
    }
    if (h.done() || e.stopRequested || e.ownerLife.expired()) {
        finish(e);
        return;
    }
    // ready() compares against this frame number. A wait of 0.5 s begun at game time 2.0 resumes
    // in the first later frame whose time reaches 2.5.
    e.suspendFrame = s.frameCount;
    const auto& wait = h.promise().wait;
    e.resumeAt = wait.kind == Task::Wait::Kind::Seconds ? s.sinceStart + wait.seconds : 0;
}

bool ready(TaskEntry& e) {
    auto& s = state();
    // One step per frame at most: a task started in update() has already run its first step, and
    // this frame's resumeTasks() leaves it alone.
    if (s.frameCount <= e.suspendFrame) return false;
    auto& wait = e.handle.promise().wait;
    switch (wait.kind) {
        case Task::Wait::Kind::Frame:
            return true;
        case Task::Wait::Kind::Seconds:
            return s.sinceStart + kTimeEpsilon >= e.resumeAt;
        case Task::Wait::Kind::Until:
            if (!wait.until) return true;
            return wait.until();
    }
    return true;
}

}  // namespace

void resumeTasks() {
    auto& s = state();
    const std::size_t n = s.tasks.size();  // tasks started during this pass wait a frame
    for (std::size_t i = 0; i < n; ++i) {
        TaskEntry& e = s.tasks[i];
        if (!e.handle) continue;
        if (e.stopRequested || e.ownerLife.expired()) {
            finish(e);
            continue;
        }
        bool go = false;
        // A condition that throws is logged and ends its task. The entry is then looked up by
        // index, since the condition may have started tasks and moved the vector.
        if (!guarded([&] { go = ready(e); }, [&](const char* what) { logTaskFailure(s.tasks[i], what); })) {
            finish(s.tasks[i]);
            continue;
        }
        if (go && s.tasks[i].handle) step(i);
    }
    std::erase_if(s.tasks, [](const TaskEntry& e) { return !e.handle; });
}

void stopTasksOf(const Component* c) {
    for (auto& e : state().tasks) {
        if (e.owner != c || !e.handle) continue;
        if (e.running)
            e.stopRequested = true;  // destroyed when its step returns
        else
            finish(e);
    }
}

void stopAllTasks() {
    for (auto& e : state().tasks) {
        if (!e.handle) continue;
        if (e.running)
            e.stopRequested = true;
        else
            finish(e);
    }
    std::erase_if(state().tasks, [](const TaskEntry& e) { return !e.handle && !e.running; });
}

}  // namespace detail

void Component::startTask(Task task) {
    // Ownership passes from the Task to the entry, whose coroutine finish() destroys.
    Task::Handle h = task.release();
    if (!h) return;
    // Tasks are created suspended, so one given to a destroyed component is dropped before its
    // first line runs.
    if (destroyed()) {
        h.destroy();
        return;
    }
    auto& s = state();
    detail::TaskEntry e;
    e.handle = h;
    e.owner = this;
    e.ownerLife = lifeToken();
    e.suspendFrame = s.frameCount;
    s.tasks.push_back(std::move(e));
    // Runs up to the first wait before startTask() returns. A task that never waits is already
    // finished by then, and its empty entry goes in a later clean-up.
    detail::step(s.tasks.size() - 1);
}

}  // namespace engine

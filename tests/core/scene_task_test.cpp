// Scene loading and unloading, survivors, and stepwise tasks.
#include <stdexcept>

#include "core_fixture.h"
#include "engine/core/task.h"
#include "engine/core/time.h"
#include "tests/support/log_lines.h"

using namespace engine;
using coretest::CoreTest;
using testsupport::errorLines;
using testsupport::logHas;
using coretest::Recorder;
using Journal = std::vector<std::string>;

namespace {

// Has no behaviour of its own. The reset test attaches it to a surviving object merely to own a
// task.
class Plain : public ComponentOf<Plain> {
public:
    const char* typeName() const override { return "Plain"; }
    template <class F>
    void fields(F&) {}
};

// The builders run later, when a scene is loaded, so a journal passed here must still exist then.
// The captured name points at a string literal and stays valid after the loop. With a null journal
// the root gets no Recorder.
void registerPlainScenes(Journal* j = nullptr) {
    for (const char* name : {"Title", "Dex", "Loading", "DexJSON"})
        scenes::registerScene(name, [name, j](Scene& s) {
            Object* root = s.createObject(std::string(name) + "Root");
            if (j) root->addComponent<Recorder>(j, name);
        });
}

// Keeps the order of scenes::loaded(), which the tests compare exactly. The survivors' scene does
// not appear in it.
std::vector<std::string> loadedNames() {
    std::vector<std::string> out;
    for (Scene* s : scenes::loaded()) out.push_back(s->name());
    return out;
}

// A task body that records its steps and the frame each one ran in.
struct Stepper : ComponentOf<Stepper> {
    std::vector<long long> frames;
    const char* typeName() const override { return "Stepper"; }
    template <class F>
    void fields(F&) {}
};

// Counts coroutine frames that are still alive (their locals not yet destroyed).
struct Alive {
    // Shared by all tasks of a test and not reset by itself, so a test sets it to 0 before it
    // starts counting.
    static inline int count = 0;
    Alive() { ++count; }
    ~Alive() { --count; }
};

}  // namespace

TEST_F(CoreTest, ScenesLoadInPlaceOrAdditivelyAndTheActiveSceneFollowsTheRules) {
    registerPlainScenes(&j);
    scenes::load("Title");
    Object* keeper = scenes::active()->createObject("Manager");
    Object* keeperChild = scenes::active()->createObject("Music", keeper);
    scenes::dontDestroyOnLoad(keeperChild);  // the whole tree goes, from its root
    EXPECT_EQ(keeper->scene(), scenes::survivors());
    EXPECT_EQ(keeperChild->scene(), scenes::survivors());
    // The survivors' scene holds two objects here but is not counted as a loaded scene.
    EXPECT_EQ(scenes::count(), 1);

    auto op = scenes::loadAsync("Dex");
    EXPECT_FALSE(op->done);
    EXPECT_EQ(scenes::activeName(), "Title");  // nothing happens before the next frame
    // Drops the entries of Title's own start, so that the list below holds just what the replacing
    // frame did.
    j.clear();
    // One frame does the whole switch: the old scene is disabled and destroyed before the new root
    // awakes, and the new root gets its start and first update in that same frame.
    World::frame(0.01f);
    EXPECT_TRUE(op->done);
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"Dex"}));
    EXPECT_EQ(j, (Journal{"Title.disable", "Title.destroy", "Dex.awake", "Dex.enable", "Dex.start", "Dex.update"}));
    EXPECT_EQ(findObject("Manager"), keeper);  // the survivors stay
    EXPECT_EQ(findObject("Music"), keeperChild);
    EXPECT_EQ(findObject("TitleRoot"), nullptr);

    scenes::loadAsync("Loading", LoadMode::Additive);
    World::frame(0.01f);
    EXPECT_EQ(scenes::activeName(), "Loading");
    // Unlike loadAsync, load takes effect at once: the count is 3 and the active scene has changed
    // with no frame in between.
    scenes::load("DexJSON", LoadMode::Additive);
    EXPECT_EQ(scenes::count(), 3);
    EXPECT_EQ(scenes::activeName(), "DexJSON");

    // Unloading a scene that is not the active one leaves the active scene.
    auto unload = scenes::unloadAsync("Loading");
    EXPECT_EQ(scenes::count(), 3);
    World::frame(0.01f);
    EXPECT_TRUE(unload->done);
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"Dex", "DexJSON"}));
    EXPECT_EQ(scenes::activeName(), "DexJSON");

    // Unloading the active scene hands over to the last scene still loaded.
    scenes::loadAsync("Loading", LoadMode::Additive);
    // The order is now Dex, DexJSON, Loading with Loading active, so unloading it hands over to
    // DexJSON, and unloading that leaves Dex.
    World::frame(0.01f);
    scenes::unloadAsync("Loading");
    World::frame(0.01f);
    EXPECT_EQ(scenes::activeName(), "DexJSON");
    scenes::unloadAsync("DexJSON");
    World::frame(0.01f);
    EXPECT_EQ(scenes::activeName(), "Dex");
    EXPECT_EQ(scenes::count(), 1);

    // Requests that cannot be carried out still finish: done becomes true after the frame, so a
    // task waiting on it would not wait forever. The failure shows in the log, and the scene count
    // stays at 1.
    auto missing = scenes::unloadAsync("DexJSON");
    auto unknown = scenes::loadAsync("Nowhere", LoadMode::Additive);
    World::frame(0.01f);
    EXPECT_TRUE(missing->done);
    EXPECT_TRUE(unknown->done);
    EXPECT_EQ(scenes::count(), 1);
    EXPECT_TRUE(logHas("Cannot unload scene \"DexJSON\""));
    EXPECT_TRUE(logHas("\"Nowhere\" is not registered"));

    // The last scene may be unloaded too. The active name is then empty, while the survivors keep
    // their objects.
    scenes::unloadAsync("Dex");
    World::frame(0.01f);
    EXPECT_EQ(scenes::count(), 0);
    EXPECT_EQ(scenes::activeName(), "");
    EXPECT_EQ(findObject("Manager"), keeper);
}

TEST_F(CoreTest, ObjectsCreatedWithoutAParentGoToTheActiveScene) {
    registerPlainScenes();
    scenes::load("Dex");
    Object* templ = scenes::active()->createObject("Template");
    scenes::load("DexJSON", LoadMode::Additive);
    // The template lives in Dex, but the copy has no parent and so goes to the active scene,
    // DexJSON.
    Object* copy = instantiate(*templ);
    EXPECT_EQ(copy->scene(), scenes::get("DexJSON"));
    // A parent decides the scene: this copy joins Dex although DexJSON is active.
    Object* underTemplate = instantiate(*templ, templ);
    EXPECT_EQ(underTemplate->scene(), scenes::get("Dex"));
    EXPECT_EQ(underTemplate->parent(), templ);
    scenes::unloadAsync("DexJSON");
    World::frame(0.01f);
    EXPECT_EQ(findObject("Template"), templ);
    // The one child is underTemplate. The other copy was a root of DexJSON and took nothing from
    // Dex when that scene was unloaded.
    EXPECT_EQ(templ->childCount(), 1);
}

TEST_F(CoreTest, TasksWaitAFrameSecondsAConditionOrASceneLoad) {
    registerPlainScenes();
    scenes::load("Title");
    auto* c = scenes::active()->createObject("Runner")->addComponent<Stepper>();
    auto now = [] { return time::frameCount(); };

    Journal steps;
    bool flag = false;
    std::shared_ptr<AsyncOperation> op;
    double loadedAt = -1;
    // The captures live in this lambda object and not in the coroutine frame, so the lambda must
    // outlive the task. Calling body as a temporary would leave the references dangling after the
    // first wait.
    auto body = [&](Stepper* self) -> Task {
        steps.push_back("begin@" + std::to_string(now()));
        co_await waitFrame();
        steps.push_back("frame@" + std::to_string(now()));
        co_await waitSeconds(0.5);
        steps.push_back("seconds@" + std::to_string(now()));
        co_await waitUntil([&] { return flag; });
        steps.push_back("until@" + std::to_string(now()));
        op = scenes::loadAsync("Dex", LoadMode::Additive);
        co_await waitUntil([&] { return op->done; });
        loadedAt = time::sinceStart();
        steps.push_back("loaded@" + std::to_string(now()) + " " + scenes::activeName());
    };
    c->startTask(body(c));
    EXPECT_EQ(steps, (Journal{"begin@0"}));  // the first step runs at once

    World::frame(0.1f);  // frame 1
    EXPECT_EQ(steps.back(), "frame@1");
    World::runFrames(4, 0.1f);  // frames 2..5: 0.5 s after frame 1 is frame 6
    EXPECT_EQ(steps.size(), 2u);
    World::frame(0.1f);
    EXPECT_EQ(steps.back(), "seconds@6");
    // Frames 7 to 9 test the condition while flag is false, so no fourth entry appears.
    World::runFrames(3, 0.1f);
    EXPECT_EQ(steps.size(), 3u);
    flag = true;
    World::frame(0.1f);  // frame 10
    EXPECT_EQ(steps.back(), "until@10");
    // The load requested in frame 10 must be carried out before tasks resume in frame 11. With the
    // opposite order the entry would read 12.
    World::frame(0.1f);  // frame 11: the load is carried out, the task sees it done
    EXPECT_EQ(steps.back(), "loaded@11 Dex");
    EXPECT_EQ(scenes::count(), 2);
}

TEST_F(CoreTest, WaitingSecondsCountsGameTimeAtAnyFrameRate) {
    registerPlainScenes();
    scenes::load("Title");
    auto* c = scenes::active()->createObject("Runner")->addComponent<Stepper>();
    for (float fps : {60.0f, 7.0f, 1.0f}) {
        // Stays -1 if the task never resumes, which makes the lower bound below fail.
        double resumedAt = -1;
        const double startedAt = time::sinceStart();
        auto body = [&]() -> Task {
            co_await waitSeconds(1.0);
            resumedAt = time::sinceStart();
        };
        c->startTask(body());
        // Two seconds leave room for the wait plus one late frame. The task has to end within this
        // pass, because it refers to locals of the loop body.
        World::runSeconds(2.0, 1.0f / fps);
        EXPECT_GE(resumedAt - startedAt, 1.0 - 1e-4) << fps;
        // A wait may overshoot by at most one frame: up to about 1.143 s at 7 fps and 2 s at 1
        // fps. The 1e-4 absorbs rounding in the summed frame times.
        EXPECT_LT(resumedAt - startedAt, 1.0 + 1.0 / fps + 1e-4) << fps;
    }
}

TEST_F(CoreTest, TasksEndWithTheirComponentEvenWhenItGoesDuringAStep) {
    registerPlainScenes();
    scenes::load("Title");
    Scene* s = scenes::active();
    auto* a = s->createObject("A")->addComponent<Stepper>();
    auto* b = s->createObject("B")->addComponent<Stepper>();
    auto* self = s->createObject("Self")->addComponent<Stepper>();
    Alive::count = 0;
    int aSteps = 0, bSteps = 0, selfSteps = 0;
    // The counter is a parameter, so the coroutine frame holds the reference itself. The guard is
    // a local of that frame, and Alive::count drops when the frame is destroyed, even though the
    // loop has no exit.
    auto loop = [](int& n) -> Task {
        Alive guard;
        for (;;) {
            ++n;
            co_await waitFrame();
        }
    };
    auto selfDestroying = [&](Stepper* me) -> Task {
        Alive guard;
        co_await waitFrame();
        ++selfSteps;
        destroy(&me->object());  // the task's own object, inside the step
        ++selfSteps;             // the step still runs to its next wait
        co_await waitFrame();
        ++selfSteps;  // never reached
    };
    a->startTask(loop(aSteps));
    b->startTask(loop(bSteps));
    self->startTask(selfDestroying(self));
    EXPECT_EQ(Alive::count, 3);
    // The loops step once at the start and once in each frame, 1 + 2 = 3. The self-destroying task
    // adds its two steps in the first frame and is not resumed in the second.
    World::runFrames(2, 0.1f);
    EXPECT_EQ(aSteps, 3);
    EXPECT_EQ(selfSteps, 2);
    EXPECT_EQ(Alive::count, 2);  // the self-destroying task's frame is gone

    // Destroying the component and stopping its tasks both release the coroutine frames at once:
    // the count is 0 before another frame runs.
    a->object().destroyComponent(a);
    b->stopAllTasks();
    EXPECT_EQ(Alive::count, 0);
    World::runFrames(2, 0.1f);
    EXPECT_EQ(aSteps, 3);
    EXPECT_EQ(bSteps, 3);

    // Tasks of a scene's components end when the scene is replaced.
    auto* c = s->createObject("C")->addComponent<Stepper>();
    int cSteps = 0;
    c->startTask(loop(cSteps));
    // Replaces Title immediately, so s and c must not be used after this line. The counter keeps
    // the 1 from the step that startTask ran.
    scenes::load("Dex");
    World::runFrames(2, 0.1f);
    EXPECT_EQ(cSteps, 1);
    EXPECT_EQ(Alive::count, 0);
}

TEST_F(CoreTest, AFailingTaskStepIsLoggedAndEndsOnlyThatTask) {
    registerPlainScenes();
    scenes::load("Title");
    auto* c = scenes::active()->createObject("Loader")->addComponent<Stepper>();
    int other = 0;
    auto failing = []() -> Task {
        co_await waitFrame();
        throw std::runtime_error("step broke");
    };
    // Here the exception comes from the wait condition and not from the task's body, yet it is
    // logged under the same component and object.
    auto badCondition = []() -> Task { co_await waitUntil([]() -> bool { throw std::runtime_error("cond broke"); }); };
    auto counting = [&]() -> Task {
        for (;;) {
            ++other;
            co_await waitFrame();
        }
    };
    c->startTask(failing());
    c->startTask(badCondition());
    c->startTask(counting());
    World::runFrames(3, 0.1f);
    // One step at the start and one in each of three frames: the two failures on the same
    // component do not disturb this task.
    EXPECT_EQ(other, 4);
    EXPECT_TRUE(log::contains("Exception in Stepper.task on object \"Loader\": step broke"));
    EXPECT_TRUE(log::contains("Exception in Stepper.task on object \"Loader\": cond broke"));
    // Two failures give two lines over three frames, so a failed task is not resumed and does not
    // log again.
    EXPECT_EQ(errorLines(), 2);
}

TEST_F(CoreTest, ResetClearsScenesSurvivorsTimeTasksAndHooks) {
    registerPlainScenes();
    scenes::load("Title");
    Object* keeper = scenes::active()->createObject("Keeper");
    scenes::dontDestroyOnLoad(keeper);
    int hookRuns = 0;
    World::addLateHook([&] { ++hookRuns; });
    int steps = 0;
    auto loop = [&]() -> Task {
        for (;;) {
            ++steps;
            co_await waitFrame();
        }
    };
    keeper->addComponent<Plain>()->startTask(loop());
    World::runFrames(3, 0.1f);
    EXPECT_EQ(hookRuns, 3);
    // Destroys the surviving object as well, so keeper is invalid from here on. The loop's 1 + 3
    // steps and the hook's 3 runs must not grow in the frames that follow.
    World::reset();
    EXPECT_EQ(scenes::count(), 0);
    EXPECT_EQ(findObject("Keeper"), nullptr);
    EXPECT_EQ(time::frameCount(), 0);
    EXPECT_EQ(time::sinceStart(), 0);
    World::runFrames(2, 0.1f);
    EXPECT_EQ(hookRuns, 3);
    EXPECT_EQ(steps, 4);
    // Scene registrations are kept across a reset, unlike the loaded scenes themselves.
    EXPECT_TRUE(scenes::isRegistered("Title"));
}

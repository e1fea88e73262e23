// Hours of game time of random use of the list and the page, headless and on the real data,
// run the way `galardex --headless` runs (frames on a fixed time, drawn only now and then,
// as for screenshots): the resident memory may grow by at most 20 MB after the warm-up.
// Opt-in, as it runs for minutes:
//   GALARDEX_SOAK_HOURS=6 build/tests/soak/dex_soak_test
// (GALARDEX_SOAK_SEED picks another sequence; GALARDEX_SOAK_FRAME the frame time, 1/60 s).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/scenes/scenes.h"
#include "app/store/poke_data_from_json.h"
#include "engine/ads/ads.h"
#include "engine/audio/audio.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/render/render.h"
#include "engine/ui/draw.h"
#include "tests/support/engine_test.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// An unset or empty variable gives the fallback. Text that is not a number reads as 0 through
// atof, which for the hours means that the test is skipped.
double envNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

double residentMb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    // statm counts in pages, with the total size first and the resident part second. With pages of
    // 4096 bytes, 25600 resident pages are 100 MB.
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The first active object under root whose name starts with prefix.
Object* findActive(Object* root, const std::string& prefix) {
    // An inactive object ends the search of its branch, as nothing below it can be active.
    if (!root->activeInHierarchy()) return nullptr;
    // rfind from position 0 can match only at the start of the name. A parent is tested before its
    // children, so an outer match wins over one inside it.
    if (root->name().rfind(prefix, 0) == 0) return root;
    for (Object* child : root->children())
        if (Object* hit = findActive(child, prefix)) return hit;
    return nullptr;
}

Object* active(const std::string& prefix) {
    for (Object* root : detail::allRootsInOrder())
        if (Object* hit = findActive(root, prefix)) return hit;
    return nullptr;
}

// Goes on below a match, unlike findActive, so nested matches are gathered too, parents first. It
// adds to out without clearing it, which lets tap() call it for one root after another.
void collectActive(Object* o, const std::string& prefix, std::vector<Object*>& out) {
    if (!o->activeInHierarchy()) return;
    if (o->name().rfind(prefix, 0) == 0) out.push_back(o);
    for (Object* child : o->children()) collectActive(child, prefix, out);
}

class Soak {
public:
    Soak(unsigned seed, float dt) : rng_(seed), dt_(dt) {}

    // Moves the world and the sound by the same step, so both follow game time and not the clock.
    // At 1/60 s about one frame in 3600 is drawn. renderer_ must be set before the first call.
    void frame() {
        World::frame(dt_);
        audio::advanceOffline(dt_);
        // As a headless run: frames are counted, and drawn once a game minute.
        if (++frames_ % static_cast<long long>(60 / dt_) == 0)
            ui::drawFrame(*renderer_);
        else
            renderer_->skipFrame();
    }
    // Runs whole frames until the time is reached: 0.2 s at 1/60 s takes 12 frames, and a time
    // shorter than one frame still takes one.
    void wait(double seconds) {
        for (double t = 0; t < seconds; t += dt_) frame();
    }
    // Taps one of the active objects of that name, picked at random.
    bool tap(const std::string& prefix) {
        // The objects are gathered anew for each tap, as an earlier frame may have hidden or
        // destroyed some. With no match the result is false and no frame runs.
        std::vector<Object*> all;
        for (Object* root : detail::allRootsInOrder()) collectActive(root, prefix, all);
        if (all.empty()) return false;
        Object* o = all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
        input::addTap(o->worldRect().center());
        // The tap is played at once. The result true means that it was sent to the object's
        // centre, not that a control there took it.
        frame();
        ++taps_;
        return true;
    }
    long long taps() const { return taps_; }
    long long pages() const { return pages_; }
    // Gives 0 to n - 1, so n must be at least 1. The random choices all go through here, so one
    // seed gives one sequence of draws.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    double seconds() const { return frames_ * static_cast<double>(dt_); }

    // One thing a user does, then a pause.
    void act() {
        app::PokeDataFromJSON* dex = app::PokeDataFromJSON::dex;
        // Two loaded scenes are taken to mean that a page is open over the list. Cases 1 to 7
        // check this to leave alone the controls of the other view.
        const bool onPage = scenes::count() >= 2;
        // Ten equal chances: the page's controls have two of them, and 9 falls to default, which
        // only pauses.
        switch (pick(10)) {
            case 0:
                input::addTap({static_cast<float>(pick(720)), static_cast<float>(pick(1280))});
                frame();
                break;
            case 1:  // an order
                // Each step needs what the tap before it opened, hence the pauses between them. A
                // control that is not found ends the sequence.
                if (!onPage && tap("SortButton")) {
                    wait(0.3);
                    if (tap("sortDrop")) {
                        wait(0.3);
                        tap("Item " + std::to_string(pick(4)) + ":");
                    }
                }
                break;
            case 2:  // a type
                if (!onPage && tap("filterDrop")) {
                    wait(0.3);
                    // Picks 0 to 18. The colon closes the number, so "Item 1:" does not also match
                    // "Item 10:".
                    tap("Item " + std::to_string(pick(19)) + ":");
                }
                break;
            case 3: {  // a search: a piece of a name, typed, cut short, maybe closed
                if (onPage || !dex || dex->pokemon.empty()) break;
                // An active close button shows that the search is already open, and then it is not
                // opened again.
                if (!active("SearchClose")) tap("SearchButton");
                const std::string& name = dex->pokemon[static_cast<std::size_t>(pick(static_cast<int>(dex->pokemon.size())))].N;
                // Types 1 to 6 bytes from the start of the name, or at most the whole of a shorter
                // one. A name of 4 gives pick(4), so 1 to 4.
                input::addText(name.substr(0, 1 + static_cast<std::size_t>(pick(static_cast<int>(std::min<std::size_t>(name.size(), 6))))));
                frame();
                for (int k = pick(3); k > 0; --k) {
                    input::addBackspace();
                    frame();
                }
                // Two times in three the search stays open, and later actions go on with it.
                if (pick(3) == 0) tap("SearchClose");
                break;
            }
            case 4:  // a fling of the list
                if (!onPage) {
                    // From -3000 to 2999, so the list is flung either way.
                    input::addScroll({360, 700}, static_cast<float>(pick(6000) - 3000));
                    frame();
                }
                break;
            case 5:  // a card
                if (!onPage && tap("CardTemplate")) ++pages_;
                break;
            case 6:
            case 7: {  // the page's controls
                static const char* kControls[] = {"Next", "Back", "Base", "Min", "Max", "Ability0", "Ability1",
                                                  "ChangeForm", "flavorDrop", "CloseButton"};
                // The 10 must equal the number of names in kControls. If the page does not show
                // the chosen control, tap() does nothing and only the pause follows.
                if (onPage) tap(kControls[pick(10)]);
                break;
            }
            case 8:
                // The key has to be down while the frame runs, and is released after it so that it
                // does not stay held through the pause.
                input::pressKey(input::Key::Escape);
                frame();
                input::releaseKey(input::Key::Escape);
                break;
            default: break;
        }
        // Pauses for 0.2 to 2.6 s. This moves game time on in every action, even one that found
        // nothing to tap, and the test's loop needs that to end.
        wait(0.2 + pick(25) / 10.0);
    }

    // Owned here but created by the test, and public so that the test can take a screenshot with
    // it and drop it after the engine.
    std::unique_ptr<render::Renderer> renderer_;

private:
    std::mt19937 rng_;
    float dt_;
    long long frames_ = 0;
    long long taps_ = 0, pages_ = 0;
};

TEST(DexSoak, MemoryStaysFlatOverHoursOfRandomUse) {
    const double hours = envNumber("GALARDEX_SOAK_HOURS", 0);
    if (hours <= 0) GTEST_SKIP() << "opt-in: GALARDEX_SOAK_HOURS=6";
    if (!fs::exists(fs::path(GALARDEX_RESOURCES_DIR) / "Data/pokemonData.json")) GTEST_SKIP() << "no dex resources";
    engine::EngineOptions options = testsupport::quietEngine(44100, 2, true);
    options.resources = GALARDEX_RESOURCES_DIR;
    // The optional lets the test destroy the engine at a chosen point with reset(), before the end
    // of the scope.
    std::optional<engine::Engine> engine(std::in_place, options);
    ads::install();
    app::registerAllScenes();

    Soak soak(static_cast<unsigned>(envNumber("GALARDEX_SOAK_SEED", 15)),
              static_cast<float>(envNumber("GALARDEX_SOAK_FRAME", 1.0 / 60)));
    soak.renderer_ = render::Renderer::createHeadless();
    ASSERT_NE(soak.renderer_, nullptr);
    scenes::load("Dex");
    soak.wait(8);  // start-up and the loading overlay
    ASSERT_NE(app::PokeDataFromJSON::dex, nullptr);
    ASSERT_EQ(app::PokeDataFromJSON::dex->pokemon.size(), 898u);

    // A quarter of the run, but at most 30 minutes: 6 hours give 1800 s and 1 hour gives 900 s.
    const double warmUp = std::min(1800.0, hours * 3600 / 4);
    const auto began = std::chrono::steady_clock::now();
    // An atWarmUp of 0 means not measured yet. next starts at 0, so the first sample comes right
    // after the first action.
    double atWarmUp = 0, highest = 0, next = 0;
    std::printf("game time  resident\n");
    while (soak.seconds() < hours * 3600) {
        soak.act();
        log::clear();  // the log keeps its latest lines; the soak measures the rest
        if (soak.seconds() < next) continue;
        next += 600;
        const double mb = residentMb();
        // The first sample at or after the warm-up becomes the baseline. Samples are about 600 s
        // apart, so a warm-up of 900 s takes the one near 1200 s.
        if (soak.seconds() >= warmUp && atWarmUp == 0) atWarmUp = mb;
        if (atWarmUp > 0) highest = std::max(highest, mb);
        std::printf("%7.0f min  %6.1f MB  %zu scenes\n", soak.seconds() / 60, mb, scenes::loaded().size());
        std::fflush(stdout);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double final = residentMb();
    std::printf("after the warm-up (%.0f min): %.1f MB; highest %.1f MB; at the end %.1f MB; %lld taps on controls, "
                "%lld pages opened; %.0f s of wall time\n",
                warmUp / 60, atWarmUp, highest, final, soak.taps(), soak.pages(), wall);
    // The highest sample counts, not the last, so growth that has gone again by the end still
    // shows. From a baseline of 300 MB, 318 MB passes and 321 MB fails.
    EXPECT_LE(highest - atWarmUp, 20.0);
    if (const char* shot = std::getenv("GALARDEX_SOAK_SCREENSHOT")) ui::saveScreenshot(*soak.renderer_, shot);
    // No frame runs between this request and the reset, so the engine goes down with the load only
    // just asked for.
    scenes::loadAsync("Title");
    // The engine goes first, so the renderer is still there while it shuts down.
    engine.reset();
    soak.renderer_.reset();
}

}  // namespace

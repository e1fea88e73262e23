/*
 * Steps the advertisement service through its life in simulated time: initialised, loading for
 * about a second, ready, showing, closed, then loading again. The fixture puts a page with one
 * full-screen button under the advertisement and counts the taps that reach it, which tells who
 * received a tap. Time moves only when a test runs frames, so every wait is a number of fixed
 * steps and the order of waits and checks matters. The back key is followed the same way, through
 * a component that notes when it sees the key.
 */
#include <gtest/gtest.h>

#include "engine/ads/ads.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "tests/support/engine_test.h"

namespace {

using namespace engine;

constexpr float kDt = 1.0f / 60;

class AdsTest : public testsupport::EngineTest {
protected:
    int pageTaps = 0;

    AdsTest() : EngineTest(testsupport::quietEngine(true)) {}
    void SetUp() override {
        EngineTest::SetUp();
        // Clears what an earlier test left in the service, since tests here expect it to start out
        // uninitialised.
        ads::reset();
        ads::install();
        // A page with one full-screen button behind wherever the interstitial will be.
        scenes::registerScene("AdsPage", [this](Scene& s) {
            Object* canvas = ui::createCanvas(s, "Canvas");
            Object* b = s.createObject("PageButton", canvas);
            // Anchors at opposite corners with no extra size make the button cover its parent, so
            // a tap anywhere that nothing above takes is counted.
            b->transform().anchorMin = {0, 0};
            b->transform().anchorMax = {1, 1};
            b->transform().sizeDelta = {0, 0};
            b->addComponent<ui::Image>();
            b->addComponent<ui::Button>()->onClick.addListener([this] { ++pageTaps; });
        });
        scenes::load("AdsPage");
    }
    void TearDown() override {
        ads::reset();
        EngineTest::TearDown();
    }
    static void seconds(double s) { World::runSeconds(s, kDt); }
    static void tap(Vec2 p) {
        // The tap is only queued here; the frame that follows delivers it, so callers can check
        // its effect at once.
        input::addTap(p);
        World::frame(kDt);
    }
};

TEST_F(AdsTest, ValidGameIdsAreSevenDecimalDigits) {
    // The last two inputs have seven characters but start with a blank or a sign, so checking the
    // length alone, or parsing as a number, would not be enough.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"1234567", "1234567"}, {"123456", ""}, {"12345678", ""}, {"12a4567", ""}, {"", ""},
                 {" 123456", ""}, {"-123456", ""}};
    for (auto& c : cases) EXPECT_EQ(ads::validGameId(c.in), c.out) << c.in;
}

TEST_F(AdsTest, WithoutIdentifierNeverReady) {
    ads::initialize("", false);
    EXPECT_TRUE(ads::isInitialized());
    seconds(5);
    EXPECT_FALSE(ads::isReady());
    ads::show(ads::kDefaultPlacement);
    EXPECT_EQ(findObject("Interstitial"), nullptr);
}

TEST_F(AdsTest, ReadyOneSecondAfterInitialise) {
    EXPECT_FALSE(ads::isInitialized());
    ads::initialize("1234567", false);
    // 0.9 and then 1.1 seconds in total lie on either side of the one-second load.
    seconds(0.9);
    EXPECT_FALSE(ads::isReady());
    seconds(0.2);
    EXPECT_TRUE(ads::isReady());
}

TEST_F(AdsTest, InterstitialSwallowsTapsAndClosesAfterItsDelay) {
    ads::initialize("1234567", false);
    seconds(1.1);
    ads::show(ads::kDefaultPlacement);
    World::frame(kDt);
    Object* ad = findObject("Interstitial");
    ASSERT_NE(ad, nullptr);
    EXPECT_TRUE(ads::isShowing());
    EXPECT_FALSE(ads::isReady());  // one at a time

    tap({100, 1200});  // on the backdrop, above the page's button
    EXPECT_EQ(pageTaps, 0);
    EXPECT_EQ(findObject("AdClose"), nullptr);  // the close control waits three seconds

    seconds(3.1);
    Object* closeControl = findObject("AdClose");
    ASSERT_NE(closeControl, nullptr);
    tap(closeControl->worldRect().center());
    // One more frame runs before the lookup, so the object need not be gone within the frame of
    // the tap itself.
    World::frame(kDt);
    EXPECT_EQ(findObject("Interstitial"), nullptr);
    EXPECT_EQ(pageTaps, 0);

    tap({360, 640});  // the page takes taps again
    // Exactly one: the tap on the close control did not fall through to the page either.
    EXPECT_EQ(pageTaps, 1);

    EXPECT_FALSE(ads::isReady());
    seconds(ads::kReloadSeconds + 0.1);
    EXPECT_TRUE(ads::isReady());
}

// The app's side of the back key: notes a back key reaching it.
struct Reader : ComponentOf<Reader> {
    // Must be set before the first frame, as update() writes through it unchecked.
    bool* seen = nullptr;
    // Keeps an earlier true, so a press is still noted after later frames; the test clears it
    // between presses.
    void update() override { *seen = *seen || input::backKeyDown(); }
    const char* typeName() const override { return "Reader"; }
    template <class F>
    void fields(F&) {}
};

// The back key is the interstitial's while it shows: used up before its close control
// shows, closing it after; without an interstitial the app gets it.
TEST_F(AdsTest, InterstitialTakesTheBackKeyAndClosesOnceItsCloseControlShows) {
    // Press and release get a frame each, so the next call is a new key press and not one still
    // held.
    auto pressBack = [] {
        input::pressKey(input::Key::Escape);
        World::frame(kDt);
        input::releaseKey(input::Key::Escape);
        World::frame(kDt);
    };
    // The app's side: a component that notes a back key reaching it.
    bool seenByApp = false;
    scenes::registerScene("BackReader", [&seenByApp](Scene& s) {
        s.createObject("Reader")->addComponent<Reader>()->seen = &seenByApp;
    });
    scenes::load("BackReader", LoadMode::Additive);
    pressBack();
    EXPECT_TRUE(seenByApp);

    ads::initialize("1234567", false);
    seconds(1.1);
    ads::show(ads::kDefaultPlacement);
    World::frame(kDt);
    seenByApp = false;
    pressBack();
    EXPECT_TRUE(ads::isShowing());
    EXPECT_FALSE(seenByApp);
    seconds(3.1);
    pressBack();
    EXPECT_FALSE(ads::isShowing());
    EXPECT_FALSE(seenByApp);
    pressBack();
    EXPECT_TRUE(seenByApp);
}

TEST_F(AdsTest, InterstitialSurvivesASceneChangeBehindIt) {
    ads::initialize("1234567", false);
    seconds(1.1);
    ads::show(ads::kDefaultPlacement);
    // Replaces the page with a fresh copy of itself while the advertisement shows; two frames let
    // the load take effect.
    scenes::loadAsync("AdsPage");
    World::frame(kDt);
    World::frame(kDt);
    EXPECT_NE(findObject("Interstitial"), nullptr);
}

}  // namespace

/*
 * Runs the app's title, list and pages with the advertisement service installed, and checks when
 * they initialise it and when they show an advertisement. Opening the title or a first page
 * initialises the service, and returns from a page to the list are counted until the fifth shows
 * one. The remaining tests open the title twice to look for duplicated long-lived objects, and
 * steer its walking figure through the input axis.
 */
#include <gtest/gtest.h>

#include "app/entry/dex_handler.h"
#include "app/title/poke_manager.h"
#include "engine/ads/ads.h"
#include "engine/core/animator.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "tests/dex/dex_fixture.h"

namespace {

using namespace engine;
using dextest::DexTest;

constexpr const char* kNotReady = "Interstitial ad not ready at the moment! Please try again later!";

class AdvertisingTest : public DexTest {
protected:
    void SetUp() override {
        DexTest::SetUp();
        ads::reset();
        ads::install();
        // This count is static and outlives a test; left over, it would move the fifth return.
        app::DexHandler::returnsToList = 0;
        // Set before any screen opens, because opening one is what initialises the service.
        settings::setAdGameId("1234567");
        if (!useBuiltResources()) GTEST_SKIP() << "the generated resources are not built";
    }
    void TearDown() override {
        settings::setAdGameId("");
        // A test may end with the axis held, which would keep the figure walking in the next one.
        input::clearAxis("Horizontal");
        ads::reset();
        DexTest::TearDown();
    }
    // Counts managers on root objects only, among the surviving objects and in the active scene; a
    // scene that is null adds none.
    static int managers() {
        int n = 0;
        for (Scene* s : {scenes::survivors(), scenes::active()})
            for (Object* root : s ? s->roots() : std::vector<Object*>{})
                if (root->getComponent<app::PokeManager>()) ++n;
        return n;
    }
};

TEST_F(AdvertisingTest, TitleSetsUpTheServiceAndItsControlShowsTheAdvertisementOnceReady) {
    openTitle();
    EXPECT_TRUE(ads::isInitialized());
    EXPECT_EQ(ads::initializeCount(), 1);

    tap("ShowAd");
    EXPECT_TRUE(log::contains(kNotReady));
    EXPECT_EQ(findObject("Interstitial"), nullptr);

    runSeconds(1.1);
    tap("ShowAd");
    frame();
    ASSERT_NE(findObject("Interstitial"), nullptr);

    // A tap on the start button under the advertisement does not start the way into the list.
    tapObject(*object("StartApp"));
    // Leaves time for a start that is not immediate to show up before the list's card is looked
    // for.
    runSeconds(2.5);
    EXPECT_FALSE(object("gasly"));
    ads::close();
    frame();
    EXPECT_EQ(findObject("Interstitial"), nullptr);
}

TEST_F(AdvertisingTest, PageInitialisesTheServiceAtMostOnceOverSeveralOpenings) {
    openDex();
    EXPECT_FALSE(ads::isInitialized());
    for (int k = 0; k < 3; ++k) {
        openPage("001");
        closePageWithBack();
    }
    EXPECT_TRUE(ads::isInitialized());
    EXPECT_EQ(ads::initializeCount(), 1);
}

TEST_F(AdvertisingTest, EveryFifthReturnToTheListShowsTheAdvertisementAndItTakesTheTaps) {
    openDex();
    openPage("001");
    // Without this wait the fifth return could find nothing loaded, and the test would fail for a
    // reason other than the count.
    runSeconds(1.1);  // the advertisement loads meanwhile
    closePageWithBack();
    // k is the number of the return: the first was above, these are two to four, and the fifth
    // follows the loop.
    for (int k = 2; k <= 4; ++k) {
        openPage("001");
        closePageWithBack();
        EXPECT_EQ(findObject("Interstitial"), nullptr) << "return " << k;
    }
    openPage("001");
    closePageWithBack();
    ASSERT_NE(findObject("Interstitial"), nullptr);

    // The list behind it takes no tap: a card opens no page.
    tapObject(*cardShowing("001"));
    runSeconds(1);
    EXPECT_EQ(scenes::get("DexJSON"), nullptr);
}

TEST_F(AdvertisingTest, OpeningTheTitleAgainKeepsOneManagerAndOneTitleTheme) {
    openTitle();
    EXPECT_EQ(managers(), 1);
    scenes::loadAsync("Title");
    frame();
    frame();
    EXPECT_EQ(managers(), 1);
    int playing = 0;
    for (Object* root : scenes::survivors()->roots())
        for (auto* source : root->getComponents<audio::AudioSource>()) playing += source->isPlaying();
    EXPECT_EQ(playing, 1);
}

TEST_F(AdvertisingTest, TheTitleFigureWalksWhileTheAxisIsHeldAndStandsWhenLetGo) {
    openTitle();
    Object* walker = object("Walker");
    ASSERT_NE(walker, nullptr);
    auto* anim = walker->getComponent<Animator>();
    const float x0 = walker->transform().localPosition.x;

    input::setAxis("Horizontal", 1);
    for (int k = 0; k < 30; ++k) frame();
    // The figure moves 4 units per frame, not per second: 30 frames take it 120 to the right.
    EXPECT_FLOAT_EQ(walker->transform().localPosition.x, x0 + 30 * 4);
    EXPECT_EQ(anim->currentMotion()->name, "walk-right");
    // Away from the middle the hint above the figure turns towards the camera.
    EXPECT_NE(object("WalkHint")->transform().localEulerAngles.y, 0);

    input::setAxis("Horizontal", 0);
    frame();
    frame();
    // Standing keeps the direction last walked.
    EXPECT_EQ(anim->currentMotion()->name, "idle-right");

    input::setAxis("Horizontal", -1);
    frame();
    frame();
    EXPECT_EQ(anim->currentMotion()->name, "walk-left");
}

}  // namespace

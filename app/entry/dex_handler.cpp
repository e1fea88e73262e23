/*
 * Runs the entry page from its fade-in to its unloading. When the page wakes, a task has the page
 * drawer fill it, waits for the fade and then wires the change-form button. The back key closes
 * one open layer at a time and leaves only when none is left; leaving fades the page out before
 * its scene goes. On destruction the page drawer is told to drop its pointers to the page's
 * widgets.
 */
#include "app/entry/dex_handler.h"

#include "app/entry/mark_controls.h"

#include "app/common/advertising.h"
#include "app/common/fade.h"
#include "app/entry/page_drawer.h"
#include "app/entry/panel_tabs.h"
#include "engine/ads/ads.h"
#include "engine/core/description.h"
#include "engine/core/platform.h"
#include "engine/core/scene.h"
#include "engine/core/task.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"

namespace app {

int DexHandler::returnsToList = 0;

void DexHandler::awake() {
    startTask(Load());

    if (advertisingGameIdApplies()) gameId = advertisingGameId();
    if (engine::ads::isInitialized()) return;
    testMode = false;
    engine::ads::initialize(gameId, testMode);
}

void DexHandler::ShowInterstitialAd() {
    showInterstitialAd(mySurfacingId);
}

engine::Task DexHandler::Load() {
    if (auto* d = PageDrawer::page) d->OnDexPageLoaded();
    if (fade) {
        fade->FadeIn();
        co_await engine::waitUntil([this] { return fade->fadedIn; });
        fade->fadedIn = false;
    }
    shown_ = true;
    if (ChangeForm)
        ChangeForm->onClick.addListener([] {
            if (auto* d = PageDrawer::page) d->showNextForm();
        });
}

void DexHandler::ReturnToDexList() {
    // A second tap or back key during the fade-out would otherwise count the return twice and
    // unload the scene twice.
    if (leaving_) return;
    leaving_ = true;
    // The page fading out takes no more taps.
    if (fade && fade->ui) fade->ui->interactable = false;
    startTask(ExitingScreen());
    // The counter is static and so outlives the page: the 5th, 10th and 15th return show an
    // advertisement.
    if (++returnsToList % kReturnsPerAdvertisement == 0) ShowInterstitialAd();
}

void DexHandler::closeTopMost() {
    if (marks && marks->editorOpen() && !leaving_) {
        marks->closeEditor();
        return;
    }
    if (abPanel && abPanel->object().activeSelf() && !leaving_) {
        AbPanelExit();
        return;
    }
    if (panels && !leaving_ && panels->closeTopMost()) return;
    ReturnToDexList();
}

engine::Task DexHandler::ExitingScreen() {
    if (fade) {
        fade->FadeOut();
        co_await engine::waitUntil([this] { return fade->fadedOut; });
    }
    // LoadDexPage put the mask up and an opened page leaves it up, so it has to come down here.
    if (auto* d = PageDrawer::page)
        if (engine::Object* mask = d->cards().ClickMask) mask->setActive(false);
    engine::scenes::unloadAsync("DexJSON");
}

void DexHandler::QuitApp() {
    engine::platform::quit();
}

void DexHandler::AbPanelExit() {
    if (abPanel) abPanel->object().setActive(false);
}

void DexHandler::onDestroy() {
    if (auto* d = PageDrawer::page) d->forgetPage(this);
}

}  // namespace app

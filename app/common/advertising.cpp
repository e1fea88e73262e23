/*
 * Thin layer over the engine's settings, platform and advertisement services, used to pass a game
 * identifier and to show a placement.
 */
#include "app/common/advertising.h"

#include "engine/ads/ads.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/settings.h"

namespace app {

bool advertisingGameIdApplies() {
    // Android counts even when the setting is empty, so advertisingGameId() can then return an
    // empty string.
    return engine::platform::isAndroid() || !engine::settings::adGameId().empty();
}

std::string advertisingGameId() {
    return engine::settings::adGameId();
}

void showInterstitialAd(const std::string& placement) {
    if (engine::ads::isReady()) {
        engine::ads::show(placement);
        return;
    }
    engine::log::info("Interstitial ad not ready at the moment! Please try again later!");
}

}  // namespace app

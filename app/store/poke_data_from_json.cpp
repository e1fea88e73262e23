#include "app/store/poke_data_from_json.h"

#include "app/store/user_data.h"
#include "app/entry/dex_handler.h"
#include "app/list/card_index.h"
#include "app/list/card_pooling.h"
#include "app/list/query_dex.h"
#include "app/list/search_handler.h"
#include "engine/core/description.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/scene.h"

namespace app {

PokeDataFromJSON* PokeDataFromJSON::dex = nullptr;

void PokeDataFromJSON::awake() {
    startUp();
}

void PokeDataFromJSON::startUp() {
    engine::input::setMultiTouch(false);
    engine::log::info("Started");
    engine::scenes::loadAsync("Loading", engine::LoadMode::Additive);
    // Entering the list again makes a new store: the earlier one, whose list went with its
    // scene, goes, so one store holds the cards (as one title manager plays the theme).
    if (dex && dex != this) {
        userStore_ = std::move(dex->userStore_);
        engine::destroy(&dex->object());
    }
    if (!userStore_) userStore_ = openUserStore();
    userData = userStore_.get();
    dex = this;
    page = this;
    CardIndex::formSwitch = this;
    engine::scenes::dontDestroyOnLoad(&object());
    watchList();
    pool = object().getComponent<CardPooling>();
    auto* query = object().getComponent<queryDex>();
    if (query) {
        query->cards = this;
        query->offerOrders();
    }
    order = query;
    if (auto* search = object().getComponent<SearchHandler>()) search->cards = this;
    if (!GetAllPokemon()) return;
    // The cards are laid out and the list area's occlusion helper initialised on them.
    makeCards(object().position(), [] {
        if (dex) dex->LoadDexPage();
    });
    if (query) query->MountFilterDrop();
    fullyLoaded = true;
    startTask(ReadExtras());
}

engine::Task PokeDataFromJSON::ReadExtras() {
    // The list's first frame is drawn first, whether the scene came in a frame or before one.
    co_await engine::waitFrame();
    co_await engine::waitFrame();
    readExtras();
}

void PokeDataFromJSON::readExtras() {
    if (extras.loaded() || ExtrasData.empty()) return;
    const TextResource file = TextResource::load(ExtrasData);
    if (!file.text) {
        engine::log::warning(ExtrasData + ": the file is missing; pages show no matchups, evolutions or moves");
        return;
    }
    if (!loadExtras(file, extras)) return;
    CardList::extrasArrived();
    PageDrawer::extrasArrived();
}

bool PokeDataFromJSON::GetAllPokemon() {
    return loadDex({pokemonData, DetailsData, GalarData, AbData}, *this, galar, infoData);
}

void PokeDataFromJSON::ConvertGalarToNational(const std::vector<GalarPokemon>& galardex) {
    convertGalarToNational(galardex, pokemon);
    indexRecords();
}

void PokeDataFromJSON::forgetList() {
    CardList::forgetList(object());
}

void PokeDataFromJSON::update() {
    if (userStore_) userStore_->pump();
    // Another scene replaced the list (the online page, the title): nothing here to show,
    // and the back key belongs to that scene.
    if (listGone()) {
        forgetList();
        return;
    }
    refreshMarks();
    if (!engine::input::backKeyDown()) return;
    if (pageOpening()) return;  // the page is on its way; it takes the next press
    if (engine::scenes::count() == 2) {
        if (DexHandler* h = handler.get()) h->closeTopMost();
        return;
    }
    engine::platform::quit();
}

void PokeDataFromJSON::onDestroy() {
    if (dex == this) dex = nullptr;
    if (page == this) page = nullptr;
    if (CardIndex::formSwitch == this) CardIndex::formSwitch = nullptr;
}

std::vector<int> PokeDataFromJSON::listedIds() const {
    std::vector<int> ids;
    ids.reserve(currentList.size());
    if (!listGone())
        for (const CardIndex* card : currentList) ids.push_back(card->id);
    return ids;
}

}  // namespace app

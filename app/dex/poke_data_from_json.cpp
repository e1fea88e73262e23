/*
 * Reads four JSON texts into the records of the dex store, makes a card for each record in the
 * main list, and answers the back key afterwards. awake() runs startUp(), which makes this store
 * the current one, fills the records through GetAllPokemon() and goes on to the cards only if that
 * succeeded. National records come first in the main list, regional ones follow, and forms have a
 * list of their own; the id look-ups hold positions in both. The store outlives the list's scene,
 * so update() watches for the list's end and drops the pointers into it.
 */
#include "app/dex/poke_data_from_json.h"

#include <charconv>

#include "app/entry/dex_handler.h"
#include "app/list/card_index.h"
#include "app/list/card_pooling.h"
#include "app/list/name_order.h"
#include "app/list/query_dex.h"
#include "app/list/search_handler.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/json/json.h"

namespace app {

PokeDataFromJSON* PokeDataFromJSON::dex = nullptr;

namespace {

// GetAllPokemon() needs a member for each number from 1 to 807 and from 10001 to 10157; one gap
// ends the load. Raising the first bound also calls for that many elements in "pokemon-species".
constexpr int kNationalCount = 807;
constexpr int kFirstForm = 10001;
constexpr int kLastForm = 10157;

// The member name as a number, when it is written in decimal without leading zeros.
std::optional<int> memberNumber(std::string_view key) {
    // The whole key has to be used up: "25" gives 25, while "25a", an empty key and a number too
    // big for an int give nothing.
    int n = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
    if (ec != std::errc{} || end != key.data() + key.size() || key.empty()) return std::nullopt;
    // Otherwise "007" and "7" would compete for the same slot. A plain "0" passes here and is
    // dropped by the range checks of the caller.
    if (key.size() > 1 && key[0] == '0') return std::nullopt;
    // from_chars accepts a minus sign, so "-5" would get this far as a number.
    if (key[0] == '-' || key[0] == '+') return std::nullopt;
    return n;
}

bool parseFile(const TextResource& file, engine::json::Document& doc) {
    if (!file.text) {
        engine::log::error(file.name + ": the file is missing");
        return false;
    }
    if (auto err = engine::json::parse(*file.text, doc)) {
        engine::log::error(file.name + ": not valid JSON at byte " + std::to_string(err->offset) + ": " +
                           err->message);
        return false;
    }
    return true;
}

// Puts the place in front of the reader's message: with where as member "25" and the failing key
// St, the log line reads member "25" St: and then the message. Either part may be empty, and the
// separators go with it.
template <class T>
bool mapValue(const TextResource& file, const std::string& where, const engine::json::Value& v, T& out) {
    if (auto err = engine::json::read(v, out)) {
        std::string at = where;
        if (!err->key.empty()) at += (at.empty() ? "" : " ") + err->key;
        engine::log::error(file.name + ": " + (at.empty() ? "" : at + ": ") + err->message);
        return false;
    }
    return true;
}

// The regional index and the ability effects add to a list that stands without them: a file
// that lacks its array gets one line, and start-up goes on without what it would have given.
bool hasArray(const TextResource& file, const engine::json::Value& root, const char* key, const char* without) {
    if (root[key].isArray()) return true;
    engine::log::error(file.name + ": no array \"" + key + "\"" + (root.isObject() ? "" : " (the file holds no object)") +
                       "; " + without);
    return false;
}

}  // namespace

TextResource TextResource::load(const std::string& resourceName) {
    return {resourceName, engine::resources::loadText(resourceName)};
}

// The text is set even when it is empty, so parseFile() hands it to the parser instead of
// reporting a missing file.
TextResource TextResource::of(std::string name, std::string text) {
    return {std::move(name), std::make_shared<const std::string>(std::move(text))};
}

void PokeDataFromJSON::awake() {
    startUp();
}

void PokeDataFromJSON::startUp() {
    engine::input::setMultiTouch(false);
    engine::log::info("Started");
    engine::scenes::loadAsync("Loading", engine::LoadMode::Additive);
    // Entering the list again makes a new store: the earlier one, whose list went with its
    // scene, goes, so one store holds the cards (as one title manager plays the theme).
    if (dex && dex != this) engine::destroy(&dex->object());
    dex = this;
    engine::scenes::dontDestroyOnLoad(&object());
    // The store stays when scenes change, but the list does not. The flag records that there was a
    // list at all, so an empty handle later means that it went, not that it was never set.
    list_ = engine::Handle<engine::Object>(DexList);
    watchingList_ = DexList != nullptr;
    if (!GetAllPokemon()) return;
    makeCards();
    if (DexArea)
        if (auto* occlusion = DexArea->getComponent<engine::ui::ScrollOcclusion>()) occlusion->init();
    if (auto* query = object().getComponent<queryDex>()) query->MountFilterDrop();
    fullyLoaded = true;
}

void PokeDataFromJSON::makeCards() {
    auto* pool = object().getComponent<CardPooling>();
    if (!CardTemplate || !DexList || !pool || !pool->cardList) {
        engine::log::error("PokeDataFromJSON: the card template, the list or the card pool is not set");
        return;
    }
    const engine::Vec3 at = object().position();
    currentList.reserve(pokemon.size());
    for (const PokemonData& poke : pokemon) {
        engine::Object* card = engine::instantiate(*CardTemplate, at, pool->cardList);
        card->transform().localEulerAngles = {};
        pool->AddToPool(card);
        DrawCard(card, poke);
        // The listener captures nothing and looks up the store at the click, so it reaches
        // whichever store is current then and does nothing when there is none.
        if (auto* button = card->getComponent<engine::ui::Button>())
            button->onClick.addListener([] {
                if (dex) dex->LoadDexPage();
            });
        if (auto* mask = card->getComponent<engine::ui::Mask>()) mask->showMaskGraphic = true;
    }
}

// Stops at the first error and returns false, leaving what was filled so far in place. The record
// lists are appended to, not cleared, so it is meant to run once for a store.
bool PokeDataFromJSON::GetAllPokemon() {
    engine::json::Document national;
    engine::json::Document details;
    if (!parseFile(pokemonData, national)) return false;
    if (!parseFile(DetailsData, details)) return false;

    engine::json::Document regional;
    galar = GalarDex{};
    if (!parseFile(GalarData, regional)) return false;
    // A missing array skips the mapping and the load goes on with no regional records; an array
    // that is there but does not map ends it.
    if (hasArray(GalarData, regional.root(), "pokedex", "the list goes on without regional records") &&
        !mapValue(GalarData, "", regional.root(), galar))
        return false;

    const engine::json::Value species = details.root()["pokemon-species"];
    if (!species.isArray()) {
        engine::log::error(DetailsData.name + ": no array \"pokemon-species\"");
        return false;
    }
    infoData.reserve(species.size());
    std::size_t index = 0;
    // Elements are matched to national records by position alone: element 0 belongs to number 1,
    // element 806 to number 807. Their order in the file therefore matters.
    for (engine::json::Value element : species.items()) {
        PokeSpecieData info;
        if (!mapValue(DetailsData, "\"pokemon-species\"[" + std::to_string(index++) + "]", element, info))
            return false;
        infoData.push_back(std::move(info));
    }

    const engine::json::Value members = national.root()["pokemon"];
    if (!members.isObject()) {
        engine::log::error(pokemonData.name + ": no object \"pokemon\"");
        return false;
    }
    engine::log::info(std::to_string(members.size()));

    // One pass over the members; the first member of each name counts, as a look-up would.
    std::vector<engine::json::Value> nationalSlots(kNationalCount + 1);
    // One slot for each form number, 157 in all: 10001 goes to slot 0 and 10157 to slot 156.
    std::vector<engine::json::Value> formSlots(kLastForm - kFirstForm + 1);
    for (engine::json::Member member : members.members()) {
        const auto n = memberNumber(member.key);
        // Members with other names are passed over, and so are numbers outside both ranges, such
        // as 900 or 10158, which leave the slot null.
        if (!n) continue;
        engine::json::Value* slot = nullptr;
        if (*n >= 1 && *n <= kNationalCount) slot = &nationalSlots[*n];
        if (*n >= kFirstForm && *n <= kLastForm) slot = &formSlots[*n - kFirstForm];
        if (slot && !slot->valid()) *slot = member.value;
    }

    pokemon.reserve(kNationalCount + galar.pokedex.size());
    for (int i = 1; i <= kNationalCount; ++i) {
        const std::string key = std::to_string(i);
        if (!nationalSlots[i].valid()) {
            engine::log::error(pokemonData.name + ": member \"" + key + "\" of \"pokemon\" is missing");
            return false;
        }
        if (static_cast<std::size_t>(i - 1) >= infoData.size()) {
            engine::log::error(DetailsData.name + ": \"pokemon-species\" has " + std::to_string(infoData.size()) +
                               " elements, " + std::to_string(kNationalCount) + " are needed");
            return false;
        }
        PokemonData poke;
        if (!mapValue(pokemonData, "member \"" + key + "\"", nationalSlots[i], poke)) return false;
        // Moved, not copied: the element left behind is empty of use, and infoData is cleared at
        // the end of the load.
        poke.info = std::move(infoData[i - 1]);
        pokemon.push_back(std::move(poke));
    }

    // Regional records must come after the national ones: the look-ups keep the first record of an
    // id, so a national record wins over a regional one with the same number.
    ConvertGalarToNational(galar.pokedex);
    galar.pokedex.clear();

    formPokemon.reserve(formSlots.size());
    for (int j = kFirstForm; j <= kLastForm; ++j) {
        const std::string key = std::to_string(j);
        if (!formSlots[j - kFirstForm].valid()) {
            engine::log::error(pokemonData.name + ": member \"" + key + "\" of \"pokemon\" is missing");
            return false;
        }
        PokemonData poke;
        if (!mapValue(pokemonData, "member \"" + key + "\"", formSlots[j - kFirstForm], poke)) return false;
        formPokemon.push_back(std::move(poke));
    }

    engine::json::Document effects;
    AbilityList = AbEffect{};
    if (!parseFile(AbData, effects)) return false;
    if (hasArray(AbData, effects.root(), "abilities", "abilities show no effect texts") &&
        !mapValue(AbData, "", effects.root(), AbilityList))
        return false;

    infoData.clear();
    // The conversion above already indexed the main list, but the forms were not there yet.
    indexRecords();
    return true;
}

void PokeDataFromJSON::ConvertGalarToNational(const std::vector<GalarPokemon>& galardex) {
    for (const GalarPokemon& g : galardex) {
        PokemonData p;
        p.id = g.id;
        p.N = lowerCase(g.name);
        for (int value : g.base_stats) {
            StatsData stat;
            stat.bs = value;
            p.St.push_back(stat);
        }
        for (const std::string& a : g.abilities) {
            // Repeated names are kept once. The hidden mark compares names, not positions, because
            // the last entry may be the repeat that is skipped: A, B, B gives A and a hidden B.
            bool known = false;
            for (const AbilityData& have : p.Ab) known = known || have.n == a;
            if (known) continue;
            AbilityData ability;
            ability.n = a;
            // The regional list holds abilities as bare names, so there is no number to copy.
            ability.id = 0;
            ability.isH = a == g.abilities.back();
            p.Ab.push_back(std::move(ability));
        }
        // The last ability listed is the hidden one only beside others: a lone one is not hidden.
        if (p.Ab.size() == 1) p.Ab[0].isH = false;
        for (const std::string& t : g.types) {
            TypeData type;
            type.n = lowerCase(t);
            p.T.push_back(std::move(type));
        }
        // The namespace is needed: inside this class, FlavorText alone names the text widget, not
        // the record type.
        app::FlavorText flavor;
        flavor.v = "SW/SH";
        flavor.e = g.description;
        p.info = PokeSpecieData{};
        p.info.FTE.push_back(std::move(flavor));
        pokemon.push_back(std::move(p));
    }
    indexRecords();
}

// Stores positions instead of pointers, so growth of the lists does not break the entries.
// try_emplace keeps the first record of an id, and clearing first keeps positions of an earlier
// fill from winning.
void PokeDataFromJSON::indexRecords() {
    pokemonById_.clear();
    formById_.clear();
    pokemonById_.reserve(pokemon.size());
    formById_.reserve(formPokemon.size());
    for (int k = 0; k < static_cast<int>(pokemon.size()); ++k) pokemonById_.try_emplace(pokemon[k].id, k);
    for (int k = 0; k < static_cast<int>(formPokemon.size()); ++k) formById_.try_emplace(formPokemon[k].id, k);
}

// The indexed position is checked against the list's size and the record's id, since the list may
// have changed after indexing. If it does not fit, the list is searched from the front, so an
// unknown id costs a full pass. The pointer returned holds only until the list is changed.
const PokemonData* PokeDataFromJSON::findPokemon(int id) const {
    auto it = pokemonById_.find(id);
    if (it != pokemonById_.end() && it->second < static_cast<int>(pokemon.size()) && pokemon[it->second].id == id)
        return &pokemon[it->second];
    for (const PokemonData& p : pokemon)  // records added without indexRecords()
        if (p.id == id) return &p;
    return nullptr;
}

const PokemonData* PokeDataFromJSON::findForm(int id) const {
    auto it = formById_.find(id);
    if (it != formById_.end() && it->second < static_cast<int>(formPokemon.size()) &&
        formPokemon[it->second].id == id)
        return &formPokemon[it->second];
    for (const PokemonData& p : formPokemon)
        if (p.id == id) return &p;
    return nullptr;
}

bool PokeDataFromJSON::listGone() const {
    return watchingList_ && !list_;
}

// Clears every pointer here that leads into the list's scene, in this store and in the components
// beside it. update() calls it each frame while the list is gone, so it has to bear repeating;
// watchingList_ stays set, which keeps listGone() true.
void PokeDataFromJSON::forgetList() {
    currentList.clear();
    DexList = CardTemplate = DexArea = content = ClickMask = nullptr;
    scroll = nullptr;
    if (auto* pool = object().getComponent<CardPooling>()) pool->cardList = nullptr;
    if (auto* query = object().getComponent<queryDex>()) {
        query->stopAllTasks();
        query->ClickMask = query->sortbox = nullptr;
        query->ListFade = nullptr;
        query->filterDrop = query->sortDrop = nullptr;
    }
    if (auto* search = object().getComponent<SearchHandler>()) {
        search->search = nullptr;
        search->noMatch = nullptr;
    }
}

void PokeDataFromJSON::update() {
    // Another scene replaced the list (the online page, the title): nothing here to show,
    // and the back key belongs to that scene.
    if (listGone()) {
        forgetList();
        return;
    }
    if (!engine::input::backKeyDown()) return;
    if (pageOpening_) return;  // the page is on its way; it takes the next press
    // With two scenes loaded the press goes to the entry page, and is used up even if the page's
    // handler is gone. With any other count it quits the app.
    if (engine::scenes::count() == 2) {
        if (DexHandler* page = handler.get()) page->closeTopMost();
        return;
    }
    engine::platform::quit();
}

void PokeDataFromJSON::onDestroy() {
    // A store that was replaced may be destroyed after the new one has taken its place; the check
    // keeps it from clearing the new one's pointer.
    if (dex == this) dex = nullptr;
}

void PokeDataFromJSON::describe(engine::Description& d) const {
    d.add("fullyLoaded", fullyLoaded);
    d.add("currentPoke", currentPoke);
    d.add("pokemon", static_cast<int>(pokemon.size()));
    d.add("formPokemon", static_cast<int>(formPokemon.size()));
    std::vector<int> ids;
    ids.reserve(currentList.size());
    // The cards go with the list, and update() may not have cleared their pointers yet, so they
    // are not read then and the ids are reported as an empty list.
    if (!listGone())
        for (const CardIndex* card : currentList) ids.push_back(card->id);
    d.add("currentList", ids);
}

}  // namespace app

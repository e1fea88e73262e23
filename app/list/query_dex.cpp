#include "app/list/query_dex.h"

#include <algorithm>

#include "app/list/card_index.h"
#include "app/list/card_list.h"
#include "app/list/galar_order.h"
#include "app/list/name_order.h"
#include "app/list/search_handler.h"
#include "engine/core/description.h"

namespace app {

void queryDex::showClickMask(bool on) {
    if (cards && cards->ClickMask) cards->ClickMask->setActive(on);
}

void queryDex::OrderBy() {
    showClickMask(true);
    startTask(SortWithFade(sortDrop ? sortDrop->value() : 0));
}

void queryDex::FilterByType(int) {
    showClickMask(true);
    startTask(FilterType());
}

void queryDex::SwitchSwordShield() {
    if (!galarReady()) return;
    onlySwordShield = !onlySwordShield;
    showClickMask(true);
    startTask(FilterType());
}

bool queryDex::galarReady() const { return cards && cards->records().extras.loaded(); }

void queryDex::extrasArrived() {
    constexpr int option = static_cast<int>(Filter::GalarDex);
    if (!sortDrop || !galarReady() || static_cast<int>(sortDrop->options.size()) != option) return;
    sortDrop->addOptions({"Galar dex"});
}

void queryDex::describe(engine::Description& d) const {
    d.add("onlySwordShield", onlySwordShield);
    d.add("galarReady", galarReady());
}

void queryDex::MountFilterDrop() {
    if (!filterDrop) return;
    std::vector<std::string> names;
    for (int k = 0; k < typeNameCount; ++k) names.emplace_back(typeNameText(static_cast<TypeName>(k)));
    filterDrop->addOptions(names);
}

void queryDex::Sorting(int i) {
    CardList* d = cards;
    if (!d || !d->DexList) return;
    std::vector<CardIndex*> sorted;
    sorted.reserve(d->DexList->childCount());
    for (engine::Object* child : d->DexList->children())
        if (auto* card = child->getComponent<CardIndex>()) sorted.push_back(card);

    switch (static_cast<Filter>(i)) {
        case Filter::NumberAsc:
            std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->id < b->id; });
            break;
        case Filter::NumberDesc:
            std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->id > b->id; });
            break;
        case Filter::AtoZ:
        case Filter::ZtoA: {
            // Keys once per card, then plain byte comparisons.
            std::vector<std::pair<const std::string*, CardIndex*>> keyed;
            keyed.reserve(sorted.size());
            for (CardIndex* card : sorted) keyed.emplace_back(&sortKey(card->name), card);
            if (static_cast<Filter>(i) == Filter::AtoZ)
                std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return *a.first < *b.first; });
            else
                std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return *b.first < *a.first; });
            for (std::size_t k = 0; k < keyed.size(); ++k) sorted[k] = keyed[k].second;
            break;
        }
        case Filter::GalarDex: {
            std::vector<std::pair<std::uint64_t, CardIndex*>> keyed;
            keyed.reserve(sorted.size());
            for (CardIndex* card : sorted) keyed.emplace_back(galarOrderKey(d->records().galarInfo(card->id), card->id), card);
            std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
            for (std::size_t k = 0; k < keyed.size(); ++k) sorted[k] = keyed[k].second;
            break;
        }
        default:
            break;
    }
    FilterReorder(sorted);
    // The records moved across the cards, so the text decides again which cards show:
    // the list is the chosen type's records that match it, in the chosen order.
    if (auto* search = object().getComponent<SearchHandler>()) search->Search();
    d->showListTop();
}

void queryDex::FilterReorder(const std::vector<CardIndex*>& query) {
    CardList* d = cards;
    if (!d || !d->DexList) return;
    std::vector<const PokemonData*> records;
    records.reserve(query.size());
    for (CardIndex* card : query) records.push_back(d->records().findPokemon(card->id));
    const auto& children = d->DexList->children();
    const std::size_t n = std::min(children.size(), records.size());
    for (std::size_t k = 0; k < n; ++k)
        if (records[k]) d->DrawCardInfo(children[k], *records[k]);
}

std::vector<const PokemonData*> queryDex::filterRecords(int v) const {
    std::vector<const PokemonData*> out = recordsOfType(v);
    if (onlySwordShield && cards)
        std::erase_if(out, [this](const PokemonData* p) { return !inSwordShield(cards->records().galarInfo(p->id)); });
    return out;
}

std::vector<const PokemonData*> queryDex::recordsOfType(int v) const {
    std::vector<const PokemonData*> out;
    CardList* d = cards;
    if (!d) return out;
    out.reserve(d->records().pokemon.size());
    if (v <= 0 || v > typeNameCount) {
        for (const PokemonData& p : d->records().pokemon) out.push_back(&p);
        return out;
    }
    const std::string_view wanted = typeNameText(static_cast<TypeName>(v - 1));
    for (const PokemonData& p : d->records().pokemon)
        for (const TypeData& t : p.T)
            if (t.n == wanted) {
                out.push_back(&p);
                break;
            }
    return out;
}

void queryDex::FixList() {
    CardList* d = cards;
    if (!d) return;
    if (d->DexArea)
        if (auto* occlusion = d->DexArea->getComponent<engine::ui::ScrollOcclusion>())
            d->DexArea->destroyComponent(occlusion);
    if (d->DexList) {
        if (auto* layout = d->DexList->getComponent<engine::ui::VerticalLayoutGroup>()) layout->setEnabled(true);
        if (auto* fitter = d->DexList->getComponent<engine::ui::ContentSizeFitter>()) fitter->setEnabled(true);
    }
    if (d->DexArea) d->DexArea->addComponent<engine::ui::ScrollOcclusion>();
    engine::ui::forceLayout();
}

engine::Task queryDex::SortWithFade(int i) {
    if (sortbox) sortbox->setActive(false);
    co_await engine::waitFrame();
    ListFade->FadeOut();
    co_await engine::waitUntil([this] { return ListFade->fadedOut; });
    ListFade->fadedOut = false;
    co_await engine::waitFrame();
    Sorting(i);
    ListFade->FadeIn();
    co_await engine::waitUntil([this] { return ListFade->fadedIn; });
    ListFade->fadedIn = false;
    showClickMask(false);
}

engine::Task queryDex::FilterType() {
    ListFade->FadeOut();
    co_await engine::waitUntil([this] { return ListFade->fadedOut; });
    co_await engine::waitFrame();
    const auto records = filterRecords(filterDrop ? filterDrop->value() : 0);
    if (cards) cards->DrawReorderedDex(records);
    Sorting(sortDrop ? sortDrop->value() : 0);
    FixList();
    co_await engine::waitFrame();
    ListFade->fadedOut = false;
    ListFade->FadeIn();
    co_await engine::waitUntil([this] { return ListFade->fadedIn; });
    ListFade->fadedIn = false;
    showClickMask(false);
}

}  // namespace app

/*
 * Turns choices made in the list's drop-downs and switch into a redrawn card list. Each change
 * raises the click mask and starts a coroutine that fades the list out, redraws through `cards`,
 * fades it in and lowers the mask. A filter change puts the kept records on cards first and sorts
 * second, because ordering only moves records across cards already in the list. Order drop-down
 * options are positions in offered_, not rows of `orders`, so offerOrders must run before an
 * option can be resolved.
 */
#include "app/list/query_dex.h"

#include <algorithm>

#include "app/common/fade.h"
#include "app/language/messages.h"
#include "app/list/card_list.h"
#include "app/list/galar_order.h"
#include "app/list/search_handler.h"
#include "engine/core/description.h"
#include "engine/core/task.h"
#include "engine/ui/dropdown.h"

namespace app {

void queryDex::showClickMask(bool on) {
    if (cards && cards->ClickMask) cards->ClickMask->setActive(on);
}

void queryDex::OrderBy() {
    showClickMask(true);
    // The option is read here, before the fade; FilterType reads its drop-downs only once the list
    // has faded out.
    startTask(SortWithFade(sortDrop ? sortDrop->value() : 0));
}

void queryDex::FilterByType(int) {
    showClickMask(true);
    startTask(FilterType());
}

void queryDex::FilterByMark(int i) {
    // Tested before the mask goes up, since only the coroutine takes it down again.
    if (i < 0 || i >= static_cast<int>(markFilters.size())) return;
    markFilter = markFilters[static_cast<std::size_t>(i)].filter;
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

void queryDex::extrasArrived() { offerOrders(); }

bool queryDex::offers(const Order& order) const {
    switch (order.needs) {
        case OrderNeeds::Extras: return galarReady();
        case OrderNeeds::Nothing: break;
    }
    return true;
}

void queryDex::offerOrders() {
    // Resolved before offered_ is cleared, because the option number has meaning only against the
    // old rows.
    const Filter shown = orderAt(sortDrop ? sortDrop->value() : 0);
    offered_.clear();
    std::vector<std::string> labels;
    for (std::size_t k = 0; k < orders.size(); ++k) {
        if (!offers(orders[k])) continue;
        offered_.push_back(static_cast<Filter>(k));
        labels.emplace_back(language::tr(orders[k].label));
    }
    if (!sortDrop || sortDrop->options == labels) return;
    sortDrop->options = std::move(labels);
    // A row no longer offered gives -1, which falls back to option 0.
    sortDrop->setValueWithoutNotify(std::max(optionOf(shown), 0));
}

Filter queryDex::orderAt(int option) const {
    // With the four rows that need no extras offered, option 4 gives Filter 5, for which orderOf
    // returns null.
    if (option < 0 || option >= static_cast<int>(offered_.size())) return static_cast<Filter>(orders.size());
    return offered_[option];
}

int queryDex::optionOf(Filter order) const {
    const auto at = std::find(offered_.begin(), offered_.end(), order);
    return at == offered_.end() ? -1 : static_cast<int>(at - offered_.begin());
}

void queryDex::MountFilterDrop() {
    if (!filterDrop) return;
    std::vector<std::string> names;
    // recordsOfType reads option 1 as TypeName 0, so these names need exactly one option ahead of
    // them.
    for (int k = 0; k < typeNameCount; ++k) names.emplace_back(typeNameText(static_cast<TypeName>(k)));
    filterDrop->addOptions(names);
}

void queryDex::Sorting(int i) {
    if (!cards || !cards->DexList) return;
    cards->orderCards(orderAt(i));
    // The records moved across the cards, so the text decides again which cards show:
    // the list is the chosen type's records that match it, in the chosen order.
    if (auto* search = object().getComponent<SearchHandler>()) search->Search();
    cards->showListTop();
}

void queryDex::FilterReorder(const std::vector<CardIndex*>& query) {
    if (cards) cards->drawOrderOf(query);
}

std::vector<const PokemonData*> queryDex::filterRecords(int v) const {
    if (!cards) return {};
    std::vector<const PokemonData*> out = cards->recordsOfType(v);
    if (onlySwordShield)
        std::erase_if(out, [this](const PokemonData* p) { return !inSwordShield(cards->records().galarInfo(p->id)); });
    if (markFilter != MarkFilter::All) {
        const collection::Store* marks = cards->userData;
        // Without a store every mark is null: NotCaught keeps all records, Caught and Favourites
        // none.
        std::erase_if(out, [&](const PokemonData* p) { return !keeps(markFilter, marks ? marks->markOf(p->id) : nullptr); });
    }
    return out;
}

void queryDex::FixList() {
    if (cards) cards->relayout();
}

engine::Task queryDex::SortWithFade(int i) {
    if (sortbox) sortbox->setActive(false);
    co_await engine::waitFrame();
    ListFade->FadeOut();
    co_await engine::waitUntil([this] { return ListFade->fadedOut; });
    // Cleared by the waiter, so that a leftover flag cannot end the next change's wait early.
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
    // Comes after Sorting, whose search may hide cards and so change what is laid out.
    FixList();
    co_await engine::waitFrame();
    ListFade->fadedOut = false;
    ListFade->FadeIn();
    co_await engine::waitUntil([this] { return ListFade->fadedIn; });
    ListFade->fadedIn = false;
    showClickMask(false);
}

}  // namespace app

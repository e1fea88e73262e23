#pragma once
#include <vector>

#include "app/list/mark_filter.h"
#include "app/list/orders.h"
#include "engine/core/object.h"

namespace engine::ui {
class Dropdown;
}  // namespace engine::ui

namespace app {

class CardIndex;
class CardList;
class Fade;
struct PokemonData;

// The list's order, type filter and "In Sword/Shield" switch, each change faded out and in
// behind the click mask. The "Galar dex" order and the switch need the extras: the order
// is offered and the switch answers once they are read.
class queryDex : public engine::ComponentOf<queryDex> {
public:
    engine::Object* ClickMask = nullptr;
    engine::Object* sortbox = nullptr;
    Fade* ListFade = nullptr;
    engine::ui::Dropdown* filterDrop = nullptr;
    engine::ui::Dropdown* sortDrop = nullptr;
    CardList* cards = nullptr;  // the list it orders and filters; set by the dex store
    // The switch's state: only the monsters in Sword/Shield are listed.
    bool onlySwordShield = false;
    // Which of the player's marks the list keeps, and its drop-down (markFilters' options).
    MarkFilter markFilter = MarkFilter::All;
    engine::ui::Dropdown* markDrop = nullptr;

    void OrderBy();
    void FilterByType(int i);
    // Option i of the mark drop-down (markFilters' row i) filters the list.
    void FilterByMark(int i);
    void MountFilterDrop();
    // Fills the order drop-down with the labels of the rows of `orders` whose needs are met,
    // in table order, keeping the row it shows; the dex store calls it at start-up.
    void offerOrders();
    // The row of drop-down option i (a value past the table when none), and the option of a
    // row (-1 while it is not offered).
    Filter orderAt(int option) const;
    int optionOf(Filter order) const;
    void FixList();
    void Sorting(int i);
    void FilterReorder(const std::vector<CardIndex*>& query);

    // The records that filter option v shows: the records of one type, or all of them for 0;
    // those in Sword/Shield only while the switch is on; those the mark filter keeps.
    std::vector<const PokemonData*> filterRecords(int v) const;

    // The switch's control: turns it over and lists again (nothing before the extras).
    void SwitchSwordShield();
    // Whether the Galar dex numbers are there, so the Galar order and the switch can work.
    bool galarReady() const;
    // Whether what the row needs is there.
    bool offers(const Order& order) const;
    // The extras were read: the order drop-down offers the rows that need them.
    void extrasArrived();

    const char* typeName() const override { return "queryDex"; }
    template <class F>
    void fields(F& f) {
        f.show("onlySwordShield", onlySwordShield);
        f.state("markFilter", [this] { return static_cast<int>(markFilter); });
        f.state("galarReady", [this] { return galarReady(); });
        f.ref("ClickMask", ClickMask);
        f.ref("sortbox", sortbox);
        f.ref("ListFade", ListFade);
        f.ref("filterDrop", filterDrop);
        f.ref("sortDrop", sortDrop);
        f.ref("markDrop", markDrop);
        f.keep("cards", cards);
    }

private:
    void showClickMask(bool on);
    engine::Task SortWithFade(int i);
    engine::Task FilterType();

    std::vector<Filter> offered_;  // the rows the order drop-down lists, by option
};

}  // namespace app

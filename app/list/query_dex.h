#pragma once
#include <vector>

#include "app/dex/fade.h"
#include "app/dex/records.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/ui/ui.h"

namespace app {

class CardIndex;
class CardList;

// The list's order and type filter, each change faded out and in behind the click mask.
class queryDex : public engine::ComponentOf<queryDex> {
public:
    engine::Object* ClickMask = nullptr;
    engine::Object* sortbox = nullptr;
    Fade* ListFade = nullptr;
    engine::ui::Dropdown* filterDrop = nullptr;
    engine::ui::Dropdown* sortDrop = nullptr;
    CardList* cards = nullptr;  // the list it orders and filters; set by the dex store

    void OrderBy();
    void FilterByType(int i);
    void MountFilterDrop();
    void FixList();
    void Sorting(int i);
    void FilterReorder(const std::vector<CardIndex*>& query);

    // The records that filter option v shows: the records of one type, or all of them for 0.
    std::vector<const PokemonData*> filterRecords(int v) const;

    const char* typeName() const override { return "queryDex"; }

private:
    void showClickMask(bool on);
    engine::Task SortWithFade(int i);
    engine::Task FilterType();
};

}  // namespace app

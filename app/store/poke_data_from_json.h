#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/collection/store.h"
#include "app/dex/dex_loader.h"
#include "app/dex/dex_records.h"
#include "app/entry/page_drawer.h"
#include "app/list/card_index.h"
#include "app/list/card_list.h"
#include "engine/core/object.h"
#include "engine/core/task.h"

namespace app {

// The dex store: owns every record, the cards in use and the selection for the whole run,
// and is reached by everyone through `dex`. It is made of three parts, each with a library
// of its own: the records the data loader reads (app/dex), the card list that orders,
// filters and searches them (app/list) and the page drawer (app/entry). Their fields and
// operations are the store's; the store itself runs the start-up and the back key, and is
// the one place that knows all three: it wires the cards' form switch to the page.
class PokeDataFromJSON : public engine::ComponentOf<PokeDataFromJSON>,
                         public DexRecords,
                         public CardList,
                         public PageDrawer,
                         public FormSwitch {
public:
    PokeDataFromJSON() = default;
    // One of a kind: its list and page hold every card and widget of their scenes.
    PokeDataFromJSON(const PokeDataFromJSON&) = delete;

    bool fullyLoaded = true;
    static PokeDataFromJSON* dex;
    TextResource pokemonData;
    TextResource DetailsData;
    TextResource GalarData;
    TextResource AbData;
    // The extras file's resource name (scene); it is read once the list is up.
    std::string ExtrasData;
    GalarDex galar;
    std::vector<PokeSpecieData> infoData;
    std::string dexListScene;

    // Start-up and data.
    bool GetAllPokemon();
    void ConvertGalarToNational(const std::vector<GalarPokemon>& galardex);
    std::vector<CardIndex*>& GetCurrentList() { return currentList; }
    // The player's marks: one store for the run, handed on to the dex store of a list entered
    // again.
    collection::Store* userStore() { return userStore_.get(); }
    // Reads the extras now (start-up does it in the frame after the list is up) and tells
    // the list and the page they are there.
    void readExtras();

    const DexRecords& records() const override { return *this; }
    CardList& cards() override { return *this; }
    const CardList& cards() const override { return *this; }
    bool switchForm(const CardIndex& card, int form) override { return drawVariety(card, form); }

    void awake() override;
    void update() override;
    void onDestroy() override;
    const char* typeName() const override { return "PokeDataFromJSON"; }
    template <class F>
    void fields(F& f) {
        f.show("fullyLoaded", fullyLoaded);
        f.show("currentPoke", currentPoke);
        f.state("pokemon", [this] { return static_cast<int>(pokemon.size()); });
        f.state("formPokemon", [this] { return static_cast<int>(formPokemon.size()); });
        f.state("currentList", [this] { return listedIds(); });
    }

protected:
    void startPageTask(engine::Task task) override { startTask(std::move(task)); }

private:
    std::vector<int> listedIds() const;  // the ids of currentList, none once the list is gone
    void startUp();
    engine::Task ReadExtras();
    // Another scene replaced the list: nothing of the list's scene is held any more.
    void forgetList();

    std::unique_ptr<collection::Store> userStore_;
};

}  // namespace app

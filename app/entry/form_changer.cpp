// The form switch: the entry page drawn for one variety of the shown species.
#include "app/dex/poke_data_from_json.h"
#include "app/list/card_index.h"
#include "engine/core/resources.h"

namespace app {

bool CardIndex::formChanger(int form) {
    auto* d = PokeDataFromJSON::dex;
    if (!d) return false;
    const PokemonData* species = d->findPokemon(id);
    if (!species || form < 0 || form >= static_cast<int>(species->info.varieties.size())) return false;
    const PokemonData* variety = d->findForm(species->info.varieties[form].id);
    if (!variety) return false;
    if (d->Name) d->Name->text = variety->N;
    showPicture(d->sprite, engine::resources::loadSprite("Sprites/" + variety->N));
    d->DrawAbilities(*variety);
    d->ShowType(*variety);
    d->statView_ = PokeDataFromJSON::StatView::Base;
    for (int i = 0; i < 6 && i < static_cast<int>(variety->St.size()); ++i)
        d->DrawStats(static_cast<float>(variety->St[i].bs), 200, i);
    return true;
}

}  // namespace app

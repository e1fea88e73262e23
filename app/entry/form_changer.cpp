// The form switch: the entry page drawn for one variety of the shown species.
#include "app/entry/page_drawer.h"
#include "app/list/card_index.h"
#include "engine/core/resources.h"
#include "engine/ui/text.h"

namespace app {

bool PageDrawer::drawVariety(const CardIndex& card, int form) {
    const PokemonData* species = records().findPokemon(card.id);
    return species && drawVarietyOf(*species, form);
}

bool PageDrawer::drawVarietyOf(const PokemonData& speciesRecord, int form) {
    const PokemonData* species = &speciesRecord;
    const auto& varieties = records().varietiesOf(*species);
    if (form < 0 || form >= static_cast<int>(varieties.size())) return false;
    const PokemonData* variety = records().findForm(varieties[form].id);
    if (!variety) return false;
    if (Name) Name->text = variety->N;
    showPicture(sprite, engine::resources::loadSprite("Sprites/" + variety->N));
    DrawAbilities(*variety);
    ShowType(*variety);
    statView_ = StatView::Base;
    for (int i = 0; i < 6 && i < static_cast<int>(variety->St.size()); ++i)
        DrawStats(static_cast<float>(variety->St[i].bs), 200, i);
    // Base, Min and Max go on with the variety's own values.
    shownForm_ = form;
    shownVariety_ = variety;
    drawPanels(*variety, *species);
    return true;
}

}  // namespace app

// The six stat bars: base stats, the lowest values at level 1 and the highest at level 100.
#include <cmath>

#include "app/dex/poke_data_from_json.h"

namespace app {

namespace {

constexpr int kStatCount = 6;

}  // namespace

float PokeDataFromJSON::StatsFormula(float basestat, float level, float iv, float ev, float nature, bool isHP) {
    float core = basestat + basestat;
    core = core + iv;
    core = core + ev * 0.25f;
    core = core * level;
    core = core / 100.0f;
    float result;
    if (isHP) {
        result = core + level;
        result = result + 10.0f;
    } else {
        result = (core + 5.0f) * nature;
    }
    return std::floor(result);
}

void PokeDataFromJSON::DrawStats(float stat, float statMax, int i) {
    if (!StatsBars) return;
    engine::Object* bar = StatsBars->child(i);
    if (!bar) return;
    if (engine::Object* number = bar->child(0))
        if (auto* label = number->getComponent<engine::ui::Text>())
            label->text = std::to_string(static_cast<long long>(stat));
    if (auto* fill = bar->getComponent<engine::ui::Image>()) fill->setFill(stat / statMax);
}

void PokeDataFromJSON::DrawBaseStats() {
    const PokemonData* poke = shownPokemon();
    if (!poke) return;
    statView_ = StatView::Base;
    for (int i = 0; i < kStatCount && i < static_cast<int>(poke->St.size()); ++i)
        DrawStats(static_cast<float>(poke->St[i].bs), 200, i);
}

void PokeDataFromJSON::DrawMinStats() {
    const PokemonData* poke = shownPokemon();
    if (!poke) return;
    statView_ = StatView::Min;
    for (int i = 0; i < kStatCount && i < static_cast<int>(poke->St.size()); ++i)
        DrawStats(StatsFormula(static_cast<float>(poke->St[i].bs), 1, 0, 0, 0.9f, i == 0), 15, i);
}

void PokeDataFromJSON::DrawMaxStats() {
    const PokemonData* poke = shownPokemon();
    if (!poke) return;
    statView_ = StatView::Max;
    for (int i = 0; i < kStatCount && i < static_cast<int>(poke->St.size()); ++i)
        DrawStats(StatsFormula(static_cast<float>(poke->St[i].bs), 100, 31, 252, 1.1f, i == 0), 1000, i);
}

}  // namespace app

/*
 * Copies the page's state into the view tabs and the change-form button on each update, so no
 * other code has to report a change to them.
 */
#include "app/scenes/dex_page_tabs.h"

#include "app/store/poke_data_from_json.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

void PageTabs::update() {
    auto* d = PokeDataFromJSON::dex;
    if (!d) return;
    const int shown = static_cast<int>(d->statView());
    for (int k = 0; k < 3; ++k) {
        if (!views[k]) continue;
        if (auto* image = views[k]->object().getComponent<engine::ui::Image>()) image->color = k == shown ? on : off;
        if (engine::Object* caption = views[k]->object().child(0))
            if (auto* text = caption->getComponent<engine::ui::Text>())
                text->color = k == shown ? engine::Color::white() : on;
    }
    if (!changeForm) return;
    bool hasForms = false;
    if (const PokemonData* species = d->shownPokemon()) {
        const auto& varieties = d->varietiesOf(*species);
        // Index 0 is passed over: the button needs a further variety that findForm knows, and one
        // is enough to end the search.
        for (std::size_t k = 1; k < varieties.size() && !hasForms; ++k) hasForms = d->findForm(varieties[k].id);
    }
    changeForm->interactable = hasForms;
}

void PageTabs::remap(const engine::CloneMap& map) {
    // A cloned page has to drive its own buttons, not those it was copied from.
    for (auto*& v : views) map.remap(v);
    map.remap(changeForm);
}

}  // namespace app

/*
 * Fills the forms carousel with one tappable picture per variety and keeps the change-form button
 * in step with the records. An item's position is the variety's index, used alike by its tap,
 * which goes to PageDrawer, and by showPage.
 */
#include "app/entry/forms_handler.h"

#include "app/entry/page_drawer.h"
#include "engine/core/description.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_snap.h"

namespace app {

// Fills from the current page only if fill has not run yet, so a list already given is not
// rebuilt.
void FormsHandler::start() {
    if (filled_) return;
    if (auto* d = PageDrawer::page)
        if (const PokemonData* shown = d->shownPokemon()) fill(*shown, d->records().varietiesOf(*shown));
}

void FormsHandler::fill(const PokemonData& species, const std::vector<Forms>& varieties) {
    filled_ = true;
    pokemon = species;
    varieties_ = varieties;
    const auto* d = PageDrawer::page;
    if (changeForm) {
        bool otherForms = false;
        // Index 0 is the species itself, so the search for another form starts at 1.
        for (std::size_t k = 1; k < varieties.size() && !otherForms; ++k)
            otherForms = d && d->records().findForm(varieties[k].id);
        changeForm->interactable = otherForms;
    }
    if (!content || !itemTemplate) return;
    // Each old item is detached before it is destroyed, which is what lowers childCount and ends
    // the loop.
    while (content->childCount() > 0) {
        engine::Object* old = content->child(content->childCount() - 1);
        old->setParent(nullptr);
        engine::destroy(old);
    }
    for (int k = 0; k < static_cast<int>(varieties.size()); ++k) {
        engine::Object* item = engine::instantiate(*itemTemplate, content);
        item->transform().localScale = {1, 1, 1};
        item->setActive(true);
        auto* image = item->getComponent<engine::ui::Image>();
        showPicture(image, engine::resources::loadSprite("Sprites/" + varieties[k].n));
        // A later form the dex has no record of yet: drawn dimmed, with a caption saying so.
        const bool known = k == 0 || (d && d->records().findForm(varieties[k].id));
        if (engine::Object* note = item->child(0)) note->setActive(!known);
        auto* button = item->getComponent<engine::ui::Button>();
        if (!button) continue;
        button->targetGraphic = image;
        button->interactable = known;
        // Only the index is captured; the drawer is looked up at the time of the tap.
        button->onClick.addListener([k] {
            if (auto* drawer = PageDrawer::page) drawer->showVariety(k);
        });
    }
    if (auto* snap = scroll ? scroll->getComponent<engine::ui::HorizontalScrollSnap>() : nullptr) snap->goToPage(0);
    // A single variety leaves nothing to choose, so the carousel is hidden.
    if (scroll) scroll->setActive(varieties.size() > 1);
}

void FormsHandler::showPage(int form) {
    if (auto* snap = scroll ? scroll->getComponent<engine::ui::HorizontalScrollSnap>() : nullptr) snap->goToPage(form);
}

}  // namespace app

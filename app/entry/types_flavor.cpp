// Type icons and flavour texts of the entry page.
#include "app/entry/page_drawer.h"
#include "engine/core/resources.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

void PageDrawer::HideTypeIcon() {
    if (!TypeBar) return;
    for (engine::Object* child : TypeBar->children()) child->setActive(false);
}

void PageDrawer::ShowType(const PokemonData& poke) {
    // Places beyond this monster's type count would otherwise keep the icons of the monster drawn
    // before.
    HideTypeIcon();
    if (!TypeBar) return;
    const auto& icons = engine::resources::loadSheet("Type/PokeTypes");
    engine::SpritePtr icon;  // an unknown name keeps the icon of the type before it
    for (int k = 0; k < static_cast<int>(poke.T.size()); ++k) {
        for (int position = 0; position < typeNameCount; ++position)
            if (poke.T[k].n == typeNameText(static_cast<TypeName>(position))) {
                icon = position < static_cast<int>(icons.size()) ? icons[position] : nullptr;
                // This leaves only the name search; the place for this type is still filled below.
                break;
            }
        engine::Object* place = TypeBar->child(k);
        // More types than places: the rest are not drawn.
        if (!place) break;
        showPicture(place->getComponent<engine::ui::Image>(), icon);
        place->setActive(true);
    }
}

// Works on its own copy, one space for each line or page break, so the stored entry keeps its
// breaks and the length stays the same.
std::string PageDrawer::FixFlavor(std::string flavor) {
    for (char& ch : flavor)
        if (ch == '\n') ch = ' ';
    for (char& ch : flavor)
        if (ch == '\f') ch = ' ';
    return flavor;
}

void PageDrawer::DropdownFill(const PokemonData& poke) {
    if (!flavorDrop) return;
    std::vector<std::string> versions;
    versions.reserve(poke.info.flavors().size());
    for (const app::FlavorText& entry : poke.info.flavors()) versions.push_back(entry.v);
    flavorDrop->clearOptions();
    flavorDrop->addOptions(versions);
}

// The index counts in flavors() order, the order DropdownFill() adds the options in. The version's
// name is remembered rather than its index, since another monster may list its versions
// differently; an index out of range changes nothing.
int PageDrawer::DropChange(int i) {
    const PokemonData* poke = shownPokemon();
    if (!poke || i < 0 || i >= static_cast<int>(poke->info.flavors().size())) return i;
    chosenVersion_ = poke->info.flavors()[i].v;
    if (FlavorText) FlavorText->text = FixFlavor(poke->info.flavors()[i].e);
    return i;
}

int PageDrawer::versionToShow(const PokemonData& poke) const {
    const auto& entries = poke.info.flavors();
    for (int k = 0; k < static_cast<int>(entries.size()); ++k)
        if (entries[k].v == chosenVersion_) return k;
    // Also the answer for an empty list, where DropChange() turns 0 down.
    return 0;
}

}  // namespace app

// The store's side of the entry page: opening it, drawing the shown monster, stepping
// through the listed cards and switching forms.
#include <algorithm>

#include "app/dex/poke_data_from_json.h"
#include "app/entry/dex_handler.h"
#include "app/entry/forms_handler.h"
#include "app/list/card_index.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"

namespace app {

namespace {

CardIndex* shownCard(const PokeDataFromJSON& d) {
    if (d.currentPoke < 0 || d.currentPoke >= static_cast<int>(d.currentList.size())) return nullptr;
    return d.currentList[d.currentPoke];
}

}  // namespace

void PokeDataFromJSON::LoadDexPage() {
    if (pageOpening_) return;  // one page at a time
    if (ClickMask) ClickMask->setActive(true);
    engine::Object* selected = engine::ui::events::currentSelected();
    CardIndex* card = selected ? selected->getComponent<CardIndex>() : nullptr;
    auto it = std::find(currentList.begin(), currentList.end(), card);
    currentPoke = card && it != currentList.end() ? static_cast<int>(it - currentList.begin()) : -1;
    if (currentPoke < 0) {
        if (ClickMask) ClickMask->setActive(false);
        return;
    }
    pageOpening_ = true;
    startTask(DexPage());
}

engine::Task PokeDataFromJSON::DexPage() {
    auto load = engine::scenes::loadAsync("DexJSON", engine::LoadMode::Additive);
    auto loaded = [load] { return load->done; };
    co_await engine::waitUntil(loaded);
    if (!pageOpening_) co_return;
    // The page did not come (its scene is missing): the list takes taps again.
    pageOpening_ = false;
    if (ClickMask) ClickMask->setActive(false);
}

void PokeDataFromJSON::OnDexPageLoaded() {
    pageOpening_ = false;
    chosenVersion_.clear();  // a fresh page starts on each monster's first version
    GetUI();
    DrawDex();
}

void PokeDataFromJSON::GetUI() {
    engine::Object* page = engine::findObject("DexHandler");
    DexHandler* h = page ? page->getComponent<DexHandler>() : nullptr;
    handler = h;
    if (!h) return;
    Name = h->Name;
    Number = h->Number;
    Group = h->Group;
    FlavorText = h->FlavorText;
    Abilities = h->Abilities;
    StatsBars = h->StatsBars;
    TypeBar = h->TypeBar;
    sprite = h->sprite;
    flavorDrop = h->flavorDrop;
    if (h->Next) h->Next->onClick.addListener([this] { Next(); });
    if (h->Back) h->Back->onClick.addListener([this] { Back(); });
    if (h->Base) h->Base->onClick.addListener([this] { DrawBaseStats(); });
    if (h->Min) h->Min->onClick.addListener([this] { DrawMinStats(); });
    if (h->Max) h->Max->onClick.addListener([this] { DrawMaxStats(); });
    if (flavorDrop) {
        engine::ui::Dropdown* drop = flavorDrop;
        drop->onValueChanged.addListener([this, drop](int) { DropChange(drop->value()); });
    }
}

void PokeDataFromJSON::forgetPage(const DexHandler* page) {
    if (!page || Name != page->Name) return;
    Name = Number = Group = FlavorText = nullptr;
    Abilities = StatsBars = TypeBar = nullptr;
    sprite = nullptr;
    flavorDrop = nullptr;
}

int PokeDataFromJSON::GetPokemonId(int index) const {
    if (index < 0 || index >= static_cast<int>(currentList.size())) return -1;
    return currentList[index]->id;
}

const PokemonData* PokeDataFromJSON::shownPokemon() const {
    return findPokemon(GetPokemonId(currentPoke));
}

void PokeDataFromJSON::DrawDex() {
    if (sprite) sprite->object().setActive(false);
    const PokemonData* poke = shownPokemon();
    if (!poke) return;
    shownForm_ = 0;
    if (Number) Number->text = numberText(poke->id);
    if (Name) Name->text = poke->N;
    if (Group) Group->text = poke->info.G;
    DropdownFill(*poke);
    // The version chosen on this page stays while the monster has it; the caption always
    // names the version whose text shows.
    const int version = versionToShow(*poke);
    if (flavorDrop) flavorDrop->setValueWithoutNotify(version);
    if (FlavorText)
        FlavorText->text = poke->info.FTE.empty() ? std::string() : FixFlavor(poke->info.FTE[version].e);
    if (sprite) {
        showPicture(sprite, engine::resources::loadSprite("Sprites/" + poke->N));
        sprite->object().setActive(true);
    }
    DrawBaseStats();
    DrawAbilities(*poke);
    ShowType(*poke);
    refreshForms(*poke);
}

void PokeDataFromJSON::Next() {
    if (currentList.empty()) return;
    const int last = static_cast<int>(currentList.size()) - 1;
    currentPoke = currentPoke < last ? currentPoke + 1 : 0;
    if (DexHandler* h = handler.get())
        if (h->abPanel) h->abPanel->object().setActive(false);
    DrawDex();
}

void PokeDataFromJSON::Back() {
    if (currentList.empty()) return;
    const int last = static_cast<int>(currentList.size()) - 1;
    currentPoke = currentPoke > 0 ? currentPoke - 1 : last;
    if (DexHandler* h = handler.get())
        if (h->abPanel) h->abPanel->object().setActive(false);
    DrawDex();
}

void PokeDataFromJSON::refreshForms(const PokemonData& species) {
    if (DexHandler* h = handler.get())
        if (h->forms) h->forms->fill(species);
}

void PokeDataFromJSON::drawSpeciesLook(const PokemonData& species) {
    if (Name) Name->text = species.N;
    showPicture(sprite, engine::resources::loadSprite("Sprites/" + species.N));
    DrawAbilities(species);
    ShowType(species);
    DrawBaseStats();
    shownForm_ = 0;
    turnCarousel();
}

void PokeDataFromJSON::turnCarousel() {
    if (DexHandler* h = handler.get())
        if (h->forms) h->forms->showPage(shownForm_);
}

void PokeDataFromJSON::showNextForm() {
    CardIndex* card = shownCard(*this);
    const PokemonData* species = shownPokemon();
    if (!card || !species) return;
    const int count = static_cast<int>(species->info.varieties.size());
    for (int k = shownForm_ + 1; k < count; ++k)
        if (card->formChanger(k)) {
            shownForm_ = k;
            turnCarousel();
            return;
        }
    if (shownForm_ != 0) drawSpeciesLook(*species);
}

void PokeDataFromJSON::showVariety(int form) {
    CardIndex* card = shownCard(*this);
    const PokemonData* species = shownPokemon();
    if (!card || !species) return;
    if (form == 0) {
        if (shownForm_ != 0) drawSpeciesLook(*species);
        return;
    }
    if (card->formChanger(form)) {
        shownForm_ = form;
        turnCarousel();
    }
}

}  // namespace app

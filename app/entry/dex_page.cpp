// The page drawer: opening the page, drawing the shown monster, stepping through the listed
// cards and switching forms.
#include "app/entry/page_drawer.h"

#include <algorithm>

#include "app/entry/dex_handler.h"
#include "app/entry/forms_handler.h"
#include "app/entry/galar_numbers.h"
#include "app/entry/mark_controls.h"
#include "app/entry/panel_tabs.h"
#include "app/list/card_index.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/task.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

PageDrawer* PageDrawer::page = nullptr;

// Null when the monster shown was opened from outside the list or when no valid position is set;
// switchShownForm then draws the form without a card.
CardIndex* PageDrawer::shownCard() const {
    if (outsideId_ != 0) return nullptr;
    const auto& listed = cards().currentList;
    if (currentPoke < 0 || currentPoke >= static_cast<int>(listed.size())) return nullptr;
    return listed[currentPoke];
}

// Finds the card to open through the event system's current selection and turns it into a position
// in the listed cards. Without a selected, listed card the position stays -1, the mask comes down
// again and no page is loaded.
void PageDrawer::LoadDexPage() {
    if (pageOpening_) return;  // one page at a time
    engine::Object* mask = cards().ClickMask;
    const auto& listed = cards().currentList;
    if (mask) mask->setActive(true);
    engine::Object* selected = engine::ui::events::currentSelected();
    CardIndex* card = selected ? selected->getComponent<CardIndex>() : nullptr;
    auto it = std::find(listed.begin(), listed.end(), card);
    currentPoke = card && it != listed.end() ? static_cast<int>(it - listed.begin()) : -1;
    outsideId_ = 0;
    if (currentPoke < 0) {
        if (mask) mask->setActive(false);
        return;
    }
    // Stays set until OnDexPageLoaded or the end of DexPage clears it, so further taps cannot load
    // a second page meanwhile.
    pageOpening_ = true;
    startPageTask(DexPage());
}

engine::Task PageDrawer::DexPage() {
    auto load = engine::scenes::loadAsync("DexJSON", engine::LoadMode::Additive);
    auto loaded = [load] { return load->done; };
    co_await engine::waitUntil(loaded);
    // OnDexPageLoaded has already cleared the flag when the page woke up, so there is nothing left
    // to undo.
    if (!pageOpening_) co_return;
    // The page did not come (its scene is missing): the list takes taps again.
    pageOpening_ = false;
    if (engine::Object* mask = cards().ClickMask) mask->setActive(false);
}

// Called by the page's controller when it wakes. GetUI has to come first, since DrawDex writes
// through the pointers it fetches.
void PageDrawer::OnDexPageLoaded() {
    pageOpening_ = false;
    chosenVersion_.clear();  // a fresh page starts on each monster's first version
    GetUI();
    DrawDex();
}

// Copies the widget pointers from the page's controller and adds the listeners. Nothing is removed
// first, so it must run once per page: a second run would make one tap on Next step twice.
void PageDrawer::GetUI() {
    engine::Object* controller = engine::findObject("DexHandler");
    DexHandler* h = controller ? controller->getComponent<DexHandler>() : nullptr;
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

// The name label tells whose widgets are held: if another page's controller has been taken over
// since, its pointers are kept. Otherwise all are cleared, and the null checks of the drawing code
// then skip them.
void PageDrawer::forgetPage(const DexHandler* controller) {
    if (!controller || Name != controller->Name) return;
    Name = Number = Group = FlavorText = nullptr;
    Abilities = StatsBars = TypeBar = nullptr;
    sprite = nullptr;
    flavorDrop = nullptr;
}

int PageDrawer::GetPokemonId(int index) const {
    const auto& listed = cards().currentList;
    if (index < 0 || index >= static_cast<int>(listed.size())) return -1;
    return listed[index]->id;
}

// A monster opened from outside the list goes before the list position, which keeps its old value
// meanwhile.
const PokemonData* PageDrawer::shownPokemon() const {
    return records().findPokemon(outsideId_ != 0 ? outsideId_ : GetPokemonId(currentPoke));
}

// Finds the neighbour in one pass, whatever the order of the records, and remembers the lowest id
// (forward) or highest id (back) for wrapping round. With ids 1, 4 and 7, a step forward from 4
// gives 7, from 7 gives 1, and a step back from 1 gives 7. Zero stands for "none yet", so ids must
// be positive.
int PageDrawer::nationalStep(int id, int step) const {
    int next = 0, wrap = 0;
    for (const PokemonData& p : records().pokemon) {
        if (step > 0 && p.id > id && (next == 0 || p.id < next)) next = p.id;
        if (step < 0 && p.id < id && p.id > next) next = p.id;
        if (wrap == 0 || (step > 0 ? p.id < wrap : p.id > wrap)) wrap = p.id;
    }
    return next != 0 ? next : wrap;
}

// Draws the species in its first form. The picture is hidden at the start, so if no record is
// found it does not go on showing the previous monster.
void PageDrawer::DrawDex() {
    if (sprite) sprite->object().setActive(false);
    const PokemonData* poke = shownPokemon();
    if (!poke) return;
    // Reset before the drawing below: refreshForms turns the carousel to this form, and
    // shownRecord would still name the previous monster's variety.
    shownForm_ = 0;
    shownVariety_ = nullptr;
    if (Number) Number->text = CardList::numberText(poke->id);
    if (Name) Name->text = poke->N;
    if (Group) Group->text = poke->info.G;
    DropdownFill(*poke);
    // The version chosen on this page stays while the monster has it; the caption always
    // names the version whose text shows.
    const int version = versionToShow(*poke);
    // Set silently, because the ordinary way would call the listener from GetUI and count as a
    // choice made by the user.
    if (flavorDrop) flavorDrop->setValueWithoutNotify(version);
    if (FlavorText)
        FlavorText->text = poke->info.flavors().empty() ? std::string() : FixFlavor(poke->info.flavors()[version].e);
    if (sprite) {
        showPicture(sprite, engine::resources::loadSprite("Sprites/" + poke->N));
        sprite->object().setActive(true);
    }
    DrawBaseStats();
    DrawAbilities(*poke);
    ShowType(*poke);
    refreshForms(*poke);
    drawPanels(*poke, *poke);
}

// The variety while another form is drawn, otherwise the species itself.
const PokemonData* PageDrawer::shownRecord() const {
    if (shownForm_ != 0 && shownVariety_) return shownVariety_;
    return shownPokemon();
}

void PageDrawer::drawPanels(const PokemonData& shown, const PokemonData& species) {
    DexHandler* h = handler.get();
    if (!h) return;
    const ShownMonster monster{records(), shown, species, cards()};
    if (h->galarNumbers) h->galarNumbers->draw(monster);
    if (h->marks) h->marks->draw(monster);
    if (h->panels) h->panels->draw(monster);
}

// Opens a species by id, listed or not, and then one of its forms. An id of 0 or the species' own
// id for the form means the species' first look.
void PageDrawer::openMember(int speciesId, int pokemonId) {
    DexHandler* h = handler.get();
    const PokemonData* species = records().findPokemon(speciesId);
    if (!h || h->leaving() || !species) return;
    const auto& listed = cards().currentList;
    // Assumes an unlisted species first; a match in the list below takes this back, and Next and
    // Back then step through the cards again instead of through the national ids.
    outsideId_ = speciesId;
    for (int c = 0; c < static_cast<int>(listed.size()); ++c)
        if (listed[c]->id == speciesId) {
            currentPoke = c;
            outsideId_ = 0;
        }
    if (h->abPanel) h->abPanel->object().setActive(false);
    DrawDex();
    if (pokemonId == 0 || pokemonId == speciesId) return;
    const auto& varieties = records().varietiesOf(*species);
    // Starts at 1 because index 0 is the species' own look, which DrawDex has just drawn.
    for (int k = 1; k < static_cast<int>(varieties.size()); ++k)
        if (varieties[k].id == pokemonId) showVariety(k);
}

// Steps by national id for a monster outside the list and through the cards otherwise, wrapping at
// the end: with three cards, position 2 goes to 0. The ability panel is closed because it still
// shows the previous monster's ability.
void PageDrawer::Next() {
    if (outsideId_ != 0) {
        outsideId_ = nationalStep(outsideId_, 1);
        if (DexHandler* h = handler.get())
            if (h->abPanel) h->abPanel->object().setActive(false);
        DrawDex();
        return;
    }
    const auto& listed = cards().currentList;
    if (listed.empty()) return;
    const int last = static_cast<int>(listed.size()) - 1;
    currentPoke = currentPoke < last ? currentPoke + 1 : 0;
    if (DexHandler* h = handler.get())
        if (h->abPanel) h->abPanel->object().setActive(false);
    DrawDex();
}

// The mirror of Next: position 0 goes to the last card, and the national step runs downwards.
void PageDrawer::Back() {
    if (outsideId_ != 0) {
        outsideId_ = nationalStep(outsideId_, -1);
        if (DexHandler* h = handler.get())
            if (h->abPanel) h->abPanel->object().setActive(false);
        DrawDex();
        return;
    }
    const auto& listed = cards().currentList;
    if (listed.empty()) return;
    const int last = static_cast<int>(listed.size()) - 1;
    currentPoke = currentPoke > 0 ? currentPoke - 1 : last;
    if (DexHandler* h = handler.get())
        if (h->abPanel) h->abPanel->object().setActive(false);
    DrawDex();
}

// Updates the open page in place. Calling DrawDex instead would put the user back on the first
// form.
void PageDrawer::extrasArrived() {
    const PokemonData* species = shownPokemon();
    if (!handler.get() || !Name || !species) return;
    refreshForms(*species);
    const PokemonData* shown = shownRecord();
    const ShownMonster monster{records(), shown ? *shown : *species, *species, cards()};
    DexHandler* h = handler.get();
    if (h->galarNumbers) h->galarNumbers->extrasArrived(monster);
    if (h->marks) h->marks->extrasArrived(monster);
    if (h->panels) h->panels->extrasArrived(monster);
}

void PageDrawer::refreshForms(const PokemonData& species) {
    if (DexHandler* h = handler.get())
        if (h->forms) h->forms->fill(species, records().varietiesOf(species));
    // The carousel has just been filled anew, so it is turned back to the form on show.
    if (shownForm_ != 0) turnCarousel();
}

// Goes back from another form to the species. Number and flavour text are left alone, since they
// are not redrawn for a return within the same species.
void PageDrawer::drawSpeciesLook(const PokemonData& species) {
    if (Name) Name->text = species.N;
    showPicture(sprite, engine::resources::loadSprite("Sprites/" + species.N));
    DrawAbilities(species);
    ShowType(species);
    // Cleared before the calls below, as turnCarousel reads it and so turns to page 0.
    shownForm_ = 0;
    shownVariety_ = nullptr;
    DrawBaseStats();
    turnCarousel();
    drawPanels(species, species);
}

void PageDrawer::turnCarousel() {
    if (DexHandler* h = handler.get())
        if (h->forms) h->forms->showPage(shownForm_);
}

// A listed species switches through its card; one from outside the list has none and is drawn
// directly. False means the form was not drawn, and the callers then keep shownForm_ as it was.
bool PageDrawer::switchShownForm(int k) {
    if (CardIndex* card = shownCard()) return card->formChanger(k);
    const PokemonData* species = shownPokemon();
    return species && drawVarietyOf(*species, k);
}

// Tries the varieties after the one shown and stops at the first that can be drawn. With three
// varieties and form 1 on show, a failing form 2 leads back to the species. If the species is
// already shown and no form can be drawn, nothing changes.
void PageDrawer::showNextForm() {
    const PokemonData* species = shownPokemon();
    if (!species) return;
    const int count = static_cast<int>(records().varietiesOf(*species).size());
    for (int k = shownForm_ + 1; k < count; ++k)
        if (switchShownForm(k)) {
            shownForm_ = k;
            turnCarousel();
            return;
        }
    if (shownForm_ != 0) drawSpeciesLook(*species);
}

void PageDrawer::showVariety(int form) {
    const PokemonData* species = shownPokemon();
    if (!species) return;
    // The species' look is redrawn only when another form is on show, so choosing form 0 twice
    // costs nothing.
    if (form == 0) {
        if (shownForm_ != 0) drawSpeciesLook(*species);
        return;
    }
    if (switchShownForm(form)) {
        shownForm_ = form;
        turnCarousel();
    }
}

}  // namespace app

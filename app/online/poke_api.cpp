/*
 * Fetches a list of monsters from the web service and draws one entry at a time on a page. A task
 * started with the component loads the list; drawing an entry then loads its record, and after
 * that its picture and species text side by side. These tasks fill the Pokemon entry they were
 * given and raise imageDone_ and descDone_, and the page is drawn once both are up. The flags
 * serve a single load at a time, so the move buttons stay off until it ends. Stats and abilities
 * are drawn from the entry at currentPoke.
 */
#include "app/online/poke_api.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "app/stats/stat_views.h"
#include "engine/core/description.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/core/task.h"
#include "engine/core/time.h"
#include "engine/net/http.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

using engine::Task;
using engine::waitUntil;
namespace json = engine::json;
namespace net = engine::net;
namespace ui = engine::ui;

namespace {

// Positions of the icons in the sheet "Type/PokeTypes".
constexpr std::array<const char*, 18> kTypeNames = {
    "bug",   "dark",  "dragon", "electric", "steel",  "fairy",   "fighting", "fire", "flying",
    "water", "ghost", "grass",  "ground",   "ice",    "normal",  "poison",   "psychic", "rock"};

// Sent as the limit of the list query. Moving through the list goes by the size of the answer, so
// a shorter list works too.
constexpr int kListSize = 807;
// Counted from 0, so an entry needs at least eight flavour texts for this one to exist.
constexpr int kDescriptionEntry = 7;

// Gives null when the object, its first child or that child's text is absent, so callers test only
// the result.
ui::Text* labelOf(engine::Object* o) {
    engine::Object* first = o ? o->child(0) : nullptr;
    return first ? first->getComponent<ui::Text>() : nullptr;
}

std::string replaceAll(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// The condition a task waits on for a request. It holds a plain pointer (the task's own
// shared_ptr keeps the request alive): g++ 12 destroys a capturing lambda temporary of a
// co_await expression twice, which a captured shared_ptr does not survive.
auto finished(const net::Request& r) {
    // The request must outlive the wait, so the caller keeps its shared_ptr in a local variable
    // across the co_await.
    const net::Request* p = &r;
    return [p] { return p->done; };
}

// A record answer is read into a copy, so a body that does not fit leaves the entry as it was.
template <class T>
bool readAnswer(const net::Request& r, T& out) {
    if (r.transportFailed) return false;
    // Starting from the old values matters: keys absent from the answer leave their fields alone,
    // so what the list already gave an entry is kept.
    T copy = out;
    if (!json::fromText(r.body, copy).ok()) return false;
    out = std::move(copy);
    return true;
}

}  // namespace

PokeApi* PokeApi::api = nullptr;

PokeApi::PokeApi()
    : apiLink(engine::settings::apiBase() + "api/v2/pokemon/"),
      infoLink(engine::settings::apiBase() + "api/v2/pokemon-species/") {}

void PokeApi::awake() { api = this; }

void PokeApi::start() {
    if (loadingSpinner) loadingSpinner->setActive(false);
    startTask(GetAllPokemon());
}

void PokeApi::update() {
    if (engine::input::backKeyDown()) ReturnToTitle();
}

void PokeApi::onDestroy() {
    // Clears the pointer only if it is still this one; a later component may have taken it over in
    // awake.
    if (api == this) api = nullptr;
}

// On failure the list stays empty, and NextPokemon and BackPokemon then do nothing.
Task PokeApi::GetAllPokemon() {
    setLoading(true);
    auto request = net::get(apiLink + "?limit=" + std::to_string(kListSize));
    co_await waitUntil(finished(*request));
    setLoading(false);
    Result result;
    if (!readAnswer(*request, result)) {
        engine::log::info("No Internet");
        co_return;
    }
    // Loading tasks hold references to elements of this vector across their waits, so it must not
    // be replaced or resized while an entry loads.
    pokemon = std::move(result.results);
    currentPoke = 0;
    if (!pokemon.empty()) DrawDex(pokemon[0]);
}

void PokeApi::DrawDex(Pokemon& poke) { startTask(GetPokemon(poke)); }

// Loads one entry in two stages, because the picture's address and the id for the species request
// both come from the record.
Task PokeApi::GetPokemon(Pokemon& poke) {
    OnOffButton(false);
    setLoading(true);
    imageReady = false;
    descReady = false;
    // Lowered before the two tasks start; a flag left up from the previous entry would end the
    // wait below too early.
    imageDone_ = false;
    descDone_ = false;
    auto request = net::get(poke.url);
    co_await waitUntil(finished(*request));
    if (!readAnswer(*request, poke)) {
        engine::log::info("Deu ruim!");
        setLoading(false);
        // The buttons come back on after a failure as well, or the player could not move on to
        // another entry.
        OnOffButton(true);
        co_return;
    }
    startTask(URLtoTexture(poke));
    startTask(GetDescription(poke));
    // Waits for the requests to end, not to succeed. Waiting on imageReady and descReady would
    // hang after a failed request, as they stay false then.
    co_await waitUntil([this] { return imageDone_ && descDone_; });
    drawLoaded(poke);
}

Task PokeApi::URLtoTexture(Pokemon& poke) {
    auto request = net::getImage(poke.sprites.front_default);
    co_await waitUntil(finished(*request));
    if (request->transportFailed) {
        engine::log::info("Deu ruim na imagem");
        // Drops pictures kept from an earlier visit to this entry, so drawLoaded hides the
        // picture's place.
        poke.pokeIcon = nullptr;
        poke.icon = nullptr;
        imageDone_ = true;
        co_return;
    }
    poke.pokeIcon = request->picture;
    if (poke.pokeIcon) {
        // The drawable is a copy, so the settings below leave the downloaded sprite in pokeIcon as
        // it was. Its rectangle covers the whole picture and its pivot is the centre.
        auto icon = std::make_shared<engine::Sprite>(*poke.pokeIcon);
        icon->pixelArt = true;
        icon->x = 0;
        icon->y = 0;
        icon->w = engine::pictureWidth(*poke.pokeIcon->picture);
        icon->h = engine::pictureHeight(*poke.pokeIcon->picture);
        icon->pivot = {0.5f, 0.5f};
        icon->pixelsPerUnit = 96;
        poke.icon = std::move(icon);
    } else {
        poke.icon = nullptr;
    }
    imageReady = true;
    imageDone_ = true;
}

Task PokeApi::GetDescription(Pokemon& poke) {
    // Uses the id from the record, so this must run after GetPokemon has read that answer.
    auto request = net::get(infoLink + std::to_string(poke.id));
    co_await waitUntil(finished(*request));
    Info info;
    if (!readAnswer(*request, info)) {
        engine::log::info("Deu ruim!");
        // An empty Info makes descriptionOf return "", so a failed request clears the text on the
        // page.
        poke.info = Info{};
        descDone_ = true;
        co_return;
    }
    poke.info = std::move(info);
    descReady = true;
    descDone_ = true;
}

void PokeApi::drawLoaded(Pokemon& poke) {
    poke.Loaded = true;
    if (pokeName) pokeName->text = poke.name;
    if (pokeNumber) pokeNumber->text = ShowPokeNumber(poke.id);
    ShowType(poke);
    // Takes the view back to base stats for each newly loaded entry, whichever view was chosen
    // before.
    DrawBaseStats();
    DrawAbilities();
    if (pokeSprite) {
        pokeSprite->sprite = poke.icon;
        // No picture: the place is hidden rather than drawn as a blank rectangle.
        pokeSprite->object().setActive(poke.icon != nullptr);
    }
    // Line breaks inside the service's text become spaces, which leaves the wrapping to the text
    // control.
    if (PokeDescription) PokeDescription->text = replaceAll(descriptionOf(poke.info), '\n', ' ');
    setLoading(false);
    OnOffButton(true);
}

std::string PokeApi::descriptionOf(const Info& info) {
    const auto& entries = info.flavor_text_entries;
    // Entry 7 is taken whatever its language; the search for English runs only for shorter lists.
    if (entries.size() > kDescriptionEntry) return entries[kDescriptionEntry].flavor_text;
    for (const auto& e : entries)
        if (e.language.name == "en") return e.flavor_text;
    return "";
}

// Pads to three digits: 7 gives "007", 42 gives "042", and 150 stays "150".
std::string PokeApi::ShowPokeNumber(int id) {
    if (id <= 9) return "00" + std::to_string(id);
    if (id <= 99) return "0" + std::to_string(id);
    return std::to_string(id);
}

void PokeApi::HideTypeIcon() {
    for (auto* image : typeImages)
        if (image) image->object().setActive(false);
}

void PokeApi::ShowType(const Pokemon& poke) {
    HideTypeIcon();
    const auto& sheet = engine::resources::loadSheet("Type/PokeTypes");
    engine::SpritePtr icon;  // a name outside the table keeps the icon before it
    // Stops at the shorter of the two lists, so types without an image place are not drawn.
    for (size_t k = 0; k < poke.types.size() && k < typeImages.size(); ++k) {
        const std::string& name = poke.types[k].type.name;
        // The position in kTypeNames is the position in the sheet: "fire" is at 7 and takes
        // sheet[7]. Reordering either one alone would mix up the icons.
        for (size_t i = 0; i < kTypeNames.size(); ++i)
            if (name == kTypeNames[i] && i < sheet.size()) icon = sheet[i];
        if (!typeImages[k]) continue;
        typeImages[k]->sprite = icon;
        typeImages[k]->object().setActive(icon != nullptr);
    }
}

float PokeApi::StatsFormula(float basestat, float level, float iv, float ev, float nature, bool isHP) {
    return stats::formula(basestat, level, iv, ev, nature, isHP);
}

void PokeApi::StatToText(ui::Image* bar, float stat) {
    // The cast cuts off the fraction rather than rounding: 57.9 is shown as "57".
    if (auto* label = labelOf(bar ? &bar->object() : nullptr))
        label->text = std::to_string(static_cast<long long>(stat));
}

// Null while the list is empty, which is the case until the first answer arrives.
Pokemon* PokeApi::shown() {
    if (currentPoke < 0 || currentPoke >= static_cast<int>(pokemon.size())) return nullptr;
    return &pokemon[static_cast<size_t>(currentPoke)];
}

void PokeApi::drawStatView(stats::View view) {
    Pokemon* poke = shown();
    if (!poke) return;
    // The view's number also indexes kOnlineViews, so the enum and that table must keep the same
    // order.
    statView_ = static_cast<int>(view);
    std::vector<int> base;
    std::vector<engine::Object*> bars;
    for (size_t k = 0; k < poke->stats.size() && k < statsBars.size(); ++k) {
        // A missing bar skips its stat too, which keeps base and bars matched position by
        // position.
        if (!statsBars[k]) continue;
        base.push_back(poke->stats[k].base_stat);
        bars.push_back(&statsBars[k]->object());
    }
    stats::drawView(stats::kOnlineViews[statView_], base, bars);
}

void PokeApi::DrawBaseStats() { drawStatView(stats::View::Base); }
void PokeApi::DrawMinStats() { drawStatView(stats::View::Min); }
void PokeApi::DrawMaxStats() { drawStatView(stats::View::Max); }

void PokeApi::DrawAbilities() {
    if (!abilityPanel) return;
    // Rows are hidden first, so an entry with fewer abilities shows none left over from the one
    // before.
    for (engine::Object* row : abilityPanel->children()) row->setActive(false);
    Pokemon* poke = shown();
    if (!poke) return;
    for (size_t k = 0; k < poke->abilities.size(); ++k) {
        engine::Object* row = abilityPanel->child(static_cast<int>(k));
        // Abilities beyond the panel's last row are left out.
        if (!row) break;
        const Abilities& a = poke->abilities[k];
        auto* image = row->getComponent<ui::Image>();
        auto* label = labelOf(row);
        // Names arrive with hyphens: "solar-power" is shown as "solar power".
        if (label) label->text = replaceAll(a.ability.name, '-', ' ');
        if (image) image->color = a.is_hidden ? engine::Color::gray() : engine::Color::white();
        if (label) label->color = a.is_hidden ? engine::Color::white() : engine::Color::black();
        row->setActive(true);
    }
}

void PokeApi::NextPokemon() {
    if (pokemon.empty()) return;
    // Wraps round at the end: with 807 entries, index 806 is followed by 0.
    if (currentPoke + 1 != static_cast<int>(pokemon.size())) {
        ++currentPoke;
    } else {
        currentPoke = 0;
    }
    DrawDex(pokemon[static_cast<size_t>(currentPoke)]);
}

void PokeApi::BackPokemon() {
    if (pokemon.empty()) return;
    if (currentPoke > 0) {
        --currentPoke;
    } else {
        // Going back from the first entry leads to the last.
        currentPoke = static_cast<int>(pokemon.size()) - 1;
    }
    DrawDex(pokemon[static_cast<size_t>(currentPoke)]);
}

void PokeApi::OnOffButton(bool state) {
    for (auto* button : moveButtons)
        if (button) button->interactable = state;
}

void PokeApi::QuitApp() { engine::platform::quit(); }

void PokeApi::ReturnToTitle() {
    if (!titleScene.empty()) engine::scenes::loadAsync(titleScene);
}

// Sets the flag and the spinner together, so loading() agrees with what the page shows.
void PokeApi::setLoading(bool on) {
    loading_ = on;
    if (loadingSpinner) loadingSpinner->setActive(on);
}

void Spinner::update() {
    angle_ += engine::time::deltaTime() * turnsPerSecond * 2 * std::numbers::pi_v<float>;
    // Keeps the angle within one turn; a sum growing without end would lose float precision and
    // make the motion jerky.
    angle_ = std::fmod(angle_, 2 * std::numbers::pi_v<float>);
    auto& dots = object().children();
    for (size_t i = 0; i < dots.size(); ++i) {
        // Spaces the dots evenly round the circle: with eight dots, each is 45 degrees on from the
        // one before. With no dots the loop does not run, so nothing is divided by zero.
        float a = angle_ + static_cast<float>(i) * 2 * std::numbers::pi_v<float> / static_cast<float>(dots.size());
        dots[i]->transform().localPosition = {radius * std::cos(a), radius * std::sin(a), 0};
    }
}

}  // namespace app

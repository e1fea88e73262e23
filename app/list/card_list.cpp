/*
 * Keeps one card per dex record and fits the cards to an order, a type query, a search and the
 * caught marks. A slot number names a card in both slots_ and marks_, and sits in either listed_
 * or pooled_. A card gets its record in two steps: giveRecord writes its CardIndex at once, and
 * settle later draws its texts, picture, badges and mark, mostly when the scroll helper is about
 * to show it through placeCard. Orders move records between cards that stay put, queries refill
 * the list, and searches change inUse flags, which take effect on screen at the next relayout.
 */
#include "app/list/card_list.h"

#include "app/language/messages.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "app/list/card_index.h"
#include "app/list/card_pooling.h"
#include "app/list/galar_order.h"
#include "app/list/name_order.h"
#include "app/list/query_dex.h"
#include "app/list/search_handler.h"
#include "app/list/search_rule.h"
#include "app/list/type_badges.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_occlusion.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace app {

namespace {

constexpr char kNameEnd = '\xFF';  // ends each name in the search text; UTF-8 never holds it

// Blends linearly from a at t = 0 to b at t = 1 and makes the result opaque: mix(color, white,
// 0.8f) keeps a fifth of the color.
engine::Color mix(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// A null card, a null child or a missing component gives null. The drawing code tests each part
// before writing to it, so a card may lack some of them.
template <class T>
T* partOf(engine::Object* card, int child) {
    engine::Object* o = card ? card->child(child) : nullptr;
    return o ? o->getComponent<T>() : nullptr;
}

// How many cards ahead a loop over the cards asks for their memory: a long list lies far
// beyond the caches, and its cards are written independently of each other.
constexpr std::size_t kAhead = 64;

// Dense ranks of the records under `less`, equal keys sharing a rank; the number of ranks.
template <class Less>
std::uint32_t denseRanks(std::size_t n, std::vector<std::uint32_t>& ranks, Less less) {
    std::vector<std::uint32_t> byKey(n);
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::stable_sort(byKey.begin(), byKey.end(), less);
    ranks.assign(n, 0);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // In sorted order, less is true between neighbours exactly where the key changes. Ids 7,
        // 3, 7 sort as records 1, 0, 2, so the ranks are 1, 0, 1 and the result is 2.
        if (k > 0 && less(byKey[k - 1], byKey[k])) ++rank;
        ranks[byKey[k]] = rank;
    }
    return n ? rank + 1 : 0;
}

}  // namespace

void showPicture(engine::ui::Image* image, engine::SpritePtr picture) {
    if (!image) return;
    // The test comes before the move, which empties picture. An image with no picture is switched
    // off rather than left showing the last one.
    image->setEnabled(picture != nullptr);
    image->sprite = std::move(picture);
}

// Pads to three digits and leaves longer numbers alone: 7 gives "007", 25 gives "025", 151 stays
// "151".
std::string CardList::numberText(int id) {
    const char* prefix = id < 10 ? "00" : (id < 100 ? "0" : "");
    return prefix + std::to_string(id);
}

// Notes the DexList of this moment and whether there was one. Neither follows the pointer, so this
// has to run again once DexList is set anew.
void CardList::watchList() {
    list_ = engine::Handle<engine::Object>(DexList);
    watchingList_ = DexList != nullptr;
}

// ---- the cards and what they show ----

int CardList::slotOf(const engine::Object* card) {
    // Gives -1 for a card that makeCards did not make, or one dropped by forgetList; callers then
    // treat it as foreign to the list.
    auto it = slotByCard_.find(card);
    return it == slotByCard_.end() ? -1 : it->second;
}

// Knows a record by its address, not its contents: a reference to pokemon[4] gives 4, while a copy
// of that same record gives -1 and is drawn as one from elsewhere.
int CardList::recordOf(const PokemonData& poke) const {
    const auto& pokemon = records().pokemon;
    if (!pokemon.empty() && &poke >= pokemon.data() && &poke < pokemon.data() + pokemon.size())
        return static_cast<int>(&poke - pokemon.data());
    return -1;
}

void CardList::prepareLooks() {
    const auto& pokemon = records().pokemon;
    // The record count tells whether the tables are up to date. Everything below is filled
    // together, and clearing foldedEnd_ makes prepareSearch rebuild its text as well.
    if (looks_.size() == pokemon.size()) return;
    looks_.assign(pokemon.size(), RecordLook{});
    indexes_.assign(pokemon.size(), RecordIndex{});
    names_.clear();
    folded_.clear();
    foldedEnd_.clear();
    for (std::size_t r = 0; r < pokemon.size(); ++r) {
        RecordIndex& index = indexes_[r];
        index.id = pokemon[r].id;
        // The names lie back to back without separators, so a name is found by start and length:
        // "Abra" then "Mew" gives 0 and 4, then 4 and 3.
        index.nameAt = static_cast<std::uint32_t>(names_.size());
        index.nameLength = static_cast<std::uint32_t>(pokemon[r].N.size());
        names_ += pokemon[r].N;
        RecordLook& look = looks_[r];
        const std::string number = numberText(index.id);
        // The digits go into a fixed buffer with no terminator, so numberLength must always be
        // used with them. The min keeps a longer number from running past the buffer.
        look.numberLength = static_cast<std::uint8_t>(std::min(number.size(), sizeof look.number));
        std::copy_n(number.data(), look.numberLength, look.number);
        // A card has two badges, so further types are ignored. A type text that is not recognised
        // leaves that badge at its default.
        for (std::size_t k = 0; k < 2 && k < pokemon[r].T.size(); ++k)
            if (auto type = typeNameFromText(pokemon[r].T[k].n)) look.types[k] = static_cast<std::int8_t>(*type);
    }
}

void CardList::prepareSearch() {
    prepareLooks();
    const auto& pokemon = records().pokemon;
    if (foldedEnd_.size() == pokemon.size()) return;
    folded_.clear();
    foldedEnd_.resize(pokemon.size());
    for (std::size_t r = 0; r < pokemon.size(); ++r) {
        folded_ += searchName(pokemon[r].N);
        // The end is taken before the terminator is added, so it is the terminator's own position:
        // folded names "abra" and "mew" end at 4 and 8. The terminator keeps a search from
        // matching across two names.
        foldedEnd_[r] = static_cast<std::uint32_t>(folded_.size());
        folded_ += kNameEnd;
    }
}

const CardList::RecordLook& CardList::lookOf(int record) {
    prepareLooks();
    RecordLook& look = looks_[record];
    // pictureKnown is set whatever loadSprite returns, so a record without a picture is not looked
    // up again on every draw. Loading waits until a card really draws the record.
    if (!look.pictureKnown) {
        look.picture = engine::resources::loadSprite("Sprites/" + records().pokemon[record].N);
        look.pictureKnown = true;
    }
    return look;
}

void CardList::drawInfo(Slot& s, int& drawn, int record) {
    if (drawn == record) return;
    // writeIndex reads indexes_ without a check, so the tables must be there first.
    prepareLooks();
    writeIndex(s.index, record);
    drawParts(s, drawn, record);
}

// The record must be a valid number and prepareLooks must have run. A card without a CardIndex is
// passed over.
inline void CardList::writeIndex(CardIndex* index, int record) const {
    if (!index) return;
    const RecordIndex& r = indexes_[record];
    index->id = r.id;
    index->name.assign(names_.data() + r.nameAt, r.nameLength);
}

// Draws all but the CardIndex, which the caller has written. The parameter drawn is the record
// whose parts the card carries; when negative, showPicture runs even if the sprites are equal,
// because it also switches the image on or off.
void CardList::drawParts(Slot& s, int& drawn, int record) {
    if (drawn == record) return;
    const RecordLook& look = lookOf(record);
    const std::string_view name(names_.data() + indexes_[record].nameAt, indexes_[record].nameLength);
    if (s.number) s.number->text.assign(look.number, look.numberLength);
    if (s.name) s.name->text.assign(name);
    // Records of one picture share it: the picture stays as it is.
    if (s.picture && (drawn < 0 || s.picture->sprite != look.picture)) showPicture(s.picture, look.picture);
    for (int k = 0; k < 2; ++k) drawBadge(s.badges[k], look.types[k]);
    drawn = record;
}

// As showTypeBadges draws a badge; a badge that shows the type already stays as it is.
void CardList::drawBadge(Badge& badge, int type) {
    // The type shown is remembered per badge, so moving between records of the same type touches
    // nothing. A negative type hides the badge and leaves its colours, which the next real type
    // overwrites.
    if (!badge.object || badge.shown == type) return;
    badge.shown = type;
    badge.object->setActive(type >= 0);
    if (type < 0) return;
    const auto t = static_cast<TypeName>(type);
    const engine::Color color = typeColor(t);
    if (badge.pill) badge.pill->color = mix(color, engine::Color::white(), 0.8f);
    if (badge.icon) {
        if (!typeIcons_) typeIcons_ = &engine::resources::loadSheet("Type/PokeTypes");
        // A sheet with fewer icons than there are types gives an empty sprite here instead of a
        // read past its end.
        badge.icon->sprite = type < static_cast<int>(typeIcons_->size()) ? (*typeIcons_)[type] : nullptr;
    }
    if (badge.label && badge.label->text != typeLabel(t)) {
        badge.label->text = typeLabel(t);
        badge.label->color = mix(color, engine::Color::black(), 0.45f);
    }
}

void CardList::drawInfo(Slot& s, int& drawn, const PokemonData& poke) {
    const int record = recordOf(poke);
    if (record >= 0) return drawInfo(s, drawn, record);
    // A record from elsewhere: drawn as it is, kept by no list.
    if (s.index) {
        s.index->id = poke.id;
        s.index->name = poke.N;
    }
    if (s.number) s.number->text = numberText(poke.id);
    if (s.name) s.name->text = poke.N;
    showPicture(s.picture, engine::resources::loadSprite("Sprites/" + poke.N));
    // With no list record noted as drawn, the next list record given to this card is drawn in
    // full.
    drawn = -1;
    const std::array<engine::Object*, 2> badges = {s.badges[0].object, s.badges[1].object};
    showTypeBadges(badges, poke);
    // showTypeBadges painted these without drawBadge, so the types remembered no longer hold. No
    // type has the number -2, so the next drawBadge paints afresh.
    for (Badge& b : s.badges) b.shown = -2;
}

// Draws a card at once instead of waiting for it to show. A caller may pass -1 with a poke to have
// the record looked up; if neither yields one, the card is left as it is.
void CardList::drawNow(int s, int record, const PokemonData* poke) {
    Slot& slot = slots_[s];
    Mark& mark = marks_[s];
    if (record < 0 && poke) record = recordOf(*poke);
    if (record >= 0) {
        prepareLooks();
        // drawParts does not touch the CardIndex, so giveRecord has to write it, and it also sets
        // mark.record, which settle compares with mark.drawn.
        giveRecord(s, record);
        drawParts(slot, mark.drawn, record);
    } else if (poke) {
        drawInfo(slot, mark.drawn, *poke);
        // This is -1 here, as the record belongs to no list. settle then leaves the card's texts
        // and picture alone, and a search matches it by its CardIndex instead.
        mark.record = mark.drawn;
    }
}

// The cheap half of a change of record: from here until settle, mark.record runs ahead of
// mark.drawn and the card still carries the old texts and picture.
inline void CardList::giveRecord(int s, int record) {
    Mark& mark = marks_[s];
    if (mark.record == record) return;
    mark.record = record;
    writeIndex(mark.index, record);
}

// The second half of a change of record. The caught mark is looked at even when the record is
// unchanged, since a mark can change on its own.
void CardList::settle(int s) {
    const Mark& mark = marks_[s];
    if (mark.record >= 0 && mark.drawn != mark.record) drawParts(slots_[s], marks_[s].drawn, mark.record);
    drawMark(s);
}

void CardList::drawMark(int s) {
    Slot& slot = slots_[s];
    Mark& mark = marks_[s];
    if (!slot.markFace) return;
    // The record gives the id where there is one; a card drawn from elsewhere falls back to its
    // CardIndex, and a card with neither counts as 0.
    const int id = mark.record >= 0 && mark.record < static_cast<int>(indexes_.size()) ? indexes_[mark.record].id
                   : mark.index                                                        ? mark.index->id
                                                                                       : 0;
    const collection::Mark* m = userData ? userData->markOf(id) : nullptr;
    const int shown = m && m->caught ? 1 : 0;
    // Colours are written only on a change. refreshMarks sets markShown to -1, which equals
    // neither 0 nor 1, to force a redraw.
    if (shown == mark.markShown) return;
    mark.markShown = shown;
    // Caught: the ball's red with a white tick; else a pale disc with a grey ring's tick.
    slot.markFace->color = shown ? engine::Color{0.863f, 0.039f, 0.176f, 1} : engine::Color{0.933f, 0.945f, 0.973f, 1};
    if (slot.markGlyph) slot.markGlyph->color = shown ? engine::Color::white() : engine::Color{0.76f, 0.78f, 0.84f, 1};
}

void CardList::toggleCaught(int s) {
    // The button holds a plain slot number, so a tap that comes after forgetList has emptied
    // marks_ ends here.
    if (!userData || s < 0 || s >= static_cast<int>(marks_.size())) return;
    const Mark& mark = marks_[s];
    const int id = mark.record >= 0 ? indexes_[mark.record].id : mark.index ? mark.index->id : 0;
    if (id <= 0) return;
    const collection::Mark* m = userData->markOf(id);
    // An id with no mark yet counts as not caught, so its first tap sets Caught and the next one
    // clears it.
    userData->setMark(id, collection::MarkField::Caught, !(m && m->caught));
    drawMark(s);
}

void CardList::refreshMarks() {
    // The revision is compared first, so calling this again without a change to the marks costs
    // next to nothing.
    if (!userData || userData->revision() == marksDrawn_) return;
    marksDrawn_ = userData->revision();
    auto* helper = static_cast<engine::ui::ScrollOcclusion*>(helper_.get());
    if (!helper || !helper->initialized()) {
        for (int s : listed_) drawMark(s);
        return;
    }
    // The cards out of view draw theirs as they come into view.
    for (Mark& mark : marks_) mark.markShown = -1;
    // The run is half open and counts places in laidOut_, not slots. The bounds in the loop keep
    // it inside laidOut_ should the two differ in length.
    const auto [first, last] = helper->shownRun();
    for (int k = std::max(first, 0); k < last && k < static_cast<int>(laidOut_.size()); ++k) drawMark(laidOut_[k]);
}

CardList::DexProgress CardList::progress(Filter by) const {
    DexProgress out;
    const Order* row = orderOf(by);
    const collection::Collection* marks = userData ? userData->current() : nullptr;
    // Counts the caught marks whose id passes the given test. With no collection at hand the count
    // is 0, while the totals are still filled in.
    auto caughtIn = [&](auto listed) {
        int n = 0;
        if (!marks) return n;
        for (const auto& entry : marks->marks)
            if (entry.second.caught && listed(entry.first)) ++n;
        return n;
    };
    const DexRecords& all = records();
    // The regional counts need the extra species data. Until that has loaded, even a Galar order
    // falls through to the national count below.
    if (row && row->key == OrderKey::Galar && all.extras.loaded()) {
        // The member pointer picks which regional number to test, and a number above 0 means the
        // species is in that dex. A species with numbers in two of them counts in both.
        auto dex = [&](std::string_view name, int SpeciesExtra::*number) {
            Progress p{name, 0, 0};
            for (int id = 1; id <= kNationalCount; ++id)
                if (const SpeciesExtra* e = all.galarInfo(id); e && e->*number > 0) ++p.total;
            p.caught = caughtIn([&](int id) {
                // The bound mirrors the loop for the total, so a mark beyond the national range
                // cannot lift caught above total.
                const SpeciesExtra* e = id <= kNationalCount ? all.galarInfo(id) : nullptr;
                return e && e->*number > 0;
            });
            return p;
        };
        out.main = dex(language::marked("Galar"), &SpeciesExtra::g);
        out.more.push_back(dex(language::marked("Isle of Armor"), &SpeciesExtra::ia));
        out.more.push_back(dex(language::marked("Crown Tundra"), &SpeciesExtra::ct));
        return out;
    }
    out.main = {language::marked("National"), caughtIn([](int id) { return id >= 1 && id <= kNationalCount; }),
                kNationalCount};
    return out;
}

void CardList::settleCards() {
    for (int s : listed_) settle(s);
}

void CardList::drawCard(int s, int record, const PokemonData* poke, bool show) {
    Slot& slot = slots_[s];
    listCard(s);
    drawNow(s, record, poke);
    // Unless shown here, the occlusion helper shows it when it comes into view; a card shown
    // here, or handed out shown by the pool, is settled at the next layout.
    if (show) {
        slot.card->transform().localScale = {1, 1, 1};
        slot.card->setActive(true);
        // listCard may have noted the same card already. A second entry does no harm: settling or
        // hiding a card twice gives the same result.
        strays_.push_back(s);
    }
}

// Moves a card into the list if it is not there yet, then marks it in use either way. Called for a
// card already listed, it undoes what a search had hidden.
void CardList::listCard(int s) {
    Mark& mark = marks_[s];
    if (!mark.listed) {
        // Cards normally leave the pool from the front, so that end is tried before searching the
        // whole queue.
        if (!pooled_.empty() && pooled_.front() == s)
            pooled_.pop_front();
        else if (auto it = std::find(pooled_.begin(), pooled_.end(), s); it != pooled_.end())
            pooled_.erase(it);
        mark.card->setParent(DexList);
        mark.card->transform().localScale = {1, 1, 1};
        mark.listed = true;
        listed_.push_back(s);
        if (mark.card->activeSelf()) strays_.push_back(s);
    }
    if (mark.index) {
        // This appends even for a card that was already listed, which is why DrawReorderedDex
        // clears currentList before its loop.
        currentList.push_back(mark.index);
        mark.index->InUse = true;
    }
    mark.inUse = true;
}

void CardList::toPool(int s) {
    // DrawReorderedDex gives cards back from the end of the list, so the last entry is tried
    // before a search through all of them.
    if (marks_[s].listed) {
        if (!listed_.empty() && listed_.back() == s)
            listed_.pop_back();
        else if (auto it = std::find(listed_.begin(), listed_.end(), s); it != listed_.end())
            listed_.erase(it);
    }
    pool->AddToPool(marks_[s].card);
    marks_[s].listed = false;
    pooled_.push_back(s);
}

// Returns a slot, or -1 when the pool has no card or gives one the list did not make. The slot
// stays in pooled_ until listCard takes it out, so list it before asking for the next.
int CardList::fromPool() {
    // The pool's first card, as InstantiateFromPool gives it, but left hidden: the occlusion
    // helper shows it if it comes into view.
    if (pool && pool->cardList && !pooled_.empty() && pool->cardList->childCount() > 0 &&
        marks_[pooled_.front()].card == pool->cardList->child(0))
        return pooled_.front();
    engine::Object* card = pool ? pool->InstantiateFromPool() : nullptr;
    if (!card) return -1;
    if (!pooled_.empty() && marks_[pooled_.front()].card == card) return pooled_.front();
    return slotOf(card);
}

void CardList::makeCards(engine::Vec3 at, const std::function<void()>& onTap) {
    if (!CardTemplate || !DexList || !pool || !pool->cardList) {
        engine::log::error("PokeDataFromJSON: the card template, the list or the card pool is not set");
        return;
    }
    const auto& pokemon = records().pokemon;
    typeIcons_ = nullptr;  // looked up again, in case the resources changed
    currentList.reserve(pokemon.size());
    slots_.reserve(slots_.size() + pokemon.size());
    marks_.reserve(marks_.size() + pokemon.size());
    slotByCard_.reserve(slotByCard_.size() + pokemon.size());
    listed_.reserve(listed_.size() + pokemon.size());
    prepareLooks();
    for (std::size_t k = 0; k < pokemon.size(); ++k) {
        engine::Object* card = engine::instantiate(*CardTemplate, at, pool->cardList);
        card->transform().localEulerAngles = {};
        Slot slot;
        slot.card = card;
        slot.index = card->getComponent<CardIndex>();
        // The card template's child order is a fixed contract: 1 is the number, 2 the name, 3 the
        // picture, 5 and 6 the badges. Reordering the template's children breaks the drawing
        // without any error.
        slot.number = partOf<engine::ui::Text>(card, 1);
        slot.name = partOf<engine::ui::Text>(card, 2);
        slot.picture = partOf<engine::ui::Image>(card, 3);
        for (int j = 0; j < 2; ++j) {
            Badge& b = slot.badges[j];
            b.object = card->child(5 + j);
            if (!b.object) continue;
            b.pill = b.object->getComponent<engine::ui::Image>();
            b.icon = partOf<engine::ui::Image>(b.object, 0);
            b.label = partOf<engine::ui::Text>(b.object, 1);
        }
        engine::ui::Button* markButton = nullptr;
        if (engine::Object* markObj = card->child(kMarkChild)) {
            slot.markFace = markObj->getComponent<engine::ui::Image>();
            slot.markGlyph = partOf<engine::ui::Text>(markObj, 0);
            markButton = markObj->getComponent<engine::ui::Button>();
        }
        slot.handle = card->handle();
        // The slot and its mark are pushed together right after this, so one number serves both
        // vectors. The cards are only ever cleared as a whole, which keeps the numbers valid.
        const int s = static_cast<int>(slots_.size());
        Mark mark;
        mark.card = card;
        mark.index = slot.index;
        slots_.push_back(std::move(slot));
        marks_.push_back(mark);
        slotByCard_.emplace(card, s);
        pool->AddToPool(card);
        pooled_.push_back(s);
        listCard(s);
        // Writes the CardIndex alone; texts and pictures are drawn as cards come into view, so
        // making a long list does not load every sprite.
        giveRecord(s, static_cast<int>(k));
        if (auto* button = card->getComponent<engine::ui::Button>()) button->onClick.addListener(onTap);
        // Captures the slot number rather than a pointer, since slots_ and marks_ may move in
        // memory if they grow.
        if (markButton) markButton->onClick.addListener([this, s] { toggleCaught(s); });
        if (auto* mask = card->getComponent<engine::ui::Mask>()) mask->showMaskGraphic = true;
    }
    relayout();
}

void CardList::DrawCard(engine::Object* card, const PokemonData& poke) {
    if (!card) return;
    typeIcons_ = nullptr;
    const int s = slotOf(card);
    // The card is shown straight away and noted as a stray; its place in the list comes with the
    // next relayout, which is not run here.
    if (s >= 0) return drawCard(s, recordOf(poke), &poke, true);
    // A card the list did not make.
    if (card->parent() != DexList) card->setParent(DexList);
    card->transform().localScale = {1, 1, 1};
    if (auto* index = card->getComponent<CardIndex>()) {
        currentList.push_back(index);
        index->InUse = true;
    }
    DrawCardInfo(card, poke);
    card->setActive(true);
}

void CardList::DrawCardInfo(engine::Object* card, const PokemonData& poke) {
    if (!card) return;
    typeIcons_ = nullptr;
    if (const int s = slotOf(card); s >= 0) return drawNow(s, -1, &poke);
    Slot foreign;
    foreign.index = card->getComponent<CardIndex>();
    foreign.number = partOf<engine::ui::Text>(card, 1);
    foreign.name = partOf<engine::ui::Text>(card, 2);
    foreign.picture = partOf<engine::ui::Image>(card, 3);
    foreign.badges[0].object = card->child(5);
    foreign.badges[1].object = card->child(6);
    int drawn = -1;
    drawInfo(foreign, drawn, poke);
}

void CardList::DrawReorderedDex(std::span<const PokemonData* const> query) {
    if (!DexList) return;
    typeIcons_ = nullptr;
    showListTop();
    currentList.clear();
    // The cards in the list take the new records in place; the pool gives the cards a longer
    // list needs and takes those a shorter one leaves.
    const std::size_t n = listed_.size();
    // n is read before the loop because listCard lengthens listed_. With 5 cards listed and a
    // query of 8, places 0 to 4 are rewritten and 3 cards come from the pool; with a query of 3,
    // the last 2 go back.
    const std::size_t m = query.size();
    // Each card gets its record's CardIndex now, and its texts, picture and badges when it
    // shows (as after an order).
    prepareLooks();
    for (std::size_t k = 0; k < m; ++k) {
        // The cards a few steps on: those in the list are written, those from the pool moved.
        if (const std::size_t ahead = k + kAhead; ahead < m) {
            if (ahead < n)
                prefetchWrite(marks_[listed_[ahead]]);
            else if (ahead - n < pooled_.size())
                prefetchMove(marks_[pooled_[ahead - n]]);
        }
        const int s = k < n ? listed_[k] : fromPool();
        // Once the pool runs dry the list simply ends short of the query.
        if (s < 0) break;
        // For a card already in the list this still matters: it puts the card back in use after a
        // search and into currentList.
        listCard(s);
        if (const int r = recordOf(*query[k]); r >= 0)
            giveRecord(s, r);
        else
            drawNow(s, -1, query[k]);
    }
    for (std::size_t left = listed_.size(); left > m; --left) {
        if (left > m + kAhead) prefetchMove(marks_[listed_[left - 1 - kAhead]]);
        toPool(listed_.back());
    }
    relayout();
}

inline void CardList::prefetchWrite(const Mark& mark) {
    if (!mark.index) return;
    // From its id to the end of its name, which may lie across two lines.
    __builtin_prefetch(&mark.index->id, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(&mark.index->name + 1) - 1, 1);
}

inline void CardList::prefetchMove(const Mark& mark) {
    prefetchWrite(mark);
    if (mark.card) mark.card->prefetchActivity();
}

void CardList::showListTop() {
    // Stops a scroll still gliding, which would otherwise carry the list away from the top again.
    if (scroll) scroll->velocity = 0;
    if (!content) return;
    engine::Vec3 p = content->position();
    p.y = 0;
    content->setPosition(p);
}

// ---- order, filter and search ----

void CardList::prepareKeys() const {
    const auto& pokemon = records().pokemon;
    if (keysFor_ == pokemon.size() && typeMask_.size() == pokemon.size()) return;
    typeMask_.resize(pokemon.size());
    for (std::size_t r = 0; r < pokemon.size(); ++r) {
        // One bit per type number: types 3 and 5 give 8 + 32 = 40. A type text that is not
        // recognised adds no bit.
        std::uint32_t mask = 0;
        for (const TypeData& t : pokemon[r].T)
            if (auto type = typeNameFromText(t.n)) mask |= 1u << static_cast<int>(*type);
        typeMask_[r] = mask;
    }
    idRanks_ = denseRanks(pokemon.size(), idRank_,
                          [&](std::uint32_t a, std::uint32_t b) { return pokemon[a].id < pokemon[b].id; });
    // This only marks the name ranks as stale. prepareNameRanks sorts again when an order by name
    // asks for them.
    nameRank_.clear();
    keysFor_ = pokemon.size();
}

void CardList::prepareNameRanks() const {
    const auto& pokemon = records().pokemon;
    if (nameRank_.size() == pokemon.size()) return;
    std::vector<const std::string*> keys(pokemon.size());
    // Each key is fetched once here, not in every comparison of the sort. Only pointers are kept,
    // so what sortKey returns must stay in place until the ranks are done.
    for (std::size_t r = 0; r < pokemon.size(); ++r) keys[r] = &sortKey(pokemon[r].N);
    nameRanks_ = denseRanks(pokemon.size(), nameRank_, [&](std::uint32_t a, std::uint32_t b) { return *keys[a] < *keys[b]; });
}

void CardList::prepareGalarRanks() const {
    const DexRecords& all = records();
    // Ranks made before the extra data was there have the right size and would be kept, so
    // extrasArrived has to clear them.
    if (galarRank_.size() == all.pokemon.size()) return;
    galarRanks_ = denseRanks(all.pokemon.size(), galarRank_, [&](std::uint32_t a, std::uint32_t b) {
        const PokemonData &x = all.pokemon[a], &y = all.pokemon[b];
        return galarOrderKey(all.galarInfo(x.id), x.id) < galarOrderKey(all.galarInfo(y.id), y.id);
    });
}

void CardList::extrasArrived() {
    galarRank_.clear();  // the Galar numbers are known now
    if (order) order->extrasArrived();
}

// Builds the ranks on first need and returns the cached table, with count set to its number of
// distinct ranks. The reference follows later rebuilds, so use it before the records change.
const std::vector<std::uint32_t>& CardList::ranksBy(OrderKey key, std::uint32_t& count) const {
    prepareKeys();
    switch (key) {
        case OrderKey::Name:
            prepareNameRanks();
            count = nameRanks_;
            return nameRank_;
        case OrderKey::Galar:
            prepareGalarRanks();
            count = galarRanks_;
            return galarRank_;
        case OrderKey::Number: break;
    }
    count = idRanks_;
    return idRank_;
}

void CardList::orderCards(Filter by) {
    const Order* row = orderOf(by);
    if (!row) return;
    prepareLooks();
    std::uint32_t count = 0;
    const auto& ranks = ranksBy(row->key, count);
    const bool descending = row->descending;
    auto keyOf = [&](int record) -> std::uint32_t {
        if (record < 0) return 0;
        // Descending order mirrors the ranks: with 4 of them, rank 0 becomes 3 and rank 3 becomes
        // 0. Records of equal rank still keep their present order.
        return descending ? count - 1 - ranks[record] : ranks[record];
    };
    typeIcons_ = nullptr;
    // A counting sort over the cards in child order: stable in both directions. The cards'
    // records and keys are read once, into short lists.
    const std::size_t n = listed_.size();
    held_.resize(n);
    keys_.resize(n);
    counts_.assign(count + 1, 0);
    for (std::size_t k = 0; k < n; ++k) {
        held_[k] = marks_[listed_[k]].record;
        keys_[k] = keyOf(held_[k]);
        ++counts_[keys_[k] + 1];
    }
    // Turns the tallies into starting places. Keys 1, 0, 1 with two ranks tally to 0, 1, 2 and sum
    // to 0, 1, 3: key 0 starts at place 0 and key 1 at place 1, so the three records go to places
    // 1, 0 and 2.
    for (std::uint32_t k = 1; k <= count; ++k) counts_[k] += counts_[k - 1];
    order_.resize(n);
    for (std::size_t k = 0; k < n; ++k) order_[counts_[keys_[k]]++] = held_[k];
    // Each card gets its record's CardIndex now; its texts, picture and badges are drawn now
    // only when it shows, else when it comes into view (placeCard) or on settleCards.
    for (std::size_t k = 0; k < n; ++k) {
        if (k + 2 * kAhead < n && order_[k + 2 * kAhead] >= 0) __builtin_prefetch(&indexes_[order_[k + 2 * kAhead]]);
        if (k + kAhead < n) {
            if (const int r = order_[k + kAhead]; r >= 0 && r != held_[k + kAhead]) {
                prefetchWrite(marks_[listed_[k + kAhead]]);
                __builtin_prefetch(names_.data() + indexes_[r].nameAt);
            }
        }
        if (const int r = order_[k]; r >= 0 && r != held_[k]) giveRecord(listed_[k], r);
    }
    // No relayout is needed, as the same cards keep the same places. The inUse flags stay with the
    // cards and not the records, so a search in force has to be run again after an order.
    settleShown();
}

// Draws the cards in view, and the strays too, since a card shown by hand may lie outside the
// helper's run. Without a working helper every listed card is drawn.
void CardList::settleShown() {
    auto* helper = static_cast<engine::ui::ScrollOcclusion*>(helper_.get());
    if (!helper || !helper->initialized()) return settleCards();
    const auto [first, last] = helper->shownRun();
    for (int k = std::max(first, 0); k < last && k < static_cast<int>(laidOut_.size()); ++k) settle(laidOut_[k]);
    for (int s : strays_) settle(s);
}

void CardList::drawOrderOf(const std::vector<CardIndex*>& cards) {
    typeIcons_ = nullptr;
    // Cards and entries are paired by position up to the shorter of the two; cards beyond that
    // keep what they show.
    const std::size_t n = std::min(listed_.size(), cards.size());
    for (std::size_t k = 0; k < n; ++k)
        if (const PokemonData* poke = cards[k] ? records().findPokemon(cards[k]->id) : nullptr)
            drawNow(listed_[k], -1, poke);
}

std::vector<const PokemonData*> CardList::recordsOfType(int v) const {
    const auto& pokemon = records().pokemon;
    std::vector<const PokemonData*> out;
    out.reserve(pokemon.size());
    // Zero, a negative number or one past the last type means no filter, and every record is
    // returned in its stored order.
    if (v <= 0 || v > typeNameCount) {
        for (const PokemonData& p : pokemon) out.push_back(&p);
        return out;
    }
    prepareKeys();
    // v counts from 1 while the mask's bits count from 0, so v = 4 tests bit 3.
    const std::uint32_t wanted = 1u << (v - 1);
    for (std::size_t r = 0; r < pokemon.size(); ++r)
        if (typeMask_[r] & wanted) out.push_back(&pokemon[r]);
    return out;
}

void CardList::searchCards(std::string_view typed) {
    prepareSearch();
    const SearchText q(typed);
    const std::string& text = q.folded();
    const std::size_t records = foldedEnd_.size();
    // Empty text matches every record, which is how clearing the search brings all listed cards
    // back.
    match_.assign(records, text.empty() ? 1 : 0);
    if (!text.empty()) {
        // One pass over every folded name back to back; each hit marks its record.
        const std::string_view all(folded_);
        // Hits come in rising order, so r only moves forward. In "abra", end, "mew", end, the text
        // "ew" is found at 6 and finishes at 8; the end at 4 is too early, the one at 8 fits, so
        // record 1 matches.
        std::size_t r = 0;
        for (std::size_t at = all.find(text); at != std::string_view::npos; at = all.find(text, at)) {
            while (foldedEnd_[r] < at + text.size()) ++r;
            match_[r] = 1;
            // One hit per name is enough, so the search resumes past this name's terminator.
            at = foldedEnd_[r] + 1;
        }
        // Digits find the numbers too.
        if (q.isNumber())
            for (std::size_t k = 0; k < records; ++k)
                if (!match_[k] && q.matches(indexes_[k].id, {})) match_[k] = 1;
    }
    // Which cards show is the layout's: the occlusion helper shows those in view.
    const auto matches = [&](const Mark& mark) {
        return mark.record >= 0 ? match_[mark.record] != 0
                                : mark.index && q.matches(mark.index->id, searchName(mark.index->name));
    };
    // Rebuilt from the matches in list order. Cards that do not match stay in listed_ and merely
    // lose inUse, so a later search can bring them back.
    currentList.clear();
    for (std::size_t k = 0; k < listed_.size(); ++k) {
        if (k + kAhead < listed_.size()) {
            const Mark& ahead = marks_[listed_[k + kAhead]];
            if (ahead.index && ahead.record >= 0 && (match_[ahead.record] != 0) != ahead.inUse)
                __builtin_prefetch(&ahead.index->InUse, 1);
        }
        Mark& mark = marks_[listed_[k]];
        const bool m = matches(mark);
        // inUse in the mark mirrors InUse in the CardIndex, so a card whose state stays the same
        // needs no write to its CardIndex.
        if (m != mark.inUse) {
            mark.inUse = m;
            if (mark.index) mark.index->InUse = m;
        }
        if (m && mark.index) currentList.push_back(mark.index);
    }
}

// ---- layout ----

void CardList::relayout() {
    if (!DexList) return;
    auto* group = DexList->getComponent<engine::ui::VerticalLayoutGroup>();
    auto* fitter = DexList->getComponent<engine::ui::ContentSizeFitter>();
    // Places and height are worked out here, and these components would lay out the same children
    // themselves. They are switched off, but their spacing and padding are still read below.
    if (group && group->enabled()) group->setEnabled(false);
    if (fitter && fitter->enabled()) fitter->setEnabled(false);
    const float spacing = group ? group->spacing : 0;
    const float top = group ? group->paddingTop : 0, bottom = group ? group->paddingBottom : 0;
    const float left = group ? group->paddingLeft : 0, right = group ? group->paddingRight : 0;
    const float inner = DexList->rectSize().x - left - right;
    const engine::Vec2 cardSize = CardTemplate ? CardTemplate->rectSize() : engine::Vec2{inner, 0};
    const engine::Vec2 pivot = CardTemplate ? CardTemplate->transform().pivot : engine::Vec2{0.5f, 0.5f};
    const float w = group && group->childControlWidth ? inner : cardSize.x;
    const float h = cardSize.y;
    // Centres the card in the inner width: left 10, inner 400 and card width 300 give x = 60.
    const float x = group && !group->childAlignCenter ? left : left + (inner - w) / 2;
    if (w != placeSize_.x || h != placeSize_.y || x != placeX_ || pivot.x != placePivot_.x || pivot.y != placePivot_.y) {
        placeSize_ = {w, h};
        placeX_ = x;
        placePivot_ = pivot;
        ++placing_;  // every card is placed anew
        laidOut_.clear();
    }

    // The shown cards one under the other, each placed when it comes into view (placeCard);
    // the places change from the first card that differs from the last layout's.
    std::size_t shown = 0;
    bool same = true;
    float y = top;
    for (std::size_t k = 0; k < listed_.size(); ++k) {
        const int s = listed_[k];
        if (!marks_[s].inUse) continue;
        if (shown > 0) y += spacing;
        // Once one card differs, everything after it is rewritten. If the last layout was slots 4,
        // 7, 2 and now 4, 2 are in use, place 0 is kept and place 1 gets slot 2 with a new top.
        same = same && shown < laidOut_.size() && laidOut_[shown] == s;
        if (!same) {
            if (shown < laidOut_.size())
                laidOut_[shown] = s;
            else
                laidOut_.push_back(s);
            if (shown < tops_.size()) {
                tops_[shown] = y;
                bottoms_[shown] = y + h;
            } else {
                tops_.push_back(y);
                bottoms_.push_back(y + h);
            }
        }
        y += h;
        ++shown;
    }
    laidOut_.resize(shown);
    tops_.resize(shown);
    bottoms_.resize(shown);
    // y already includes the top padding, so it is taken off once. Three cards of 100 with spacing
    // 5 and paddings of 10 end at y = 320, which gives 330; an empty list is just its padding.
    const float height = top + bottom + (shown ? y - top : 0);
    if (height != contentHeight_) {
        engine::Transform& t = DexList->transform();
        const float stretch = t.anchorMax.y - t.anchorMin.y;
        const float parentHeight = DexList->parent() ? DexList->parent()->rectSize().y : engine::ui::kCanvasHeight;
        // sizeDelta is what is added to the part of the parent the anchors span. With anchors from
        // 0 to 1, a parent of 600 and a height of 330, it is -270.
        t.sizeDelta.y = height - stretch * parentHeight;
        contentHeight_ = height;
    }

    // The helper shows the cards in view and hides those it showed that went out of view or
    // out of use; every other card stays hidden. Cards shown by hand are settled here.
    auto* helper = DexArea ? DexArea->getComponent<engine::ui::ScrollOcclusion>() : nullptr;
    if (DexArea && !helper) helper = DexArea->addComponent<engine::ui::ScrollOcclusion>(false);
    if (helper) {
        // Set before init, so that any card init brings into view is placed and drawn first.
        helper->beforeShown = [this](std::size_t item) { placeCard(item); };
        helper_ = engine::Handle<engine::Component>(helper);
        helper->init(laidOut_.size(), tops_, bottoms_, [this](std::size_t item) -> engine::Object* {
            // The handle gives null for a card destroyed in the meantime, and the bound covers an
            // item number from a longer, earlier layout.
            return item < laidOut_.size() ? slots_[laidOut_[item]].handle.get() : nullptr;
        });
    }
    if (!helper || !helper->initialized()) {
        // With no helper to call placeCard later, every card in use is placed and drawn now, and
        // inUse alone decides what shows.
        for (std::size_t k = 0; k < laidOut_.size(); ++k) placeCard(k);
        for (int s : listed_) slots_[s].card->setActive(marks_[s].inUse);
    } else {
        const auto [first, last] = helper->shownRun();
        const auto clamp = [this](int k) { return static_cast<std::ptrdiff_t>(std::clamp<std::size_t>(k, 0, laidOut_.size())); };
        const auto shownBegin = laidOut_.begin() + clamp(first), shownEnd = laidOut_.begin() + clamp(last);
        for (int s : strays_)
            if (std::find(shownBegin, shownEnd, s) == shownEnd) slots_[s].card->setActive(false);
    }
    strays_.clear();
    engine::ui::forceLayout();
}

void CardList::placeCard(std::size_t item) {
    if (item >= laidOut_.size() || item >= tops_.size()) return;
    const int s = laidOut_[item];
    // Comes before the early return below, because a card can get a new record or mark while its
    // place stays the same.
    settle(s);
    Mark& mark = marks_[s];
    // Both must match: top alone would miss a change of width, pivot or left edge, which relayout
    // signals by raising placing_.
    if (mark.placing == placing_ && mark.top == tops_[item]) return;
    mark.placing = placing_;
    mark.top = tops_[item];
    engine::Transform& t = slots_[s].card->transform();
    t.anchorMin = t.anchorMax = {0, 0};
    t.sizeDelta = placeSize_;
    // localPosition is where the pivot lies, not the card's corner: x = 60, width 300 and pivot
    // 0.5 give 210.
    t.localPosition.x = placeX_ + placePivot_.x * placeSize_.x;
    t.localPosition.y = tops_[item] + placePivot_.y * placeSize_.y;
}

void CardList::letGoOfHelper() {
    if (auto* helper = static_cast<engine::ui::ScrollOcclusion*>(helper_.get())) {
        // The helper belongs to another object and may outlive this list. Its callbacks hold this
        // pointer, so they are dropped here before the list or its slots go away.
        helper->beforeShown = nullptr;
        helper->dropItems();
    }
    helper_.reset();
}

CardList::~CardList() { letGoOfHelper(); }

void CardList::forgetList(engine::Object& owner) {
    // Has to come first: the helper's item callback reads laidOut_ and slots_, which are emptied
    // next. The looks and ranks are kept, since they depend on the records and not on the cards.
    letGoOfHelper();
    currentList.clear();
    slots_.clear();
    marks_.clear();
    listed_.clear();
    pooled_.clear();
    slotByCard_.clear();
    laidOut_.clear();
    strays_.clear();
    tops_.clear();
    bottoms_.clear();
    // No real height is negative, so the next relayout is sure to write the content's size to the
    // new list.
    contentHeight_ = -1;
    typeIcons_ = nullptr;
    DexList = CardTemplate = DexArea = content = ClickMask = nullptr;
    scroll = nullptr;
    if (pool) pool->cardList = nullptr;
    if (auto* query = owner.getComponent<queryDex>()) {
        // Tasks are stopped before their objects are set to null, so none of them goes on with a
        // pointer that has just been cleared.
        query->stopAllTasks();
        query->ClickMask = query->sortbox = nullptr;
        query->ListFade = nullptr;
        query->filterDrop = query->sortDrop = query->markDrop = nullptr;
    }
    if (auto* search = owner.getComponent<SearchHandler>()) {
        search->search = nullptr;
        search->noMatch = nullptr;
    }
}

}  // namespace app

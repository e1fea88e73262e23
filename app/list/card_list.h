#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/collection/store.h"
#include "app/dex/dex_records.h"
#include "app/list/orders.h"
#include "engine/core/object.h"
#include "engine/core/sprite.h"

namespace engine::ui {
class Image;
class ScrollRect;
class Text;
}  // namespace engine::ui

namespace app {

class CardIndex;
class CardPooling;
class queryDex;

inline constexpr int kNationalCount = 898;  // the national dex, 1 to 898

// Puts a picture into an image; without one the image draws nothing (not a blank box).
void showPicture(engine::ui::Image* image, engine::SpritePtr picture);

// The card list: one card per record, made once, moved between the list container and the
// pool and redrawn in place; the cards in use, in display order. The dex store is one (its
// fields are the list's), and the list's order and search components reach it through
// their `cards`.
//
// Every card's parts are known from its making, and what each record shows (its number,
// picture, types, name key) is kept beside the records, so an order, a filter or a search
// reads contiguous lists and writes only the cards that change. The list lays its cards out
// itself, one under the other by the list container's layout group's padding and spacing
// (the group stays switched off), and moves only the cards whose place changed.
class CardList {
public:
    virtual ~CardList();

    engine::Object* DexList = nullptr;       // the list container (scene)
    engine::Object* CardTemplate = nullptr;  // (scene)
    engine::Object* DexArea = nullptr;       // carries the occlusion helper (scene)
    engine::ui::ScrollRect* scroll = nullptr;
    engine::Object* content = nullptr;       // the scroll content (scene)
    engine::Object* ClickMask = nullptr;     // shown while the list or the page changes (scene)
    std::vector<CardIndex*> currentList;
    CardPooling* pool = nullptr;             // on the store's object
    queryDex* order = nullptr;               // the list's order and filter, on the store's object
    collection::Store* userData = nullptr;   // the player's marks, the dex store's

    // What a card's mark control shows of its record, drawn again as the marks change.
    static constexpr int kMarkChild = 7;  // the card's child that is its mark control
    // Toggles "caught" of the record on the card of slot s.
    void toggleCaught(int s);
    // Draws the mark controls of the cards in view again when the marks changed since.
    void refreshMarks();
    // Caught of total for the dex an order lists by: the national dex for the number and
    // name orders; for the Galar dex order the Galar dex, then the Isle of Armor's and the
    // Crown Tundra's (in `more`). Species only: a caught form counts for none.
    struct Progress {
        std::string_view dex;
        int caught = 0, total = 0;
    };
    struct DexProgress {
        Progress main;
        std::vector<Progress> more;
    };
    DexProgress progress(Filter order) const;

    // The records the cards show.
    virtual const DexRecords& records() const = 0;

    void DrawCard(engine::Object* card, const PokemonData& poke);
    void DrawCardInfo(engine::Object* card, const PokemonData& poke);
    void DrawReorderedDex(std::span<const PokemonData* const> query);
    // Draws the parts of every card whose record changed while it was out of view (an
    // order draws only the cards in view; the others are drawn as they come into view).
    void settleCards();
    // Moves the scroll content back to the top and stops a glide that would carry it on.
    void showListTop();
    static std::string numberText(int id);  // 7 -> "007"

    // The records' extras (Galar dex numbers, whether a species is in Sword/Shield) were
    // read, after the cards were made: the order offers the Galar dex and the switch.
    virtual void extrasArrived();

    // Makes one card per record, at `at`, into the list through the pool; a tap on a card
    // calls onTap. The list is laid out and handed to the occlusion helper on the list area.
    void makeCards(engine::Vec3 at, const std::function<void()>& onTap);
    // The list container's scene went (another scene replaced the list): the cards are gone.
    bool listGone() const { return watchingList_ && !list_; }
    // Starts watching the list container set in the scene.
    void watchList();
    // Lets go of everything the list's scene held, in the components on `owner` (the object
    // carrying the pool, the order and the search) too.
    void forgetList(engine::Object& owner);

    // The list's operations (the order, filter and search components call them).
    // Orders the records across the cards of the list container, shown or hidden, by the
    // key of the order's row, stably; the cards stay where they are.
    void orderCards(Filter order);
    // Draws the records of the given cards, in that order, onto the cards of the list
    // container, in child order.
    void drawOrderOf(const std::vector<CardIndex*>& cards);
    // The cards the typed text finds (search_rule.h) are in use and shown, the others
    // hidden; currentList is the shown ones in display order.
    void searchCards(std::string_view typed);
    // The records of type option v (1 to 18, the TypeName of value v - 1), every record for 0.
    std::vector<const PokemonData*> recordsOfType(int v) const;
    // Lays out the shown cards again and hands them to the list area's occlusion helper.
    void relayout();

private:
    // A type badge of a card (children 5 and 6): a pill with the type's icon and name.
    struct Badge {
        engine::Object* object = nullptr;
        engine::ui::Image* pill = nullptr;
        engine::ui::Image* icon = nullptr;
        engine::ui::Text* label = nullptr;
        int shown = -2;  // the TypeName it shows, -1 hidden, -2 not drawn yet
    };
    // One card, with the parts the list writes.
    struct Slot {
        engine::Object* card = nullptr;
        CardIndex* index = nullptr;
        engine::ui::Text* number = nullptr;
        engine::ui::Text* name = nullptr;
        engine::ui::Image* picture = nullptr;
        Badge badges[2];
        engine::ui::Image* markFace = nullptr;  // the mark control's disc and glyph
        engine::ui::Text* markGlyph = nullptr;
        engine::Handle<engine::Object> handle;
    };
    // What the list's passes read of a card, kept apart from its parts so that a pass over
    // every card reads a short contiguous list.
    struct Mark {
        engine::Object* card = nullptr;
        CardIndex* index = nullptr;
        int record = -1;      // position in records().pokemon of the record on it (its CardIndex)
        int drawn = -1;       // the record its texts, picture and badges show
        bool listed = false;  // a child of the list container (else pooled)
        bool inUse = false;   // as its CardIndex says
        unsigned placing = 0;  // the placing its transform was set for (0: not yet)
        float top = 0;         // and the top it was given
        int markShown = -1;    // what its mark control shows (caught 1), -1 not drawn yet
    };
    // What a record's CardIndex says, by the record's position: its name in the list's names.
    struct RecordIndex {
        int id = 0;
        std::uint32_t nameAt = 0, nameLength = 0;
    };
    // What else a record's card shows, by the record's position.
    struct RecordLook {
        engine::SpritePtr picture;  // resolved at its first drawing
        char number[14] = {};
        std::uint8_t numberLength = 0;
        std::int8_t types[2] = {-1, -1};  // its first two types (TypeName), -1 for none
        bool pictureKnown = false;
    };

    int slotOf(const engine::Object* card);
    int recordOf(const PokemonData& poke) const;
    // What the cards show of every record (names, numbers); then, at the first order or
    // filter, the keys of the orders and the types.
    void prepareLooks();
    void prepareKeys() const;
    void prepareNameRanks() const;
    void prepareGalarRanks() const;
    // The dense ranks of the records under the key, made at their first use; `count` of them.
    const std::vector<std::uint32_t>& ranksBy(OrderKey key, std::uint32_t& count) const;
    void prepareSearch();
    const RecordLook& lookOf(int record);
    // Draws a record onto slot s, which shows record `drawn`, when it is another one.
    void drawInfo(Slot& s, int& drawn, int record);
    void drawParts(Slot& s, int& drawn, int record);  // all but the CardIndex
    void writeIndex(CardIndex* index, int record) const;
    // Slot s gets the record (or `poke`, when record is -1) and shows it at once.
    void drawNow(int s, int record, const PokemonData* poke);
    void settle(int s);  // draws the parts of slot s when they lag behind its record
    void drawMark(int s);  // the mark control of slot s, when it lags behind the marks
    void settleShown();  // settle for the cards that show
    void drawInfo(Slot& s, int& drawn, const PokemonData& poke);
    void drawBadge(Badge& badge, int type);
    // DrawCard on slot s: into the list (at the end when it is not there yet), in use; shown
    // when `show`, else left to the occlusion helper, which shows the cards in view.
    void drawCard(int s, int record, const PokemonData* poke, bool show);
    // Slot s into the list (at the end when it is not there yet), in use, unchanged else.
    void listCard(int s);
    // Slot s gets the record's CardIndex at once; its parts are drawn when it shows (settle).
    void giveRecord(int s, int record);
    void toPool(int s);
    // Asks for the memory of a card that a pass will write (its CardIndex) or move.
    static void prefetchWrite(const Mark& mark);
    static void prefetchMove(const Mark& mark);
    // Gives laid-out card `item` its place, when it has another one.
    void placeCard(std::size_t item);
    void letGoOfHelper();
    int fromPool();

    std::vector<Slot> slots_;
    std::vector<Mark> marks_;  // beside slots_
    std::vector<int> listed_;  // the list container's children, as slots, in order
    std::deque<int> pooled_;   // the pool's children, as slots, in order
    std::unordered_map<const engine::Object*, int> slotByCard_;
    // Kept beside the records, by their position in records().pokemon.
    std::vector<RecordIndex> indexes_;  // apart from the looks: an order reads only these
    std::vector<RecordLook> looks_;
    std::string names_;  // every name, back to back
    // Every name as the search compares it (search_rule.h), each followed by 0xFF (never in
    // UTF-8); made at the first search.
    std::string folded_;
    std::vector<std::uint32_t> foldedEnd_;
    const std::vector<engine::SpritePtr>* typeIcons_ = nullptr;  // the type-icon sheet, for the badges
    mutable std::size_t keysFor_ = 0;
    mutable std::vector<std::uint32_t> typeMask_;  // bit t for TypeName t
    mutable std::vector<std::uint32_t> idRank_;    // dense rank of the id
    mutable std::vector<std::uint32_t> nameRank_;  // dense rank of the name in the culture-aware order
    mutable std::vector<std::uint32_t> galarRank_;  // dense rank in the Galar dex order
    mutable std::uint32_t idRanks_ = 0, nameRanks_ = 0, galarRanks_ = 0;

    // Scratch lists, kept to spare allocations.
    std::vector<std::uint8_t> match_;
    std::vector<int> order_, held_;
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint32_t> counts_;
    std::uint64_t marksDrawn_ = 0;  // the marks' revision the cards in view show

    // The last layout: the cards in use in order, and their places, as the occlusion helper
    // has them.
    std::vector<int> laidOut_;
    std::vector<int> strays_;  // cards shown by hand (DrawCard) since the last layout
    std::vector<float> tops_, bottoms_;
    float contentHeight_ = -1;
    engine::Vec2 placeSize_{-1, -1}, placePivot_{};
    float placeX_ = 0;
    unsigned placing_ = 0;  // counts the changes of the cards' size and column
    engine::Handle<engine::Component> helper_;  // the occlusion helper that calls placeCard

    engine::Handle<engine::Object> list_;  // DexList, watched: it goes with its scene
    bool watchingList_ = false;
};

}  // namespace app

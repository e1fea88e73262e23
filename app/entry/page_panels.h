#pragma once
#include <array>
#include <string>
#include <vector>

#include "app/dex/dex_records.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
class ScrollRect;
class Text;
}  // namespace engine::ui

namespace app {

class CardList;

// The entry page's panels, one shown at a time under the hero by the tabs of the top bar:
// About (flavour text, stats, abilities), the matchups, the evolution chain and the moves;
// and the Galar dex numbers in the hero. They are drawn from the extras when the page draws
// a monster; before the extras have come they say so.
enum class PagePanel { About = 0, Matchups = 1, Evolution = 2, Moves = 3 };
inline constexpr int kPanelCount = 4;

// The damage groups of the matchups panel, strongest first, as the factor times four.
inline constexpr std::array<int, 5> kMatchupFactors{16, 8, 2, 1, 0};
// "x4", "x2", "x1/2", "x1/4", "x0" as the page writes them.
const char* matchupLabel(int quarters);

// What the record's abilities change in its matchups, one sentence each ("With levitate:
// no damage from Ground."); the types alone decide the groups.
std::vector<std::string> abilityMatchupNotes(const PokemonData& poke);

// The moves of a learnset group as rows: level (-1 in the groups without levels) and move.
enum class MoveGroup { Level = 0, Machine = 1, Egg = 2, Tutor = 3 };
inline constexpr int kMoveGroupCount = 4;
struct MoveRow {
    int level = -1;
    const MoveData* move = nullptr;
};
std::vector<MoveRow> moveRows(const DexExtras& extras, const Learnset& learnset, MoveGroup group);
// What a row shows in its columns: "Lv 12" ("Evo" for 0, "" without), the name, the
// category, power, accuracy and PP, a dash where the move has none.
struct MoveRowTexts {
    std::string level, name, category, power, accuracy, pp;
};
MoveRowTexts moveRowTexts(const MoveRow& row);

// The learnset a page shows for a record: its own, else its species' default variety's
// (a Gigantamax form's); null when neither has one. `borrowed` tells which.
const Learnset* learnsetFor(const DexRecords& records, const PokemonData& shown, const PokemonData& species,
                            bool& borrowed);

// The Galar numbers of a species as the hero's pills write them ("Galar No. 123", "Isle of
// Armor No. 45", "Crown Tundra No. 7"), or the one line saying it has none.
std::vector<std::string> galarNumberTexts(const SpeciesExtra& species);

// A list of move rows that makes only as many rows as its view shows and binds them to the
// part of the list in view as it scrolls: a learnset of 200 moves opens as fast as one of 4.
class MoveList : public engine::ComponentOf<MoveList> {
public:
    engine::ui::ScrollRect* scroll = nullptr;
    engine::Object* content = nullptr;  // the scroll content; the rows are its children
    float rowHeight = 52;
    float levelWidth = 60;  // the level column; without it the name starts at the row's left
    float nameRight = 272;  // where the name column ends
    // Each row: children 0..5 are the labels of the level, name, category, power, accuracy
    // and PP columns, child 6 the type icon; set up in the scene.
    std::vector<engine::Object*> rows;
    bool levels = true;  // the level column shows

    void setRows(std::vector<MoveRow> list, bool withLevels);
    const std::vector<MoveRow>& list() const { return list_; }
    // Binds the rows to the part of the list in view (also called on every scroll).
    void bind();
    // The index of the first list entry a row shows, for the layout sweep.
    int firstShown() const { return first_; }

    void awake() override;
    void onDestroy() override;
    const char* typeName() const override { return "MoveList"; }
    void describe(engine::Description& d) const override;
    void remap(const engine::CloneMap& map) override;

private:
    std::vector<MoveRow> list_;
    engine::Handle<engine::ui::ScrollRect> scrollHandle_;
    int first_ = -1;
    int boundCount_ = -1;
    int listener_ = -1;
};

// The panels' widgets (set in the scene) and their drawing.
class PagePanels : public engine::ComponentOf<PagePanels> {
public:
    std::array<engine::ui::Button*, kPanelCount> tabs{};
    std::array<engine::Object*, kPanelCount> panels{};

    // Galar numbers: up to three pills in a row (each an image with a label child).
    engine::Object* galarRow = nullptr;
    std::array<engine::Object*, 3> galarPills{};
    std::array<float, 3> pillWidths{150, 236, 232};  // for Galar, Isle of Armor, Crown Tundra
    float noNumberWidth = 440;                       // the line of a species no Galar dex lists

    // Matchups: five rows (a badge with its label, then the chips), one chip per attacking
    // type in TypeName order (icon and name), placed into the rows they fall in.
    std::array<engine::Object*, 5> matchupRows{};
    std::array<engine::Object*, typeNameCount> chips{};
    engine::ui::Text* matchupNote = nullptr;
    engine::ui::Text* abilityNote = nullptr;  // below it: what the abilities change
    float chipWidth = 130, chipHeight = 44, chipGap = 6, rowGap = 14, chipsLeft = 108, chipsRight = 648;

    // Evolution: member cards (a button with picture, name, method and a mark), the
    // arrows between the rows, in a scroll content.
    engine::ui::ScrollRect* chainScroll = nullptr;
    engine::Object* chainContent = nullptr;
    std::vector<engine::Object*> members;
    std::vector<engine::Object*> arrows;
    engine::ui::Text* chainNote = nullptr;
    // A card is wide (picture beside the words) when the row leaves it this much room, tall
    // (picture above) otherwise.
    float wideCardWidth = 280, wideCardHeight = 112, tallCardHeight = 196, memberGap = 12, arrowHeight = 34;

    // Moves: the group tabs, the column header, the list and its note.
    std::array<engine::ui::Button*, kMoveGroupCount> groupTabs{};
    engine::Object* moveHeader = nullptr;
    engine::ui::Text* levelHeader = nullptr;
    engine::ui::Text* nameHeader = nullptr;  // moves to the row's left with the level column gone
    MoveList* moveList = nullptr;
    engine::ui::Text* movesNote = nullptr;
    engine::Vec2 notePlace{24, 128};  // the note's top-left under the group tabs
    engine::ui::Text* emptyGroup = nullptr;

    void show(PagePanel panel);
    PagePanel shown() const { return shown_; }
    void showGroup(MoveGroup group);
    MoveGroup shownGroup() const { return group_; }

    // Draws every panel for `shown` (the species or one of its varieties) of `species`;
    // a member of the chain is tappable when `listed` shows its card.
    void draw(const DexRecords& records, const PokemonData& shown, const PokemonData& species, const CardList& listed);

    // The chain members drawn last: their species and whether a tap opens them.
    struct Member {
        int species = 0;
        bool tappable = false;
        bool marked = false;
    };
    const std::vector<Member>& drawnMembers() const { return drawn_; }

    void start() override;
    const char* typeName() const override { return "PagePanels"; }
    void describe(engine::Description& d) const override;
    void remap(const engine::CloneMap& map) override;

private:
    void drawGalarNumbers(const DexRecords& records, const PokemonData& species);
    void drawMatchups(const DexRecords& records, const PokemonData& shown);
    void drawEvolution(const DexRecords& records, const PokemonData& species, const CardList& listed);
    void drawMoves(const DexRecords& records, const PokemonData& shown, const PokemonData& species);
    void paintTabs();

    PagePanel shown_ = PagePanel::About;
    MoveGroup group_ = MoveGroup::Level;
    std::array<std::vector<MoveRow>, kMoveGroupCount> groups_;
    std::vector<Member> drawn_;
};

}  // namespace app

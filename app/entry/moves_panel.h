#pragma once
#include <array>
#include <string>
#include <vector>

#include "app/entry/page_panel.h"

namespace engine::ui {
class Button;
class ScrollRect;
class Text;
}  // namespace engine::ui

namespace app {

// The moves of a learnset group as rows: level (-1 in the groups without levels) and move.
enum class MoveGroup { Level = 0, Machine = 1, Egg = 2, Tutor = 3 };
inline constexpr int kMoveGroupCount = 4;
struct MoveRow {
    int level = -1;
    const MoveData* move = nullptr;
    bool machine = false;  // a row of the TM/TR group: its first column is the machine
};
std::vector<MoveRow> moveRows(const DexExtras& extras, const Learnset& learnset, MoveGroup group);
// What a row shows in its columns: "Lv 12" ("Evo" for 0, "" without) or the machine
// ("TM24"), the name, the category, power, accuracy and PP, a dash where the move has none.
struct MoveRowTexts {
    std::string level, name, category, power, accuracy, pp;
};
MoveRowTexts moveRowTexts(const MoveRow& row);

// What the detail of a move says: its facts (type, category, power, accuracy, PP), its
// priority, added effect's chance and target, and its effect.
struct MoveDetailTexts {
    std::string name, facts, more, effect;
};
MoveDetailTexts moveDetailTexts(const MoveData& move);

// The learnset a page shows for a record: its own, else, for a form of Sword/Shield (a
// Gigantamax one), its species' default variety's; null when neither has one or the form is
// not in those games (a Mega). `borrowed` tells which.
const Learnset* learnsetFor(const DexRecords& records, const PokemonData& shown, const PokemonData& species,
                            bool& borrowed);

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
    template <class F>
    void fields(F& f) {
        f.state("rows", [this] { return static_cast<int>(list_.size()); });
        f.state("firstShown", [this] { return first_; });
        f.ref("scroll", scroll);
        f.ref("content", content);
        f.ref("rowObjects", rows);
        // A copy listens to its own scroll view once it is given rows.
        f.fresh(scrollHandle_);
        f.fresh(boundCount_, -1);
        f.fresh(listener_, -1);
    }

private:
    std::vector<MoveRow> list_;
    engine::Handle<engine::ui::ScrollRect> scrollHandle_;
    int first_ = -1;
    int boundCount_ = -1;
    int listener_ = -1;
};

// The Sword/Shield learnset of the record shown, a group at a time (by level, TM/TR, egg,
// tutor) chosen by the group tabs, over a column header; a note says whose list it is.
class MovesPanel : public engine::ComponentOf<MovesPanel, PagePanel> {
public:
    static constexpr const char* kTab = language::marked("Moves");
    // The group tabs' captions, in MoveGroup order.
    static constexpr std::array<const char*, kMoveGroupCount> kGroupNames{
        language::marked("Level up"), language::marked("TM/TR"), language::marked("Egg"), language::marked("Tutor")};
    static PagePanel* build(const PageBuild& b);

    std::array<engine::ui::Button*, kMoveGroupCount> groupTabs{};
    engine::Object* moveHeader = nullptr;
    engine::ui::Text* levelHeader = nullptr;
    engine::ui::Text* nameHeader = nullptr;  // moves to the row's left with the level column gone
    MoveList* moveList = nullptr;
    engine::ui::Text* movesNote = nullptr;
    engine::Vec2 notePlace{24, 128};  // the note's top-left under the group tabs
    engine::ui::Text* emptyGroup = nullptr;
    engine::ui::Text* machineHeader = nullptr;  // the first column's caption in the TM/TR group
    // The detail of a tapped move over the list: a tap on it or the back key closes it.
    engine::Object* moveDetail = nullptr;

    void showGroup(MoveGroup group);
    MoveGroup shownGroup() const { return group_; }
    // Entry k of the list shown opens its detail.
    void showMove(int k);
    void showMove(const MoveData& move);
    void closeMove();
    const MoveData* shownMove() const { return detailOpen() ? shownMove_ : nullptr; }
    bool detailOpen() const;
    bool closeTopMost() override;

    void draw(const ShownMonster& monster) override;
    const char* typeName() const override { return "MovesPanel"; }
    template <class F>
    void fields(F& f) {
        f.state("moveGroup", [this] { return static_cast<int>(group_); });
        for (auto*& g : groupTabs) f.ref("groupTabs", g);
        f.ref("moveHeader", moveHeader);
        f.ref("levelHeader", levelHeader);
        f.ref("nameHeader", nameHeader);
        f.ref("moveList", moveList);
        f.ref("movesNote", movesNote);
        f.ref("emptyGroup", emptyGroup);
        f.ref("machineHeader", machineHeader);
        f.ref("moveDetail", moveDetail);
        f.fresh(shownMove_);
    }

private:
    const MoveData* shownMove_ = nullptr;
    MoveGroup group_ = MoveGroup::Level;
    std::array<std::vector<MoveRow>, kMoveGroupCount> groups_;
};

}  // namespace app

#pragma once
#include <array>
#include <string>
#include <vector>

#include "app/entry/page_panel.h"

namespace engine::ui {
class ScrollRect;
class Text;
}  // namespace engine::ui

namespace app {

// Where a monster is met in Sword/Shield, as the page writes it: a row per way, in the
// sections of the base game and its two expansions (0, 1, 2).
struct WhereRow {
    int game = 0;
    std::string title;  // the method, "Lv. 13–15" and the chance
    std::string body;   // the places, the versions it is only in, the conditions
};
std::vector<WhereRow> whereRows(const DexExtras& extras, const PokemonExtra& pokemon);
// The game whose rows a version mask falls in: 0 Sword/Shield, 1 the Isle of Armor, 2 the
// Crown Tundra.
int gameOf(int versions);
// What stands instead of rows: not in the games, not met in the wild (evolve it from its
// first form), "" when there are rows.
std::string whereNote(const ShownMonster& monster, bool anyRow);

// The Where panel: a scroll view of three sections (a header and its rows each); a row is
// a card of the method with levels and chance, then the places and conditions. Its rows
// are drawn when the panel shows.
class WherePanel : public engine::ComponentOf<WherePanel, PagePanel> {
public:
    static constexpr const char* kTab = language::marked("Where");
    static PagePanel* build(const PageBuild& b);

    engine::ui::ScrollRect* scroll = nullptr;
    engine::Object* content = nullptr;
    std::array<engine::Object*, 3> sections{};  // each: its header, then its rows
    engine::ui::Text* note = nullptr;
    engine::Object* rowTemplate = nullptr;  // a row card: a title and a body text

    const std::vector<WhereRow>& rows() const { return rows_; }

    void draw(const ShownMonster& monster) override;
    void update() override;
    const char* typeName() const override { return "WherePanel"; }
    template <class F>
    void fields(F& f) {
        f.state("rows", [this] { return static_cast<int>(rows_.size()); });
        f.ref("scroll", scroll);
        f.ref("content", content);
        for (auto*& s : sections) f.ref("sections", s);
        f.ref("note", note);
        f.ref("rowTemplate", rowTemplate);
        f.fresh(bound_, false);
    }

private:
    void bind();
    std::vector<WhereRow> rows_;
    bool bound_ = false;
};

}  // namespace app

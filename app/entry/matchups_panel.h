#pragma once
#include <array>
#include <string>
#include <vector>

#include "app/entry/page_panel.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace app {

// The damage groups of the matchups panel, strongest first, as the factor times four.
inline constexpr std::array<int, 5> kMatchupFactors{16, 8, 2, 1, 0};
// "x4", "x2", "x1/2", "x1/4", "x0" as the page writes them.
const char* matchupLabel(int quarters);

// What the record's abilities change in its matchups, one sentence each ("With levitate:
// no damage from Ground."); the types alone decide the groups.
std::vector<std::string> abilityMatchupNotes(const PokemonData& poke);

// What each attacking type does to the record shown: five rows (a badge with its label,
// then the chips), one chip per attacking type in TypeName order (icon and name), placed
// into the rows they fall in; below them what the abilities change.
class MatchupsPanel : public engine::ComponentOf<MatchupsPanel, PagePanel> {
public:
    static constexpr const char* kTab = language::marked("Matchups");
    static PagePanel* build(const PageBuild& b);

    std::array<engine::Object*, 5> matchupRows{};
    std::array<engine::Object*, typeNameCount> chips{};
    engine::ui::Text* matchupNote = nullptr;
    engine::ui::Text* abilityNote = nullptr;  // below it: what the abilities change
    float chipWidth = 130, chipHeight = 44, chipGap = 6, rowGap = 14, chipsLeft = 108, chipsRight = 648;

    void draw(const ShownMonster& monster) override;
    const char* typeName() const override { return "MatchupsPanel"; }
    template <class F>
    void fields(F& f) {
        for (auto*& r : matchupRows) f.ref("matchupRows", r);
        for (auto*& c : chips) f.ref("chips", c);
        f.ref("matchupNote", matchupNote);
        f.ref("abilityNote", abilityNote);
    }
};

}  // namespace app

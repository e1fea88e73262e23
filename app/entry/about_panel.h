#pragma once
#include <array>
#include <string>

#include "app/entry/page_panel.h"

namespace engine::ui {
class ScrollRect;
class Text;
}  // namespace engine::ui

namespace app {

// The profile's lines, top to bottom: height, weight, gender, catch rate, egg groups, egg
// cycles, growth rate, base friendship, EV yield.
inline constexpr std::array<const char*, 9> kProfileRows{
    language::marked("Height"),      language::marked("Weight"),      language::marked("Gender"),
    language::marked("Catch rate"),  language::marked("Egg groups"),  language::marked("Egg cycles"),
    language::marked("Growth rate"), language::marked("Base friendship"), language::marked("EV yield")};
inline constexpr std::size_t kProfileRowCount = kProfileRows.size();
// What the profile's lines say of a record (its own size and yield, its species' breeding),
// a dash where the data has nothing.
using ProfileTexts = std::array<std::string, kProfileRowCount>;
ProfileTexts profileTexts(const DexRecords& records, const PokemonData& shown, const PokemonData& species);

// The first panel, scrolling: the flavour text with its game versions, the six stat bars
// with their Base, Min and Max views and the base total, the ability buttons, the profile. The page drawer draws it through the
// controller's fields (`FlavorText`, `flavorDrop`, `StatsBars`, `Abilities`, ...), which
// its build sets.
class AboutPanel : public engine::ComponentOf<AboutPanel, PagePanel> {
public:
    static constexpr const char* kTab = language::marked("About");
    static PagePanel* build(const PageBuild& b);

    engine::ui::ScrollRect* scroll = nullptr;
    engine::ui::Text* total = nullptr;  // the base stats' total
    std::array<engine::ui::Text*, kProfileRowCount> profileValues{};

    // The total and the profile of the record shown; the rest the page drawer draws.
    void draw(const ShownMonster& monster) override;
    const char* typeName() const override { return "AboutPanel"; }
    template <class F>
    void fields(F& f) {
        f.ref("scroll", scroll);
        f.ref("total", total);
        for (auto*& v : profileValues) f.ref("profileValues", v);
    }
};

}  // namespace app

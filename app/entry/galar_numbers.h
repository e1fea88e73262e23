#pragma once
#include <array>
#include <string>
#include <vector>

#include "app/entry/page_panel.h"

namespace app {

// The Galar numbers of a species as the hero's pills write them ("Galar No. 123", "Isle of
// Armor No. 45", "Crown Tundra No. 7"), or the one line saying it has none.
std::vector<std::string> galarNumberTexts(const SpeciesExtra& species);

// The hero's row of Galar numbers: up to three red pills (each an image with a label child),
// centred; hidden until the extras have been read.
class GalarNumbers : public engine::ComponentOf<GalarNumbers, PagePart> {
public:
    std::array<engine::Object*, 3> pills{};
    std::array<float, 3> pillWidths{150, 236, 232};  // for Galar, Isle of Armor, Crown Tundra
    float noNumberWidth = 440;                       // the line of a species no Galar dex lists

    // Makes the row in the hero, under the category.
    static GalarNumbers* build(engine::Scene& scene, engine::Object* hero);

    void draw(const ShownMonster& monster) override;
    const char* typeName() const override { return "GalarNumbers"; }
    template <class F>
    void fields(F& f) {
        for (auto*& p : pills) f.ref("pills", p);
    }
};

}  // namespace app

#pragma once
#include "app/entry/page_panel.h"

namespace app {

// The first panel: the flavour text with its game versions, the six stat bars with their
// Base, Min and Max views, and the ability buttons. The page drawer draws it through the
// controller's fields (`FlavorText`, `flavorDrop`, `StatsBars`, `Abilities`, ...), which
// its build sets.
class AboutPanel : public engine::ComponentOf<AboutPanel, PagePanel> {
public:
    static constexpr const char* kTab = language::marked("About");
    static PagePanel* build(const PageBuild& b);

    void draw(const ShownMonster&) override {}
    const char* typeName() const override { return "AboutPanel"; }
    template <class F>
    void fields(F&) {}
};

}  // namespace app

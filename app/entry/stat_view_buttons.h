#pragma once
#include "engine/core/object.h"

namespace engine::ui {
class Button;
}  // namespace engine::ui

namespace app {

// The Base, Min and Max buttons of the stats: the one of the view the bars show is lit.
class StatViewButtons : public engine::ComponentOf<StatViewButtons> {
public:
    engine::ui::Button* views[3] = {nullptr, nullptr, nullptr};  // Base, Min, Max

    void update() override;
    const char* typeName() const override { return "StatViewButtons"; }
    template <class F>
    void fields(F& f) {
        for (auto*& v : views) f.ref("views", v);
    }
};

// Paints a tab or a view button: ink with a white caption when chosen, pale otherwise.
void paintTab(engine::ui::Button* tab, bool chosen);

}  // namespace app

#pragma once
#include "engine/core/object.h"

namespace engine::ui {
class Button;
}  // namespace engine::ui

namespace app {

// The entry page's view tabs follow the bars (Base, Min, Max), and the change-form button
// is dimmed for a species without forms to show.
class PageTabs : public engine::ComponentOf<PageTabs> {
public:
    engine::ui::Button* views[3] = {nullptr, nullptr, nullptr};
    engine::ui::Button* changeForm = nullptr;
    engine::Color on{0.114f, 0.129f, 0.188f, 1};
    engine::Color off{0.933f, 0.945f, 0.973f, 1};

    void update() override;
    const char* typeName() const override { return "PageTabs"; }
    void remap(const engine::CloneMap& map) override;
};

}  // namespace app

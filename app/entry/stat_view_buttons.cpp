/*
 * Recolours buttons by whether they are chosen, with update() reading the stat view from the page
 * drawer on each call instead of being told of a change.
 */
#include "app/entry/stat_view_buttons.h"

#include "app/entry/page_drawer.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

void paintTab(engine::ui::Button* tab, bool chosen) {
    const engine::Color ink{0.114f, 0.129f, 0.188f, 1}, soft{0.933f, 0.945f, 0.973f, 1};
    if (!tab) return;
    if (auto* image = tab->object().getComponent<engine::ui::Image>()) image->color = chosen ? ink : soft;
    if (engine::Object* caption = tab->object().child(0))
        if (auto* text = caption->getComponent<engine::ui::Text>()) text->color = chosen ? engine::Color::white() : ink;
}

void StatViewButtons::update() {
    const PageDrawer* d = PageDrawer::page;
    if (!d) return;
    // The view's number indexes views, so its values must follow the order Base, Min, Max.
    const int shown = static_cast<int>(d->statView());
    for (int k = 0; k < 3; ++k) paintTab(views[k], k == shown);
}

}  // namespace app

#include "app/entry/panel_tabs.h"

#include <string>

#include "app/entry/stat_view_buttons.h"
#include "app/widgets/widgets.h"
#include "engine/core/description.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"

namespace app {

using namespace engine;
using namespace app::widgets;

PanelTabs* PanelTabs::build(const PageBuild& b) {
    constexpr float barWidth = 488, inset = 4;
    Object* bar = box(b.scene, "PageTabsBar", b.page, 208, 22, barWidth, 64);
    widgets::panel(bar, kSoft, 32);
    auto* t = bar->addComponent<PanelTabs>();
    const auto entries = pagePanels();
    const float tabWidth = (barWidth - 2 * inset) / static_cast<float>(entries.size());
    for (int k = 0; k < static_cast<int>(entries.size()); ++k) {
        auto* tab = button(b.scene, std::string("Tab") + entries[k].tab, bar, inset + k * tabWidth, inset, tabWidth, 56,
                           kSoft, 28, entries[k].tab, 20, kInk);
        tab->onClick.addListener([t, k] { t->show(k); });
        t->tabs.push_back(tab);
    }
    for (const PanelEntry& entry : entries) t->panels.push_back(entry.build(b));
    for (int k = 0; k < static_cast<int>(t->panels.size()); ++k) t->panels[k]->object().setActive(k == t->shown_);
    return t;
}

void PanelTabs::start() { paint(); }

void PanelTabs::show(int panel) {
    if (panel < 0 || panel >= static_cast<int>(panels.size())) return;
    shown_ = panel;
    for (int k = 0; k < static_cast<int>(panels.size()); ++k)
        if (panels[k]) panels[k]->object().setActive(k == panel);
    paint();
}

const char* PanelTabs::shownTab() const {
    const auto entries = pagePanels();
    return shown_ < static_cast<int>(entries.size()) ? entries[shown_].tab : "";
}

void PanelTabs::paint() {
    for (int k = 0; k < static_cast<int>(tabs.size()); ++k) paintTab(tabs[k], k == shown_);
}

void PanelTabs::draw(const ShownMonster& monster) {
    for (PagePanel* p : panels)
        if (p) p->draw(monster);
}

void PanelTabs::extrasArrived(const ShownMonster& monster) {
    for (PagePanel* p : panels)
        if (p) p->extrasArrived(monster);
}

}  // namespace app

/*
 * Builds a bar of tab buttons and the panels they switch between, and keeps one index, shown_,
 * that says which panel is active and which tab is lit. build() fills tabs and panels from the
 * same list, so index k means the same entry in both. A tap goes through show(), which moves the
 * index, switches the panel objects and repaints. Monster data goes to hidden panels too, so a
 * switch needs no new draw() call.
 */
#include "app/entry/panel_tabs.h"

#include <string>

#include "app/entry/stat_view_buttons.h"
#include "app/widgets/widgets.h"
#include "engine/core/description.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

using namespace engine;
using namespace app::widgets;

PanelTabs* PanelTabs::build(const PageBuild& b) {
    constexpr float barWidth = 488, inset = 4;
    Object* bar = &widgets::panel(b.scene, {.name = "PageTabsBar",
                                            .parent = b.page,
                                            .at = {208, 22},
                                            .size = {barWidth, 64},
                                            .color = kSoft,
                                            .radius = 32})
                       ->object();
    auto* t = bar->addComponent<PanelTabs>();
    const auto entries = pagePanels();
    // The inset is taken off both ends before the split: four entries would get (488 - 8) / 4 =
    // 120 each, at x = 4, 124, 244 and 364, the last ending at 484.
    const float tabWidth = (barWidth - 2 * inset) / static_cast<float>(entries.size());
    for (int k = 0; k < static_cast<int>(entries.size()); ++k) {
        auto* tab = button(b.scene, {.name = std::string("Tab") + entries[k].tab,
                                     .parent = bar,
                                     .at = {inset + k * tabWidth, inset},
                                     .size = {tabWidth, 56},
                                     .color = kSoft,
                                     .radius = 28,
                                     .text = msg(entries[k].tab),
                                     .font = 20,
                                     .textColor = kInk});
        // More tabs share the bar: their captions shrink, to the floor the chain's names have.
        tab->object().child(0)->getComponent<ui::Text>()->minFontSize = 14;
        // k is captured by value, since the loop variable is gone by the time of a tap.
        tab->onClick.addListener([t, k] { t->show(k); });
        t->tabs.push_back(tab);
    }
    for (const PanelEntry& entry : entries) t->panels.push_back(entry.build(b));
    for (int k = 0; k < static_cast<int>(t->panels.size()); ++k) t->panels[k]->object().setActive(k == t->shown_);
    return t;
}

void PanelTabs::start() { paint(); }

bool PanelTabs::closeTopMost() {
    return shown_ >= 0 && shown_ < static_cast<int>(panels.size()) && panels[shown_] && panels[shown_]->closeTopMost();
}

void PanelTabs::show(int panel) {
    // An index out of range leaves the shown panel and the lit tab as they were.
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

#pragma once
#include <vector>

#include "app/entry/page_panel.h"

namespace engine::ui {
class Button;
}  // namespace engine::ui

namespace app {

// The tab bar of the page's top bar: one tab per panel of pagePanels(), in its order; a tap
// shows that panel and hides the others. The panel shown stays while the page walks the list.
class PanelTabs : public engine::ComponentOf<PanelTabs> {
public:
    std::vector<engine::ui::Button*> tabs;  // "Tab" and the panel's tab, in pagePanels() order
    std::vector<PagePanel*> panels;         // each on its root object, in the same order

    // Makes the bar in the top bar, then every panel of the list under the page.
    static PanelTabs* build(const PageBuild& b);

    void show(int panel);
    template <class Panel>
    Panel& show() {
        show(panelIndex(Panel::kTab));
        return *panel<Panel>();
    }
    int shown() const { return shown_; }
    const char* shownTab() const;
    template <class Panel>
    Panel* panel() const {
        const int k = panelIndex(Panel::kTab);
        return k >= 0 && k < static_cast<int>(panels.size()) ? static_cast<Panel*>(panels[k]) : nullptr;
    }

    // Every panel draws the monster (or draws it again, the extras arrived).
    // The back key: the panel shown closes what it holds open (true), if anything.
    bool closeTopMost();
    void draw(const ShownMonster& monster);
    void extrasArrived(const ShownMonster& monster);

    void start() override;
    const char* typeName() const override { return "PanelTabs"; }
    template <class F>
    void fields(F& f) {
        f.state("panel", [this] { return shownTab(); });
        f.ref("tabs", tabs);
        f.ref("panels", panels);
    }

private:
    void paint();
    int shown_ = 0;
};

}  // namespace app

#pragma once
#include <span>
#include <string>

#include "app/dex/dex_records.h"
#include "app/language/messages.h"
#include "engine/core/object.h"

namespace app {

class CardList;
class DexHandler;

// Where the panels sit on the page: under the hero, one at a time.
inline constexpr float kHeroTop = 100;
inline constexpr float kHeroHeight = 456;
inline constexpr float kPanelTop = 568;
inline constexpr float kPanelHeight = 692;

// What a page part draws from: the records, the record whose look the page shows (the
// species or one of its varieties), its species, and the listed cards.
struct ShownMonster {
    const DexRecords& records;
    const PokemonData& shown;
    const PokemonData& species;
    const CardList& listed;
};

// What a panel builds into: the page scene, the page's root object (a panel's own root goes
// under it) and the page controller, whose fields the page drawer takes.
struct PageBuild {
    engine::Scene& scene;
    engine::Object* page = nullptr;
    DexHandler& handler;

    // A panel's root: the white card in the panel area with its title, hidden until its
    // tab is chosen.
    engine::Object* section(const std::string& name, language::Message title) const;
};

// A part of the entry page that draws the monster shown; the page drawer calls it whenever
// it draws one, and again when the records' extras arrive.
class PagePart : public engine::Component {
public:
    virtual void draw(const ShownMonster& monster) = 0;
    // The extras were read: what the part drew without them it draws again.
    virtual void extrasArrived(const ShownMonster& monster) { draw(monster); }
};

// A panel under the hero, shown by its tab in the top bar. Each panel class has
//   static constexpr const char* kTab = marked(CAPTION);    its tab's caption, a message
//   static PagePanel* build(const PageBuild& b);            makes its objects, returns itself
// and joins the page by an entry in pagePanels().
class PagePanel : public PagePart {
public:
    // The back key: what the panel holds open over itself closes (true), else nothing.
    virtual bool closeTopMost() { return false; }
};

struct PanelEntry {
    const char* tab;
    PagePanel* (*build)(const PageBuild& b);
};
template <class Panel>
constexpr PanelEntry panelEntry() {
    return {Panel::kTab, &Panel::build};
}

// The page's panels in the order of their tabs; the tab bar is built from it.
std::span<const PanelEntry> pagePanels();
// The position of the panel with this tab in pagePanels(), -1 for none.
int panelIndex(const std::string& tab);

}  // namespace app

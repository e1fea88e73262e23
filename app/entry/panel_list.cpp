// The page's panels: a new panel is its class and an entry here.
#include "app/entry/about_panel.h"
#include "app/entry/evolution_panel.h"
#include "app/entry/matchups_panel.h"
#include "app/entry/moves_panel.h"
#include "app/entry/page_panel.h"
#include "app/entry/where_panel.h"

namespace app {

namespace {
constexpr PanelEntry kPanels[] = {
    panelEntry<AboutPanel>(),
    panelEntry<MatchupsPanel>(),
    panelEntry<EvolutionPanel>(),
    panelEntry<MovesPanel>(),
    panelEntry<WherePanel>(),
};
}  // namespace

std::span<const PanelEntry> pagePanels() { return kPanels; }

}  // namespace app

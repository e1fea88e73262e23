// The ability buttons of the entry page and the ability panel.
#include "app/entry/ability_info.h"
#include "app/entry/dex_handler.h"
#include "app/entry/page_drawer.h"
#include "app/language/messages.h"
#include "engine/core/description.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

// Works on its own copy, so the stored record keeps its dashes: "solar-power" comes back as "solar
// power".
std::string abilityDisplayName(std::string name) {
    for (char& ch : name)
        if (ch == '-') ch = ' ';
    return name;
}

// Hides every button first, then fills and shows one per ability in record order. A monster with
// one ability so leaves no button of the previous monster behind; abilities beyond the last button
// are not drawn.
void PageDrawer::DrawAbilities(const PokemonData& poke) {
    if (!Abilities) return;
    for (engine::Object* child : Abilities->children()) child->setActive(false);
    for (int k = 0; k < static_cast<int>(poke.Ab.size()); ++k) {
        engine::Object* button = Abilities->child(k);
        if (!button) break;
        const AbilityData& ability = poke.Ab[k];
        auto* info = button->getComponent<AbilityInfo>();
        if (info) info->abinfo = ability;
        if (auto* tap = button->getComponent<engine::ui::Button>()) {
            // The buttons are reused for each monster. Without the clearing, every draw would add
            // one more listener and a single tap would run them all.
            tap->onClick.removeAllListeners();
            if (info) tap->onClick.addListener([info] { info->GetAbilityInfo(); });
        }
        engine::Object* labelObject = button->child(0);
        auto* label = labelObject ? labelObject->getComponent<engine::ui::Text>() : nullptr;
        auto* background = button->getComponent<engine::ui::Image>();
        if (background) background->color = ability.isH ? engine::Color::gray() : engine::Color::white();
        if (label) {
            label->color = ability.isH ? engine::Color::white() : engine::Color::black();
            label->text = abilityDisplayName(ability.n);
        }
        button->setActive(true);
    }
}

// Looks up the effect of the ability that DrawAbilities last put on this button. Without an effect
// record the panel still opens with the name, and both texts show the fallback message.
void AbilityInfo::GetAbilityInfo() {
    PageDrawer* d = PageDrawer::page;
    DexHandler* page = d ? d->handler.get() : nullptr;
    if (!page) return;
    if (page->AbName) page->AbName->text = abilityDisplayName(abinfo.n);
    const AbEffectInfo* found = d->records().findEffect(abinfo);
    const std::string& missing = language::tr("No official data revealed...");
    if (page->AbShort) page->AbShort->text = found ? found->effect_entries.short_effect : missing;
    if (page->AbDetail) page->AbDetail->text = found ? found->effect_entries.effect : missing;
    if (page->abPanel) page->abPanel->object().setActive(true);
}

}  // namespace app

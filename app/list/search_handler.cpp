#include "app/list/search_handler.h"

#include "app/language/messages.h"
#include "app/list/card_list.h"
#include "app/list/query_dex.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace app {

namespace {

constexpr std::size_t kQuotedCharacters = 20;

// At most `count` UTF-8 characters of the text, with an ellipsis when some were left out.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (characters++ == count) return text.substr(0, i) + "\u2026";
    }
    return text;
}

}  // namespace

std::string SearchHandler::noMatchLine(const std::string& text, const std::string& type, bool swordShield,
                                       MarkFilter marks) {
    using language::format;
    using language::tr;
    // The sentences take their parts as phrases of the language shown.
    const std::string within = swordShield ? tr(" in Sword/Shield") : std::string();
    const std::string kind = marks == MarkFilter::Caught       ? tr("caught ")
                             : marks == MarkFilter::NotCaught  ? tr("uncaught ")
                             : marks == MarkFilter::Favourites ? tr("favourite ")
                                                               : std::string();
    if (text.empty()) {
        if (!type.empty()) return format(tr("No %1$smonster%2$s has the type %3$s"), {kind, within, type});
        switch (marks) {
            case MarkFilter::Caught: return format(tr("No monster%s is marked caught"), within);
            case MarkFilter::NotCaught: return format(tr("Every monster%s is caught"), within);
            case MarkFilter::Favourites: return format(tr("No monster%s is a favourite"), within);
            case MarkFilter::All: break;
        }
        return swordShield ? tr("No monster is in Sword/Shield") : std::string();
    }
    const std::string quoted = "\u201C" + firstCharacters(text, kQuotedCharacters) + "\u201D";
    if (type.empty()) return format(tr("No %1$smonster%2$s matches %3$s"), {kind, within, quoted});
    return format(tr("No %1$s%2$s monster%3$s matches %4$s"), {kind, type, within, quoted});
}

void SearchHandler::Search() {
    CardList* d = cards;
    if (!d || !d->DexList || !search) return;
    d->searchCards(search->text());
    if (helper) helper->FixList();
    // A shorter result would otherwise keep an offset past its end.
    d->showListTop();

    if (!noMatch) return;
    const bool empty = d->currentList.empty();
    if (empty) {
        const int v = helper && helper->filterDrop ? helper->filterDrop->value() : 0;
        const std::string type = v > 0 ? std::string(typeNameText(static_cast<TypeName>(v - 1))) : std::string();
        noMatch->text = noMatchLine(search->text(), type, helper && helper->onlySwordShield,
                                    helper ? helper->markFilter : MarkFilter::All);
    }
    noMatch->object().setActive(empty && !noMatch->text.empty());
}

void SearchHandler::SearchOn() {
    if (!search) return;
    if (auto* group = search->object().getComponent<engine::ui::CanvasGroup>()) {
        group->setAlpha(1);
        group->interactable = true;
        group->blocksRaycasts = true;
    }
    search->activateInputField();
}

void SearchHandler::SearchOff() {
    if (!search) return;
    if (auto* group = search->object().getComponent<engine::ui::CanvasGroup>()) {
        group->setAlpha(0);
        group->interactable = false;
        // Hidden, it lets taps through to the header under it (the language control).
        group->blocksRaycasts = false;
    }
    // A hidden field keeps no focus, so the keyboard closes with it.
    search->deactivateInputField();
}

void SearchHandler::awake() {
    // Only with the list alone: a page or the loading overlay over it takes the key first.
    backKey_ = engine::ui::events::addBackKeyHandler([this] {
        if (engine::scenes::count() != 1 || !isOpen()) return false;
        closeSearch();
        return true;
    });
}

void SearchHandler::onDestroy() {
    if (backKey_ != 0) engine::ui::events::removeBackKeyHandler(backKey_);
    backKey_ = 0;
}

bool SearchHandler::isOpen() const {
    if (!search) return false;
    if (!search->text().empty()) return true;
    const auto* group = search->object().getComponent<engine::ui::CanvasGroup>();
    return group && group->alpha > 0;
}

void SearchHandler::closeSearch() {
    if (search) search->setText("");  // runs the search on the empty text
    SearchOff();
}

}  // namespace app

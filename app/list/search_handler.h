#pragma once
#include "app/list/mark_filter.h"
#include "engine/core/object.h"

namespace engine::ui {
class InputField;
class Text;
}  // namespace engine::ui

namespace app {

class CardList;
class queryDex;

// The name search: narrows the cards of the list to those the text finds (search_rule.h).
class SearchHandler : public engine::ComponentOf<SearchHandler> {
public:
    engine::ui::InputField* search = nullptr;
    queryDex* helper = nullptr;
    // The line shown instead of an empty list, saying what matched nothing.
    engine::ui::Text* noMatch = nullptr;
    CardList* cards = nullptr;  // the list it narrows; set by the dex store

    void Search();
    void SearchOn();
    void SearchOff();
    // The field's close control: the text goes first, so the list is the chosen type's
    // whole list again and no hidden text narrows it, then the field.
    void closeSearch();
    // The field shows (with its text, if any): the back key closes it before it leaves the
    // list, as it closes the keyboard, in the frame's input (before the list draws).
    bool isOpen() const;

    void awake() override;
    void onDestroy() override;
    // The line for an empty list: the text matched nothing (within the type, when one is
    // chosen, within Sword/Shield, when the switch is on, and among the marked ones, when
    // the marks filter keeps some), or the type or the marks leave no monster. Long texts
    // are cut so the line fits its box.
    static std::string noMatchLine(const std::string& text, const std::string& type, bool swordShield = false,
                                   MarkFilter marks = MarkFilter::All);

    const char* typeName() const override { return "SearchHandler"; }
    template <class F>
    void fields(F& f) {
        f.ref("search", search);
        f.ref("helper", helper);
        f.ref("noMatch", noMatch);
        f.keep("cards", cards);
        f.fresh(backKey_);
    }

private:
    int backKey_ = 0;  // its back-key handler
};

}  // namespace app

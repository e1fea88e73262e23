#pragma once
#include "engine/core/object.h"
#include "engine/ui/ui.h"

namespace app {

class queryDex;

// The name search: narrows the cards of the list to those whose name contains the text.
class SearchHandler : public engine::ComponentOf<SearchHandler> {
public:
    engine::ui::InputField* search = nullptr;
    queryDex* helper = nullptr;

    void Search();
    void SearchOn();
    void SearchOff();

    const char* typeName() const override { return "SearchHandler"; }
};

}  // namespace app

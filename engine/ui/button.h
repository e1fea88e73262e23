/*
 * A control that answers a tap by firing onClick; its interactable flag and pressed state are
 * Selectable's, which also lists its own fields.
 */
#pragma once
#include <memory>

#include "engine/ui/event.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Button : public ComponentOf<Button, Selectable> {
public:
    Event<> onClick;
    void onTap(Vec2 p) override;
    const char* typeName() const override { return "Button"; }
    template <class F>
    void fields(F& f) {
        f.show("interactable", interactable);
        Selectable::fields(f);
        f.fresh(onClick);
    }
};

}  // namespace engine::ui

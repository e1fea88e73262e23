#pragma once
#include <memory>

#include "engine/ui/event.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Button : public Selectable {
public:
    Event<> onClick;
    void onTap(Vec2 p) override;
    std::unique_ptr<Component> clone() const override;  // listeners are not copied
    const char* typeName() const override { return "Button"; }
    void describe(Description& d) const override;
};

}  // namespace engine::ui

#include "app/list/card_index.h"

#include "engine/core/description.h"

namespace app {

void CardIndex::describe(engine::Description& d) const {
    d.add("id", id);
    d.add("name", name);
    d.add("InUse", InUse);
}

}  // namespace app

/*
 * Finds a text depth first, parent before children; an inactive object closes its whole branch,
 * and a null root or no match gives null.
 */
#include "tests/support/scene.h"

#include "engine/ui/text.h"

namespace testsupport {

engine::Object* findText(engine::Object* root, const std::string& text) {
    if (!root || !root->activeInHierarchy()) return nullptr;
    if (auto* t = root->getComponent<engine::ui::Text>(); t && t->text == text) return root;
    for (engine::Object* c : root->children())
        if (engine::Object* hit = findText(c, text)) return hit;
    return nullptr;
}

}  // namespace testsupport

#pragma once
// The tree dump: what the loaded scenes show, as JSON, for tests and for people.
#include <string>

namespace engine::runtime {

// {"scenes": [names in load order], "activeScene": name,
//  "objects": [{"path", "scene", "name", "active", "activeInHierarchy",
//               "rect": {"x", "y", "w", "h"}, "components": [{"type", "enabled", ...}]}],
//  "log": [{"level", "text"}]}
// Objects come depth-first in scene order, the survivors' scene last.
std::string treeDumpJson();
bool writeTreeDump(const std::string& file);

}  // namespace engine::runtime

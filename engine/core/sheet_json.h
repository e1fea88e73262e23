#pragma once
// Reads the rectangles of a picture sheet's JSON file:
//   {"sprites": [{"name": "bug", "x": 0, "y": 0, "w": 32, "h": 32}, ...]}
// Other keys are skipped; a missing name leaves it empty (the sheet then names it by index).
#include <string>
#include <string_view>
#include <vector>

namespace engine::detail {

struct SheetRect {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
};

// false with a message naming the byte position when the text is not such a document.
bool parseSheet(std::string_view text, std::vector<SheetRect>& out, std::string& error);

}  // namespace engine::detail

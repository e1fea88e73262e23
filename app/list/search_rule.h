#pragma once
#include <string>
#include <string_view>

namespace app {

// A name as the search compares it, folded once per record: case, accents, spaces and
// punctuation left out ("Mr. Mime" and "mr-mime" are both "mrmime").
std::string searchName(std::string_view name);

// What a typed search text asks for. Folded as the names are; a text of digits once
// folded ("25", "025", "#25") also asks for the monsters whose number starts with them.
class SearchText {
public:
    explicit SearchText(std::string_view typed);

    // The folded name contains the folded text, or the number, written as the cards write
    // it ("025") or plainly ("25"), starts with the digits. A text that folds to nothing
    // (empty, or only spaces and punctuation) matches every record.
    bool matches(int id, std::string_view foldedName) const;

    const std::string& folded() const { return folded_; }
    bool isNumber() const { return number_; }

private:
    std::string folded_;
    bool number_ = false;
};

}  // namespace app

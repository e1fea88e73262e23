#pragma once
#include <array>
#include <string_view>

#include "app/collection/marks.h"
#include "app/language/messages.h"

namespace app {

// Which of the player's marks the list keeps: with the type filter and the "In Sword/Shield"
// switch it chooses the cards when the list is filtered; a mark made since shows on its
// card at once and the card stays until the list is filtered again.
enum class MarkFilter { All, Caught, NotCaught, Favourites };

struct MarkFilterRow {
    std::string_view label;  // what the drop-down shows (a message)
    MarkFilter filter;
};

// The drop-down's options, in order.
inline constexpr std::array markFilters{
    MarkFilterRow{language::marked("All marks"), MarkFilter::All},
    MarkFilterRow{language::marked("Caught"), MarkFilter::Caught},
    MarkFilterRow{language::marked("Not caught"), MarkFilter::NotCaught},
    MarkFilterRow{language::marked("Favourites"), MarkFilter::Favourites},
};

// Whether a record with this mark (null: none) is kept.
constexpr bool keeps(MarkFilter filter, const collection::Mark* mark) {
    switch (filter) {
        case MarkFilter::All: return true;
        case MarkFilter::Caught: return mark && mark->caught;
        case MarkFilter::NotCaught: return !mark || !mark->caught;
        case MarkFilter::Favourites: return mark && mark->favourite;
    }
    return true;
}

}  // namespace app

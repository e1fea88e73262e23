#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "app/language/messages.h"

namespace app {

// What puts the records in order.
enum class OrderKey {
    Number,  // the national number
    Name,    // the name, in the platform's culture-aware order (name_order.h)
    Galar,   // the Galar dex, then the Isle of Armor's, the Crown Tundra's, the rest by number (galar_order.h)
};

// What an order needs beyond the four packed files; the drop-down offers it once that is there.
enum class OrderNeeds {
    Nothing,
    Extras,  // the extras file, read once the list is up
};

struct Order {
    std::string_view label;  // what the order drop-down shows (a message)
    OrderKey key;
    bool descending = false;  // equal keys keep their order either way
    OrderNeeds needs = OrderNeeds::Nothing;
};

// The list's orders, in the order the drop-down offers them.
inline constexpr std::array orders{
    Order{.label = language::marked("No. ascending"), .key = OrderKey::Number},
    Order{.label = language::marked("No. descending"), .key = OrderKey::Number, .descending = true},
    Order{.label = language::marked("A to Z"), .key = OrderKey::Name},
    Order{.label = language::marked("Z to A"), .key = OrderKey::Name, .descending = true},
    Order{.label = language::marked("Galar dex"), .key = OrderKey::Galar, .needs = OrderNeeds::Extras},
};

// A row of `orders`, by its position; the rows that code picks by name have one here.
enum class Filter {
    NumberAsc = 0,
    NumberDesc = 1,
    AtoZ = 2,
    ZtoA = 3,
    GalarDex = 4,
};

// The row, null for a value past the table.
constexpr const Order* orderOf(Filter f) {
    const auto k = static_cast<std::size_t>(f);
    return k < orders.size() ? &orders[k] : nullptr;
}

// The names stay on their rows when a row is added.
static_assert(orderOf(Filter::NumberAsc)->key == OrderKey::Number && !orderOf(Filter::NumberAsc)->descending);
static_assert(orderOf(Filter::NumberDesc)->key == OrderKey::Number && orderOf(Filter::NumberDesc)->descending);
static_assert(orderOf(Filter::AtoZ)->key == OrderKey::Name && !orderOf(Filter::AtoZ)->descending);
static_assert(orderOf(Filter::ZtoA)->key == OrderKey::Name && orderOf(Filter::ZtoA)->descending);
static_assert(orderOf(Filter::GalarDex)->key == OrderKey::Galar && !orderOf(Filter::GalarDex)->descending);

}  // namespace app

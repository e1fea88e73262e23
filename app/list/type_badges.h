#pragma once
#include <string_view>

#include "app/dex/records.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace app {

// The colour of a type's badge: the colour of its icon in "Type/PokeTypes".
engine::Color typeColor(TypeName t);
// The name a badge shows ("Grass").
std::string_view typeLabel(TypeName t);

// Draws a monster's types into a row of badges, one per type in the record's order. Each
// badge is a pill (an Image) whose child 0 holds the icon (an Image) and child 1 the name
// (a Text); badges past the record's types, and those of names no type has, are hidden.
void showTypeBadges(engine::Object& row, const PokemonData& poke);

}  // namespace app

#pragma once
#include <span>
#include <string_view>

#include "app/dex/records.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace app {

// The colour of a type: the colour of its icon in "Type/PokeTypes".
engine::Color typeColor(TypeName t);
// The name a badge shows ("Grass").
std::string_view typeLabel(TypeName t);

// Draws a monster's types onto badges, one per type in the record's order. A badge is a
// pill (an Image, in a pale shade of the type's colour) with the icon (an Image) as child 0
// and the name (a Text, in a deep shade) as child 1; badges past the record's types, and
// those of names no type has, are hidden.
void showTypeBadges(std::span<engine::Object* const> badges, const PokemonData& poke);

}  // namespace app

/*
 * Turns a monster's types into coloured badges. A type's enumerator value is the one index into
 * the colour table, the label table and the icon sheet, so the three must keep the same order.
 * Drawing goes from the record's type text to a type, then to its base colour, from which the pale
 * pill and the dark label shade are mixed.
 */
#include "app/list/type_badges.h"

#include <array>

#include "engine/core/resources.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

namespace {

// Splits 0xRRGGBB into channels from 0 to 1 with full alpha: 0xFF9C54 gives 1.0, about 0.61 and
// about 0.33.
constexpr engine::Color rgb(unsigned v) {
    return {((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, 1};
}

// In TypeName order.
constexpr std::array<unsigned, typeNameCount> kColors = {
    0x90C12C, 0x5A5366, 0x0A6DC4, 0xF3D23B, 0x5A8EA1, 0xEC8FE6, 0xCE4069, 0xFF9C54, 0x8FA8DD,
    0x4D90D5, 0x5269AC, 0x63BB5B, 0xD97746, 0x74CEC0, 0x9099A1, 0xAB6AC8, 0xF97176, 0xC7B78B,
};
constexpr std::array<std::string_view, typeNameCount> kLabels = {
    "Bug", "Dark", "Dragon", "Electric", "Steel", "Fairy", "Fighting", "Fire", "Flying",
    "Water", "Ghost", "Grass", "Ground", "Ice", "Normal", "Poison", "Psychic", "Rock",
};

// t is the share of b: 0 gives a, 1 gives b. Alpha becomes 1 whatever the inputs carry.
engine::Color mix(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

}  // namespace

// A value outside the table gets a neutral grey instead of reading past its end.
engine::Color typeColor(TypeName t) {
    const int i = static_cast<int>(t);
    return i >= 0 && i < typeNameCount ? rgb(kColors[i]) : rgb(0x848D96);
}

std::string_view typeLabel(TypeName t) {
    const int i = static_cast<int>(t);
    return i >= 0 && i < typeNameCount ? kLabels[i] : std::string_view{};
}

void showTypeBadges(std::span<engine::Object* const> badges, const PokemonData& poke) {
    const auto& icons = engine::resources::loadSheet("Type/PokeTypes");
    for (std::size_t k = 0; k < badges.size(); ++k) {
        engine::Object* badge = badges[k];
        if (!badge) continue;
        // The index is tested first, so a badge past the record's last type never reads T.
        const auto type = k < poke.T.size() ? typeNameFromText(poke.T[k].n) : std::nullopt;
        badge->setActive(type.has_value());
        if (!type) continue;
        const int i = static_cast<int>(*type);
        const engine::Color color = typeColor(*type);
        // Four fifths of the way to white: a channel of 0.5 becomes 0.9.
        if (auto* pill = badge->getComponent<engine::ui::Image>()) pill->color = mix(color, engine::Color::white(), 0.8f);
        // A card often keeps a type as the records move across the cards: then nothing changes.
        if (engine::Object* icon = badge->child(0))
            if (auto* image = icon->getComponent<engine::ui::Image>()) {
                // A sheet with fewer sprites than types clears the icon, so a reused badge does
                // not keep the previous type's picture.
                if (i >= static_cast<int>(icons.size()))
                    image->sprite = nullptr;
                else if (image->sprite != icons[i])
                    image->sprite = icons[i];
            }
        if (engine::Object* name = badge->child(1))
            if (auto* label = name->getComponent<engine::ui::Text>(); label && label->text != typeLabel(*type)) {
                label->text = typeLabel(*type);
                label->color = mix(color, engine::Color::black(), 0.45f);
            }
    }
}

}  // namespace app

#include "app/list/type_badges.h"

#include <array>

#include "engine/core/resources.h"
#include "engine/ui/ui.h"

namespace app {

namespace {

constexpr engine::Color rgb(unsigned v) {
    return {((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, 1};
}

// In TypeName order.
constexpr std::array<unsigned, typeNameCount> kColors = {
    0x90C12C, 0x5A5366, 0x0A6DC4, 0xF3D23B, 0x5A8EA1, 0xEC8FE6, 0xCE4069, 0xFF9C54, 0x8FA8DD,
    0x4D90D5, 0x5269AC, 0x63BB5B, 0xD97746, 0x74CEC0, 0x9099A1, 0xAB6AC8, 0xF97176, 0xC7B78B,
};
constexpr engine::Color kDarkText = rgb(0x1D2130);

// Dark letters on the light colours, white on the others.
engine::Color textOn(engine::Color c) {
    const float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    return luminance > 0.62f ? kDarkText : engine::Color::white();
}
constexpr std::array<std::string_view, typeNameCount> kLabels = {
    "Bug", "Dark", "Dragon", "Electric", "Steel", "Fairy", "Fighting", "Fire", "Flying",
    "Water", "Ghost", "Grass", "Ground", "Ice", "Normal", "Poison", "Psychic", "Rock",
};

}  // namespace

engine::Color typeColor(TypeName t) {
    const int i = static_cast<int>(t);
    return i >= 0 && i < typeNameCount ? rgb(kColors[i]) : rgb(0x848D96);
}

std::string_view typeLabel(TypeName t) {
    const int i = static_cast<int>(t);
    return i >= 0 && i < typeNameCount ? kLabels[i] : std::string_view{};
}

void showTypeBadges(engine::Object& row, const PokemonData& poke) {
    const auto& icons = engine::resources::loadSheet("Type/PokeTypes");
    for (int k = 0; k < row.childCount(); ++k) {
        engine::Object* badge = row.child(k);
        const auto type = k < static_cast<int>(poke.T.size()) ? typeNameFromText(poke.T[k].n) : std::nullopt;
        badge->setActive(type.has_value());
        if (!type) continue;
        const int i = static_cast<int>(*type);
        const engine::Color color = typeColor(*type);
        if (auto* pill = badge->getComponent<engine::ui::Image>()) pill->color = color;
        if (engine::Object* disc = badge->child(0))
            if (engine::Object* icon = disc->child(0))
                if (auto* image = icon->getComponent<engine::ui::Image>())
                    image->sprite = i < static_cast<int>(icons.size()) ? icons[i] : nullptr;
        if (engine::Object* name = badge->child(1))
            if (auto* label = name->getComponent<engine::ui::Text>()) {
                label->text = typeLabel(*type);
                label->color = textOn(color);
            }
    }
}

}  // namespace app

#pragma once
#include <cstdint>

#include "app/dex/extras.h"

namespace app {

// The key of the "Galar dex" order: first the monsters of the Galar dex by their number
// there, then those of the Isle of Armor dex, then those of the Crown Tundra dex, then the
// rest by national number. `extra` is the species' (null when the extras do not list it).
constexpr std::uint64_t galarOrderKey(const SpeciesExtra* extra, int nationalNumber) {
    auto key = [](std::uint64_t dex, int number) { return dex << 32 | static_cast<std::uint32_t>(number); };
    if (extra && extra->g > 0) return key(0, extra->g);
    if (extra && extra->ia > 0) return key(1, extra->ia);
    if (extra && extra->ct > 0) return key(2, extra->ct);
    return key(3, nationalNumber);
}

// Whether the "In Sword/Shield" switch keeps the species.
constexpr bool inSwordShield(const SpeciesExtra* extra) { return extra && extra->sw; }

}  // namespace app

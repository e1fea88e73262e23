#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/dexbuild/extract.h"

// How a step of an evolution chain is taken, in the words the entry page shows: "Level 16",
// "Use Water Stone", "Level up with high friendship at night", "Trade holding Metal Coat".
namespace dexbuild {

// English names by the service's names, where the answers give them; a name missing there
// is made from the service's name ("ancient-power" -> "Ancient Power").
struct EnglishNames {
    const std::map<std::string, std::string>* species = nullptr;
    const std::map<std::string, std::string>* moves = nullptr;
    const std::map<std::string, std::string>* types = nullptr;
};

// "water-stone" -> "Water Stone", "kings-rock" -> "King's Rock", "scroll-of-waters" ->
// "Scroll of Waters": items and places, which the data names only by the service's name.
std::string titleName(std::string_view serviceName);

// One way of a step.
std::string evolutionWay(const EvolutionWay& way, const EnglishNames& names);

// All ways of a step, each once, joined by " or ". Ways tied to a place or to affection
// (mechanics of earlier games) give way to the others when there are others: Leafeon's
// step reads "Use Leaf Stone", not six forests. "" for a chain's first member.
std::string evolutionMethod(const std::vector<EvolutionWay>& ways, const EnglishNames& names);

}  // namespace dexbuild

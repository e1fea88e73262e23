#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/dex/records.h"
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

// A member of a chain as the page shows it: a species, or one of its varieties (a regional
// form) where `pokemon` is not 0; the member it evolves from (-1 for the first) and how.
struct FormMember {
    int species = 0;
    int pokemon = 0;  // 0: the species' default variety
    int from = -1;
    std::string method;
};

// A species' varieties, for the chains of regional forms.
struct VarietiesOf {
    int defaultVariety = 0;
    std::vector<app::Forms> varieties;
};

// The chains of one evolution chain as its forms take them: the service's chain is of
// species and lists every form's way of a step together ("Level 20" and "Level 20 at
// night" into raticate), so the regional forms' steps come from a table of the games'
// rules: Galarian Meowth evolves into Perrserker, Alolan Rattata into Alolan Raticate at
// night, the regular Meowth into Persian only. Each chain is a tree of pokemon, the one of
// the first species' default variety first; a regional form that evolves into nothing in
// the chain stands in a chain of its own.
std::vector<std::vector<FormMember>> formChains(const std::vector<ChainNode>& nodes,
                                                const std::map<int, VarietiesOf>& varieties,
                                                const EnglishNames& names);

// The variety whose chain another one shows (a totem or a battle form shows its base form's).
std::string_view chainFormOf(std::string_view pokemonName);

}  // namespace dexbuild

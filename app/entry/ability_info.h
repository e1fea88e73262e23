#pragma once
#include "app/dex/records.h"
#include "engine/core/object.h"

namespace app {

// On each ability button: the ability the button shows now; a tap fills the ability panel.
class AbilityInfo : public engine::ComponentOf<AbilityInfo> {
public:
    AbilityData abinfo;

    void GetAbilityInfo();

    const char* typeName() const override { return "AbilityInfo"; }
    template <class F>
    void fields(F& f) {
        f.show("n", abinfo.n);
        f.show("id", abinfo.id);
        f.show("isH", abinfo.isH);
    }
};

// The ability's name as shown: every "-" becomes a blank.
std::string abilityDisplayName(std::string name);

}  // namespace app

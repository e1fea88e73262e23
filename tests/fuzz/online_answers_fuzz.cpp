// The web service's answers as the online page reads them: the list, a record (read over
// an entry of the list, as the page does) and a species entry with its description.
#include "app/online/poke_api.h"
#include "app/online/records.h"
#include "engine/core/log.h"
#include "engine/json/json.h"
#include "tests/fuzz/fuzz.h"

namespace json = engine::json;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body = fuzz::text(data, size);

    app::Result list;
    (void)json::fromText(body, list);
    for (const app::Pokemon& p : list.results) (void)app::PokeApi::ShowPokeNumber(p.id);

    app::Pokemon entry;
    entry.name = "bulbasaur";
    entry.url = "http://127.0.0.1/api/v2/pokemon/1/";
    if (json::fromText(body, entry).ok()) {
        (void)app::PokeApi::ShowPokeNumber(entry.id);
        for (const app::Stat& s : entry.stats) {
            const float base = static_cast<float>(s.base_stat);
            (void)app::PokeApi::StatsFormula(base, 50, 0, 0, 0.9f, true);
            (void)app::PokeApi::StatsFormula(base, 100, 31, 252, 1.1f, false);
        }
    }

    app::Info info;
    if (json::fromText(body, info).ok()) (void)app::PokeApi::descriptionOf(info);
    engine::log::clear();
    return 0;
}

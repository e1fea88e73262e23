#include "app/music/piece_records.h"

namespace app {

namespace json = engine::json;

void writeJson(json::Writer& w, const MeterRecord& m) {
    w.beginObject();
    w.key("StartBar"), w.value(m.StartBar);
    w.key("Tempo"), w.value(m.Tempo);
    const std::pair<const char*, const std::optional<int>*> optional[] = {
        {"UnitPerBeat", &m.UnitPerBeat}, {"UnitPerBar", &m.UnitPerBar}, {"Numerator", &m.Numerator},
        {"Denominator", &m.Denominator}};
    for (const auto& [key, value] : optional)
        if (*value) w.key(key), w.value(**value);
    w.endObject();
}

std::string writePieceText(const PieceRecord& piece) {
    json::Writer w(true);
    w.write(piece);
    return w.take() + "\n";
}

}  // namespace app

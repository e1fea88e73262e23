/*
 * Serializes piece records to JSON, giving meters their own field loop in place of the general
 * record mapping.
 */
#include "app/music/piece_records.h"

namespace app {

namespace json = engine::json;

void writeJson(json::Writer& w, const MeterRecord& m) {
    w.beginObject();
    json::forEachField(m, [&](std::string_view key, const auto& value) {
        // Skips this field only, before its key is written.
        if constexpr (json::IsOptional<std::remove_cvref_t<decltype(value)>>::value) {
            if (!value) return;
        }
        w.key(key);
        w.write(value);
    });
    w.endObject();
}

std::string writePieceText(const PieceRecord& piece) {
    json::Writer w(true);
    w.write(piece);
    return w.take() + "\n";
}

}  // namespace app

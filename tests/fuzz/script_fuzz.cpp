// The headless run's script parser: any text gives commands or one error naming its line.
#include "engine/runtime/script.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    const engine::runtime::ParsedScript parsed = engine::runtime::parseScript(text);
    if (parsed.error) {
        if (parsed.error->line < 1) fuzz::broken("a script error without a line");
        (void)parsed.error->describe();
    }
    for (const auto& c : parsed.commands) {
        if (c.line < 1 || (parsed.error && c.line >= parsed.error->line)) fuzz::broken("a command out of line order");
        // The range is negated as a whole so that a NaN wait, for which both comparisons are
        // false, is caught too.
        if (c.kind == engine::runtime::Command::Kind::Wait && !(c.seconds >= 0 && c.seconds <= engine::runtime::kMaxSeconds))
            fuzz::broken("a wait out of bounds");
    }
    (void)engine::runtime::parseSelector(text);
    return 0;
}

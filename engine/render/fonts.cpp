/*
 * Asks fontconfig for the regular and bold files of one wanted family, reports a missing or
 * substituted face, and keeps both paths for the rest of the program.
 */
#include "engine/render/fonts.h"

#include <fontconfig/fontconfig.h>

#include <string_view>

#include "engine/core/log.h"

namespace engine::render {

namespace {

constexpr const char* kFamily = "DejaVu Sans";

struct Match {
    std::string file;
    std::string family;
};

Match match(bool bold) {
    Match found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration rules and defaults have to be filled in before FcFontMatch(), which then gives
    // the nearest face, not necessarily one of kFamily.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* best = FcFontMatch(config, pattern, &result)) {
        FcChar8* text = nullptr;
        // text points into best, so it is copied before best is destroyed.
        if (FcPatternGetString(best, FC_FILE, 0, &text) == FcResultMatch) found.file = reinterpret_cast<const char*>(text);
        if (FcPatternGetString(best, FC_FAMILY, 0, &text) == FcResultMatch)
            found.family = reinterpret_cast<const char*>(text);
        FcPatternDestroy(best);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

std::string lookUp(bool bold) {
    const Match m = match(bold);
    const std::string face = std::string(kFamily) + (bold ? " Bold" : "");
    // The empty path is still returned after the error, so callers must expect one.
    if (m.file.empty())
        log::error("No font for texts: fontconfig finds no face for " + face);
    else if (m.family != kFamily)
        log::warning(face + " is not installed: texts are drawn in " + m.family + " (" + m.file + ")");
    return m.file;
}

}  // namespace

const std::string& fontFile(bool bold) {
    // Both faces are looked up at the first call, whichever is asked for, so each message is
    // logged at most once.
    static const std::string regular = lookUp(false);
    static const std::string boldFile = lookUp(true);
    return bold ? boldFile : regular;
}

}  // namespace engine::render

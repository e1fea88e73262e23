/*
 * Asks fontconfig for the font files that texts are drawn with and keeps the answer for the rest
 * of the run. The first call of fontChain() builds both chains, regular and bold: lookUp() asks
 * match() for one family after the other and keeps the faces it can use. Since fontconfig answers
 * a missing family with its nearest face, the family that comes back is compared with the one
 * asked for.
 */
#include "engine/render/fonts.h"

#include <fontconfig/fontconfig.h>

#include "engine/core/log.h"

namespace engine::render {

namespace {

constexpr const char* kFamily = "DejaVu Sans";
constexpr const char* kCjkFamily = "Noto Sans CJK JP";

struct Match {
    FontFace face;
    std::string family;
};

// Loads a configuration of its own and destroys it again, so nothing stays allocated between
// calls. An empty file in the result means that nothing was found.
Match match(const char* family, bool bold) {
    Match found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to come before FcFontMatch: they apply the configured rules and the
    // defaults for what the pattern leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* best = FcFontMatch(config, pattern, &result)) {
        // The strings belong to best, so they are copied into found before best is destroyed.
        FcChar8* text = nullptr;
        if (FcPatternGetString(best, FC_FILE, 0, &text) == FcResultMatch)
            found.face.file = reinterpret_cast<const char*>(text);
        if (FcPatternGetString(best, FC_FAMILY, 0, &text) == FcResultMatch)
            found.family = reinterpret_cast<const char*>(text);
        int index = 0;
        if (FcPatternGetInteger(best, FC_INDEX, 0, &index) == FcResultMatch) found.face.index = index;
        FcPatternDestroy(best);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

std::vector<FontFace> lookUp(bool bold) {
    std::vector<FontFace> chain;
    const std::string weight = bold ? " Bold" : "";
    const Match m = match(kFamily, bold);
    if (m.face.file.empty()) {
        log::error("No font for texts: fontconfig finds no face for " + std::string(kFamily) + weight);
    } else {
        if (m.family != kFamily)
            log::warning(std::string(kFamily) + weight + " is not installed: texts are drawn in " + m.family + " (" +
                         m.face.file + ")");
        chain.push_back(m.face);
    }
    // Another family in its place would only repeat the first face.
    const Match cjk = match(kCjkFamily, bold);
    if (cjk.face.file.empty() || cjk.family != kCjkFamily)
        log::warning(std::string(kCjkFamily) + weight +
                     " is not installed (fonts-noto-cjk): Chinese, Japanese and Korean "
                     "characters are not drawn");
    else
        chain.push_back(cjk.face);
    return chain;
}

}  // namespace

const std::vector<FontFace>& fontChain(bool bold) {
    static const std::vector<FontFace> regular = lookUp(false);
    static const std::vector<FontFace> boldChain = lookUp(true);
    return bold ? boldChain : regular;
}

}  // namespace engine::render

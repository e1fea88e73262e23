// The browser build's fonts: DejaVu Sans and the glyphs of Noto Sans CJK that the app's
// texts use (regular only: bold CJK text is that face made bolder), carried in the data
// package.
#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/fonts.h"

namespace engine::render {

namespace {
void bundled(const char* file, std::vector<FontFace>& chain, bool embolden = false) {
    const std::string path = std::string("/fonts/") + file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        log::error("No font for texts: the data package holds no " + path);
        return;
    }
    chain.push_back({path, 0, embolden});
}

std::vector<FontFace> chainOf(const char* latin, bool bold) {
    std::vector<FontFace> chain;
    bundled(latin, chain);
    bundled("NotoSansCJK-Regular.otf", chain, bold);
    return chain;
}
}  // namespace

const std::vector<FontFace>& fontChain(bool bold) {
    static const std::vector<FontFace> regular = chainOf("DejaVuSans.ttf", false);
    static const std::vector<FontFace> boldChain = chainOf("DejaVuSans-Bold.ttf", true);
    return bold ? boldChain : regular;
}

}  // namespace engine::render

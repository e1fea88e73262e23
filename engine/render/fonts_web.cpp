// The browser build's fonts: DejaVu Sans, carried in the data package.
#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/fonts.h"

namespace engine::render {

namespace {
std::string bundled(const char* file) {
    const std::string path = std::string("/fonts/") + file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        log::error("No font for texts: the data package holds no " + path);
        return {};
    }
    return path;
}
}  // namespace

const std::string& fontFile(bool bold) {
    static const std::string regular = bundled("DejaVuSans.ttf");
    static const std::string boldFile = bundled("DejaVuSans-Bold.ttf");
    return bold ? boldFile : regular;
}

}  // namespace engine::render

#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/sprite.h"

namespace engine {

namespace resources {
// Resources live under one root folder and are named by path without extension
// ("Sprites/bulbasaur", "Type/PokeTypes"). A path that would leave the root (a ".." part,
// an absolute path, a backslash, a NUL) loads nothing and writes a warning line.
void setRoot(const std::filesystem::path& root);
const std::filesystem::path& root();
std::optional<std::filesystem::path> resolve(const std::string& path, const std::string& extension);

// Every file read is a regular file under a size cap (64 MB for texts, 16 MB for
// pictures); any other (a FIFO, a device, a folder, a larger file) loads nothing and
// writes one warning line.
// Text files: "<path>.json", "<path>.txt" or the path as given. Cached after the first read.
std::shared_ptr<const std::string> loadText(const std::string& path);
// Pictures: "<path>.png", PNG only, at most 2048 x 2048 (checked in the header before any
// decoding). nullptr when missing (nothing logged for a plain miss) or refused (one
// warning line).
SpritePtr loadSprite(const std::string& path);
// Pictures from an atlas: a "<prefix><name>" that the atlas lists is its rectangle of the
// atlas picture "<atlas>.png", decoded when first drawn, so that a folder of many small
// pictures opens one file; the rectangles are in "<atlas>.json", in the sheet format below,
// by name. Names the atlas does not list, and every name while the atlas files are missing,
// load from their own files. The rule is kept across setRoot().
void addAtlas(const std::string& prefix, const std::string& atlas);
// Picture sheets: "<path>.png" with "<path>.json" beside it:
//   {"sprites": [{"name": "bug", "x": 0, "y": 0, "w": 32, "h": 32}, ...]}
// The sub-pictures in file order (an entry without a name is named "<path>_<index>");
// rectangles are cut to the picture, sized from its header and decoded when first drawn.
// Empty when missing or malformed (a warning line).
// The reference stays valid until clearCache() or setRoot().
const std::vector<SpritePtr>& loadSheet(const std::string& path);
void clearCache();
}  // namespace resources

}  // namespace engine

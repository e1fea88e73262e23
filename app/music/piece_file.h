#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/error.h"

namespace app {

class MusicSectionPlayer;

// A piece file is JSON whose keys are the player's, the sections' and the modes' field
// names (piece_records.h); enumerations are written by name, timings as {"Bar": b, "Beat":
// b, "Unit": u}, clips as paths relative to the piece file. Absent keys keep the defaults.
// Every value is bounded when the piece loads; PIECE_FORMAT.md lists the fields and bounds.

// The doors of a piece: the piece file and every clip it names must be regular files
// inside the piece's folder (by their resolved path) and no larger than these.
inline constexpr std::uintmax_t kMaxPieceFileBytes = std::uintmax_t{1} << 20;
inline constexpr std::uintmax_t kMaxClipFileBytes = std::uintmax_t{128} << 20;

// Reads the settings of `player` from a piece file. On failure it writes one error line
// naming the file and the problem and leaves the player's settings as they were; unknown
// keys are warned about, one line each, naming their path.
bool readPieceFile(const std::filesystem::path& file, MusicSectionPlayer& player);
// The same from text, clips relative to clipFolder, with the problem as its error; when
// `warnings` is given, what was taken with a warning (unknown keys, named by their path).
engine::Status readPieceText(std::string_view text, const std::filesystem::path& clipFolder, MusicSectionPlayer& player,
                             std::vector<std::string>* warnings = nullptr);

}  // namespace app

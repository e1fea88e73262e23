#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace app {

class MusicSectionPlayer;

// A piece file is JSON whose keys are the player's, the sections' and the modes' field
// names; enumerations are written by name, timings as {"Bar": b, "Beat": b, "Unit": u},
// clips as paths relative to the piece file. Absent keys keep the defaults.

// Reads the settings of `player` from a piece file. On failure it writes one error line
// naming the file and the problem and leaves the player's settings as they were.
bool readPieceFile(const std::filesystem::path& file, MusicSectionPlayer& player);
// The same from text, clips relative to clipFolder; the problem goes to `error`.
bool readPieceText(std::string_view text, const std::filesystem::path& clipFolder, MusicSectionPlayer& player,
                   std::string& error);

}  // namespace app

// The music engine's piece loader and the player's check of what it read, from text.
// Clips are tiny stand-ins written beside it under the demo piece's clip names, so that an
// input is read whole without decoding seconds of audio.
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "app/music/music_section_player.h"
#include "app/music/piece_file.h"
#include "engine/audio/audio.h"
#include "engine/audio/wav_writer.h"
#include "engine/core/log.h"
#include "tests/fuzz/fuzz.h"

namespace fs = std::filesystem;

namespace {
fs::path clips;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setEcho(false);
    clips = fs::temp_directory_path() / ("fuzz_piece_" + std::to_string(::getpid()));
    fs::create_directories(clips);
    std::vector<std::string> names = {"a.wav", "b.wav"};
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(GALARDEX_RESOURCES_DIR) / "Music/demo", ec))
        if (e.path().extension() == ".wav") names.push_back(e.path().filename().string());
    std::vector<float> quarterSecond(44100 / 4 * 2, 0.25f);
    for (const std::string& name : names)
        if (!engine::audio::writeWav(clips / name, quarterSecond.data(), 44100 / 4, 2, 44100).ok())
            fuzz::broken("cannot write the clips");
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(clips, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app::MusicSectionPlayer player;  // not in a scene: reading and checking touch only its settings
    if (app::readPieceText(fuzz::text(data, size), clips, player).ok()) (void)player.Validate();
    engine::log::clear();
    return 0;
}

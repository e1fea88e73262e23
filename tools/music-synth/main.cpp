// music-synth: writes the app's music (the title theme and the demo piece for the music
// engine, with its piece file) under a resources folder. Everything is synthesised here.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/wav_writer.h"
#include "tools/music-synth/pieces.h"

namespace fs = std::filesystem;
using namespace synth;

namespace {

// The floor of 1e-9 turns silence into -180 dB, where log10 of zero would give minus infinity.
double dbfs(float v) { return 20 * std::log10(std::max(v, 1e-9f)); }

bool write(const fs::path& file, const Stereo& s) {
    // writeWav gets a bare pointer into this vector, so it has to stay alive through the call.
    // s.size() counts stereo frames, half the number of floats.
    const std::vector<float> frames = s.interleaved();
    if (const engine::Status written = engine::audio::writeWav(file, frames.data(), s.size(), 2, kRate);
        !written.ok()) {
        std::fprintf(stderr, "music-synth: cannot write %s: %s\n", file.string().c_str(), written.message().c_str());
        return false;
    }
    std::printf("  %-40s %7.2f s  peak %6.2f dBFS\n", file.filename().string().c_str(), s.size() / double(kRate), dbfs(s.peak()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Synthesises the app's music into a resources folder"};
    fs::path out;
    app.add_option("--out", out, "the Music folder to write (title.wav, demo/)")->required();
    bool checkSeams = false;
    app.add_flag("--check-seams", checkSeams, "render one more pass of every loop and report how well its ends meet");
    CLI11_PARSE(app, argc, argv);

    std::error_code ec;
    // Creating out/demo creates the parent as well, so title.wav has a folder too. The error_code
    // overload reports failure here instead of throwing, and a folder that already exists is no
    // error.
    fs::create_directories(out / "demo", ec);
    if (ec) {
        std::fprintf(stderr, "music-synth: cannot create %s: %s\n", (out / "demo").string().c_str(), ec.message().c_str());
        return 1;
    }

    double titleSeam = 0;
    // A null pointer makes composeTitle skip the additional pass, which would otherwise lengthen
    // the render.
    const Stereo title = composeTitle(checkSeams ? &titleSeam : nullptr);
    if (checkSeams) std::printf("title theme (loop seam error %.1f dB):\n", titleSeam);
    else std::printf("title theme:\n");
    if (!write(out / "title.wav", title)) return 1;

    auto sections = composeDemo(checkSeams);
    auto stingers = composeStingers();
    auto bridges = composeBridges();
    // One gain for every stem of the piece, so the loudest full mix peaks at -3 dBFS and
    // the balance between sections, stingers and bridges stays as composed.
    float loudest = 0;
    for (const Section& s : sections) {
        Stereo mix(s.stems[0].size());
        for (const Stereo& stem : s.stems) mix.mixIn(stem);
        loudest = std::max(loudest, mix.peak());
    }
    // 0.708 is about -3 dBFS: a loudest mix peaking at 1.416 gives a gain of 0.5. The floor
    // prevents a division by zero when the sections are silent.
    const float gain = 0.708f / std::max(loudest, 1e-6f);
    for (Section& s : sections) {
        for (Stereo& stem : s.stems) stem.scale(gain);
        // The string built for the seam text is a temporary, but it lives until the printf call
        // has finished, so its c_str() stays valid.
        std::printf("section %s%s:\n", s.name.c_str(),
                    s.loops() && checkSeams ? (" (loop seam error " + std::to_string(s.seamErrorDb) + " dB)").c_str() : "");
        for (int k = 0; k < kStems; ++k)
            if (!write(out / "demo" / (s.file + "_" + kStemNames[k] + ".wav"), s.stems[k])) return 1;
        for (Variation& v : s.variations)
            for (int k = 0; k < kStems; ++k) {
                // A stem the variation doesn't own was never rendered. The piece file names the
                // section's main stem in its place.
                if (!v.own[k]) continue;
                v.stems[k].scale(gain);
                // This name has to match the one stemsOf builds in demoPiece, or the piece file
                // would point to a clip that doesn't exist.
                if (!write(out / "demo" / (s.file + "_" + kStemNames[k] + "_" + v.suffix + ".wav"), v.stems[k])) return 1;
            }
    }
    std::printf("stingers and bridges:\n");
    for (Stinger& st : stingers) {
        st.clip.scale(gain);
        if (!write(out / "demo" / (st.file + ".wav"), st.clip)) return 1;
    }
    for (Bridge& b : bridges)
        for (int k = 0; k < kStems; ++k) {
            b.stems[k].scale(gain);
            if (!write(out / "demo" / (b.file + "_" + kStemNames[k] + ".wav"), b.stems[k])) return 1;
        }
    std::ofstream piece(out / "demo" / "demo.json", std::ios::binary);
    piece << app::writePieceText(demoPiece(sections, stingers, bridges));
    // A failed open leaves the stream in a failed state, so this check catches that as well as a
    // failed write.
    if (!piece) {
        std::fprintf(stderr, "music-synth: cannot write the piece file\n");
        return 1;
    }
    std::printf("  demo.json\n");
    return 0;
}

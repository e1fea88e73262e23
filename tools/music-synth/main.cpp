// music-synth: writes the app's music (the title theme and the demo piece for the music
// engine, with its piece file) under a resources folder. Everything is synthesised here.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/music-synth/pieces.h"

namespace fs = std::filesystem;
using namespace synth;

namespace {

std::string timing(const Timing& t) {
    return "{\"Bar\": " + std::to_string(t.bar) + ", \"Beat\": " + std::to_string(t.beat) + ", \"Unit\": " +
           std::to_string(t.unit) + "}";
}

std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string sectionFades(const SectionFades& f) {
    return std::string("{\"UseFadeOut\": ") + (f.useFadeOut ? "true" : "false") + ", \"FadeOutTime\": " + number(f.fadeOutTime) +
           ", \"FadeOutOffset\": " + number(f.fadeOutOffset) + ", \"UseFadeIn\": " + (f.useFadeIn ? "true" : "false") +
           ", \"FadeInTime\": " + number(f.fadeInTime) + ", \"FadeInOffset\": " + number(f.fadeInOffset) + "}";
}

std::string modeParams(double fadeTime, double fadeOffset, const char* unit, const char* sync, int factor) {
    return "{\"FadeTime\": " + number(fadeTime) + ", \"FadeOffset\": " + number(fadeOffset) + ", \"TimeUnitType\": \"" + unit +
           "\", \"SyncType\": \"" + sync + "\", \"SyncFactor\": " + std::to_string(factor) + "}";
}

// The piece file: the player's settings, the sections with their clips (paths relative
// to this file), meters, points, markers and fades, the modes and the overrides.
std::string pieceFile(const std::vector<Section>& sections) {
    std::ostringstream j;
    j << "{\n  \"Volume\": 0.9,\n  \"NumTracks\": " << kStems << ",\n  \"PlayOnStart\": true,\n  \"Sections\": [\n";
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        j << "    {\n      \"Name\": \"" << s.name << "\",\n      \"Clips\": [";
        for (int k = 0; k < kStems; ++k) j << (k ? ", " : "") << "\"" << s.file << "_" << kStemNames[k] << ".wav\"";
        j << "],\n      \"Meters\": [";
        for (std::size_t m = 0; m < s.meters.size(); ++m)
            j << (m ? ", " : "") << "{\"StartBar\": " << s.meters[m].startBar << ", \"Tempo\": " << number(s.meters[m].tempo)
              << ", \"UnitPerBeat\": " << s.meters[m].unitPerBeat << ", \"UnitPerBar\": " << s.meters[m].unitPerBar << "}";
        j << "],\n      \"SyncType\": \"" << s.syncType << "\",\n      \"SyncFactor\": " << s.syncFactor
          << ",\n      \"Markers\": [";
        for (std::size_t m = 0; m < s.markers.size(); ++m) {
            j << (m ? ", " : "") << "{\"Timings\": [";
            for (std::size_t t = 0; t < s.markers[m].size(); ++t) j << (t ? ", " : "") << timing(s.markers[m][t]);
            j << "]}";
        }
        j << "],\n      \"EntryPointTiming\": " << timing(s.leadIn) << ",\n      \"ExitPointTiming\": " << timing(s.exitPoint)
          << ",\n      \"LoopStartTiming\": " << timing(s.loopStart) << ",\n      \"LoopEndTiming\": " << timing(s.loopEnd)
          << ",\n      \"Transition\": " << sectionFades(s.fades) << ",\n      \"TransitionType\": \"" << s.transitionType
          << "\",\n      \"TransitionDestinationIndex\": " << s.destination << "\n    }"
          << (i + 1 < sections.size() ? "," : "") << "\n";
    }
    j << "  ],\n  \"Modes\": [\n"
      << "    {\"Name\": \"Full\", \"TotalVolume\": 1.0, \"LayerVolumes\": [1.0, 1.0, 1.0, 1.0]},\n"
      << "    {\"Name\": \"Calm\", \"TotalVolume\": 0.85, \"LayerVolumes\": [0.0, 0.8, 1.0, 0.7]},\n"
      << "    {\"Name\": \"Rhythm\", \"TotalVolume\": 1.0, \"LayerVolumes\": [1.0, 1.0, 0.6, 0.0]},\n"
      << "    {\"Name\": \"Spotlight\", \"TotalVolume\": 1.0, \"LayerVolumes\": [0.5, 0.6, 0.4, 1.0]}\n"
      << "  ],\n"
      << "  \"ModeTransitionParam\": " << modeParams(1, 0, "Bar", "Beat", 1) << ",\n"
      << "  \"SectionTransitionOverrides\": [\n"
      // Into the ending only on a four-bar phrase of the groove.
      << "    {\"FromSectionIndex\": 1, \"ToSectionIndex\": 3, \"SyncType\": \"Bar\", \"SyncFactor\": 4, \"Transition\": "
      << sectionFades({true, 0.5, 0.0, false, 0, 0}) << "},\n"
      // From anywhere into the dreamy section: on the next two-bar line, cross-faded.
      << "    {\"FromSectionIndex\": -1, \"ToSectionIndex\": 2, \"SyncType\": \"Bar\", \"SyncFactor\": 2, \"Transition\": "
      << sectionFades({true, 2.0, 0.0, true, 1.5, 0.0}) << "}\n"
      << "  ],\n"
      << "  \"ModeTransitionOverrides\": [\n"
      // The drums leave slowly, over two bars from the next bar line ...
      << "    {\"FromModeIndex\": -1, \"ToModeIndex\": 1, \"Transition\": " << modeParams(2, 0, "Bar", "Bar", 1) << "},\n"
      // ... and come back with a half-beat swell that starts before the bar line.
      << "    {\"FromModeIndex\": 1, \"ToModeIndex\": 0, \"Transition\": " << modeParams(0.5, -0.5, "Beat", "Bar", 1) << "}\n"
      << "  ]\n}\n";
    return j.str();
}

double dbfs(float v) { return 20 * std::log10(std::max(v, 1e-9f)); }

bool write(const fs::path& file, const Stereo& s) {
    if (!writeWav16(file, s)) {
        std::fprintf(stderr, "music-synth: cannot write %s\n", file.string().c_str());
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
    fs::create_directories(out / "demo", ec);
    if (ec) {
        std::fprintf(stderr, "music-synth: cannot create %s: %s\n", (out / "demo").string().c_str(), ec.message().c_str());
        return 1;
    }

    double titleSeam = 0;
    const Stereo title = composeTitle(checkSeams ? &titleSeam : nullptr);
    if (checkSeams) std::printf("title theme (loop seam error %.1f dB):\n", titleSeam);
    else std::printf("title theme:\n");
    if (!write(out / "title.wav", title)) return 1;

    auto sections = composeDemo(checkSeams);
    // One gain for every stem of the piece, so the loudest full mix peaks at -3 dBFS and
    // the balance between sections stays as composed.
    float loudest = 0;
    for (const Section& s : sections) {
        Stereo mix(s.stems[0].size());
        for (const Stereo& stem : s.stems) mix.mixIn(stem);
        loudest = std::max(loudest, mix.peak());
    }
    const float gain = 0.708f / std::max(loudest, 1e-6f);
    for (Section& s : sections) {
        for (Stereo& stem : s.stems) stem.scale(gain);
        std::printf("section %s%s:\n", s.name.c_str(),
                    s.transitionType == "Loop" && checkSeams ? (" (loop seam error " + std::to_string(s.seamErrorDb) + " dB)").c_str() : "");
        for (int k = 0; k < kStems; ++k)
            if (!write(out / "demo" / (s.file + "_" + kStemNames[k] + ".wav"), s.stems[k])) return 1;
    }
    std::ofstream piece(out / "demo" / "demo.json");
    piece << pieceFile(sections);
    if (!piece) {
        std::fprintf(stderr, "music-synth: cannot write the piece file\n");
        return 1;
    }
    std::printf("  demo.json\n");
    return 0;
}

// music-render: plays a piece on the offline audio device with requests at given times and
// writes the mix as WAV at the piece's own sample rate, and optionally a JSONL event log.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "tools/music-render/render_session.h"

int main(int argc, char** argv) {
    CLI::App app{"Render a music piece with section and mode requests on the offline audio device"};
    musicrender::Session session;
    std::string piece, out, events;
    std::vector<std::vector<std::string>> ats;
    app.add_option("piece", piece, "the piece file (JSON)")->required();
    app.add_option("--seconds", session.seconds, "length of the session in seconds")->required()->check(CLI::PositiveNumber);
    app.add_option("--fps", session.fps, "frames per second of the app (default 60)")->check(CLI::Range(1, 1000));
    app.add_option("--at", ats,
                   "T section NAME|INDEX, T mode NAME|INDEX, or T suspend|resume|stop|play (may be repeated)")
        ->expected(2, 3)
        ->allow_extra_args(false);
    app.add_option("--out", out, "the WAV file to write")->required();
    app.add_option("--events", events, "a JSONL file of frame changes and scheduled starts and stops");
    CLI11_PARSE(app, argc, argv);

    session.piece = piece;
    session.out = out;
    if (!events.empty()) session.events = events;
    for (const auto& values : ats) {
        musicrender::Request r;
        const std::string problem = musicrender::parseRequest(values, r);
        if (!problem.empty()) {
            std::fprintf(stderr, "music-render: %s\n", problem.c_str());
            return 2;
        }
        session.requests.push_back(r);
    }
    const musicrender::Result result = musicrender::render(session);
    if (!result.ok) {
        std::fprintf(stderr, "music-render: %s: %s\n", piece.c_str(), result.error.c_str());
        return 1;
    }
    std::printf("%s: %lld frames at %d Hz written to %s\n", piece.c_str(), result.frames, result.sampleRate, out.c_str());
    return 0;
}

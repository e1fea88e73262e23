// music-render: plays a piece on the offline audio device with requests at given times and
// streams the mix to a WAV file (at the piece's own rate unless --rate says otherwise), and
// optionally a JSONL log of frame changes, scheduled starts and stops and timed events.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "tools/music-render/render_session.h"

// Collects the options in a Session, adds the parsed requests and leaves the work to
// musicrender::render(). Exit code 0 means the file was written, 1 that rendering failed, and 2
// that a request or another argument was refused after parsing.
int main(int argc, char** argv) {
    CLI::App app{"Render a music piece with section, mode and stinger requests on the offline audio device"};
    musicrender::Session session;
    std::string piece, out, events;
    std::vector<std::vector<std::string>> ats;
    std::uint32_t seed = 0;
    app.add_option("piece", piece, "the piece file (JSON)")->required();
    app.add_option("--seconds", session.seconds, "length of the session in seconds")
        ->required()
        ->check(CLI::Range(1e-3, 86400.0));
    app.add_option("--fps", session.fps, "frames per second of the app (default 60)")->check(CLI::Range(1, 1000));
    app.add_option("--rate", session.rate, "output rate in Hz, as a device would play it (default: the piece's rate)")
        ->check(CLI::Range(8000, 192000));
    // The option itself is kept because the value cannot tell an explicit --seed 0 from no seed at
    // all; session.seed is set only when the option was given.
    auto* seedOption = app.add_option("--seed", seed, "seed of the variation picks (default: the piece's RandomSeed)");
    // Each --at adds one inner list of two or three strings: "--at 5 section 2" gives {"5",
    // "section", "2"} and "--at 8 stop" gives {"8", "stop"}.
    app.add_option("--at", ats,
                   "a request at T seconds: WHAT is section, mode or stinger with ARG a name or an index, "
                   "or suspend, resume, stop or play (may be repeated)")
        ->option_text("T WHAT [ARG]")
        ->expected(2, 3)
        ->allow_extra_args(false);
    app.add_option("--out", out, "the WAV file to write (16-bit stereo)")->required();
    app.add_option("--events", events, "a JSONL file of frame changes, scheduled starts and stops and timed events");
    app.add_option("--lookahead", session.lookahead, "lookahead of the timed events in the event log, seconds (default 0.1)")
        ->check(CLI::Range(0.0, 60.0));
    // This macro returns from main by itself for --help and for parse errors, so the code below
    // sees only arguments that passed the checks above.
    CLI11_PARSE(app, argc, argv);

    session.piece = piece;
    session.out = out;
    if (!events.empty()) session.events = events;
    if (*seedOption) session.seed = seed;
    for (const auto& values : ats) {
        musicrender::Request r;
        // An empty string means the request was understood. The first bad one ends the program
        // before render() is called; good ones keep their command-line order.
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
        return result.badArgument ? 2 : 1;
    }
    std::printf("%s: %lld frames at %d Hz written to %s\n", piece.c_str(), result.frames, result.sampleRate, out.c_str());
    return 0;
}

#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace musicrender {

// A request at a time of the session: "section", "mode" or "stinger" with a name or an
// index, or one of "suspend", "resume", "stop", "play".
struct Request {
    double time = 0;
    std::string what;
    std::string argument;
};

struct Session {
    std::filesystem::path piece;
    double seconds = 0;
    int fps = 60;
    // The output device's rate; 0: the piece's own rate.
    int rate = 0;
    // Seeds the variation picks; absent: the piece's own RandomSeed.
    std::optional<std::uint32_t> seed;
    std::vector<Request> requests;
    std::filesystem::path out;
    std::optional<std::filesystem::path> events;
    double lookahead = 0.1;  // of the timed events in the event log
};

// Parses "--at" values: T followed by one word or by "section"/"mode"/"stinger" and an
// argument. Empty on success, else the problem.
std::string parseRequest(const std::vector<std::string>& values, Request& out);

struct Result {
    bool ok = false;
    // The request or option named in `error` does not fit the piece or the session (exit 2),
    // rather than the piece or a file failing (exit 1).
    bool badArgument = false;
    std::string error;
    int sampleRate = 0;      // of the written mix
    long long frames = 0;    // output frames written
};

// Runs the real player on the offline device and streams the mix to `out` as it is made.
Result render(const Session& session);

}  // namespace musicrender

#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace musicrender {

// A request at a time of the session: "section" or "mode" with a name or index, or one
// of "suspend", "resume", "stop", "play".
struct Request {
    double time = 0;
    std::string what;
    std::string argument;
};

struct Session {
    std::filesystem::path piece;
    double seconds = 0;
    int fps = 60;
    std::vector<Request> requests;
    std::filesystem::path out;
    std::optional<std::filesystem::path> events;
};

// Parses "--at" values: T followed by one word or by "section"/"mode" and an argument.
// Empty on success, else the problem.
std::string parseRequest(const std::vector<std::string>& values, Request& out);

struct Result {
    bool ok = false;
    std::string error;
    int sampleRate = 0;
    long long frames = 0;  // output frames written
    std::vector<float> mix;  // interleaved stereo
};

// Runs the real player on the offline device at the piece's own sample rate.
Result render(const Session& session);

}  // namespace musicrender

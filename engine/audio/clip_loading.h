#pragma once

namespace engine::audio {

// How a clip read from a file is kept. Held: decoded whole into memory. Streamed: read from
// its file as it plays, a little ahead of every source that plays it (16-bit PCM WAV only;
// other files are held). Auto: streamed when it is a 16-bit PCM WAV longer than
// kStreamAboveSeconds, held otherwise.
enum class ClipLoading { Auto, Held, Streamed };
inline constexpr double kStreamAboveSeconds = 10;

}  // namespace engine::audio

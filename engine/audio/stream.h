#pragma once
// Clips played from their file rather than from memory. A voice that plays a streamed
// sound reads it from a stream of its own: a ring of frames decoded ahead of the voice's
// position, primed on the main thread when the voice is given a position or a start, so a
// scheduled start sounds from its exact frame, and topped up by the loader (a thread of
// its own where there are threads, else the main thread once per frame, and the mixer
// itself on the offline device).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::audio::detail {

// 16-bit little-endian PCM frames in an open file: a WAV file's data chunk, or a clip
// converted to the output's rate and written to a file of its own. Read from any thread.
class PcmFile {
public:
    // The data chunk of a 16-bit PCM WAV file; nullptr when the file is none.
    struct Format {
        int rate = 0;
        int channels = 0;
        std::int64_t frames = 0;
        std::int64_t offset = 0;
    };
    static std::shared_ptr<const PcmFile> openWav(const std::filesystem::path& file, Format& format);
    // A nameless file of `frames` frames in the temporary folder (TMPDIR, else /var/tmp,
    // else the system's), gone when closed; nullptr when none can be made.
    static std::shared_ptr<PcmFile> makeTemporary(int channels, std::int64_t frames);
    ~PcmFile();
    PcmFile(const PcmFile&) = delete;
    PcmFile& operator=(const PcmFile&) = delete;

    int channels() const { return channels_; }
    std::int64_t frames() const { return frames_; }
    // Frames [at, at + n) into out; what the file no longer holds reads as silence (false).
    bool read(std::int64_t at, std::int64_t n, std::int16_t* out) const;
    bool write(std::int64_t at, std::int64_t n, const std::int16_t* frames);

private:
    PcmFile(int fd, std::int64_t offset, std::int64_t frames, int channels)
        : fd_(fd), offset_(offset), frames_(frames), channels_(channels) {}
    int fd_ = -1;
    std::int64_t offset_ = 0;
    std::int64_t frames_ = 0;
    int channels_ = 0;
};

// Frames decoded ahead of one voice. Frame k of the stream (k from 0) is frame
// (start + k) mod frames of its sound: it runs on through the sound's end into its start,
// as a looping voice does. One producer fills it (the main thread while priming, then the
// loader), one consumer reads it (the mixer); neither waits for the other.
class Stream {
public:
    static constexpr int kFrames = 32768;  // room ahead of the voice: 0.68 s at 48 kHz
    static constexpr int kPrime = 8192;    // decoded at once on the main thread

    Stream(std::shared_ptr<const PcmFile> file, std::int64_t start);
    std::int64_t start() const { return start_; }
    const PcmFile& file() const { return *file_; }

    // Producer: decodes up to `limit` more frames ahead of the consumer, as far as the
    // ring has room. A consumer that ran past what was decoded is followed.
    void fill(int limit = kFrames);

    // Consumer: how many frames from stream frame k are decoded and lie in one run of the
    // ring, and where they are; then how far it has read.
    std::int64_t readable(std::int64_t k) const;
    const std::int16_t* at(std::int64_t k) const {
        return ring_.data() + static_cast<std::size_t>(k % kFrames) * static_cast<std::size_t>(channels_);
    }
    std::int64_t consumed() const { return read_.load(std::memory_order_relaxed); }
    void consume(std::int64_t k) { read_.store(k, std::memory_order_release); }

private:
    std::shared_ptr<const PcmFile> file_;
    std::int64_t start_ = 0;
    int channels_ = 0;
    std::vector<std::int16_t> ring_;
    alignas(64) std::atomic<std::int64_t> read_{0};
    alignas(64) std::atomic<std::int64_t> written_{0};
};

// Keeps every live stream topped up. With threads it runs one of its own while a device
// plays; without (a browser build without threads) the main thread calls fillAll once per
// frame. Streams are registered by the main thread and dropped when they expire.
class StreamLoader {
public:
    StreamLoader() { pass_.reserve(1024); }
    ~StreamLoader();
    void add(const std::shared_ptr<Stream>& stream);
    // Tops up every live stream (the loader's pass; the main thread's, without a thread).
    void fillAll();
    // The thread runs while a device plays; false when this build or system has none.
    bool startThread();
    void stopThread();
    bool threaded() const { return thread_.joinable(); }

private:
    void run();
    std::mutex mutex_;
    std::vector<std::weak_ptr<Stream>> streams_;
    std::vector<std::shared_ptr<Stream>> pass_;  // reused, so a pass allocates nothing
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace engine::audio::detail

/*
 * Reads and writes 16-bit PCM frames at given places in an open file and keeps a ring of them
 * ready ahead of each voice. A PcmFile, taken from a WAV file or made as a temporary one, is the
 * source. Stream::fill copies its frames into the ring and publishes how far it got; the consumer
 * asks readable(), reads, and reports back with consume(), which frees room for the next fill.
 * StreamLoader holds the streams weakly and fills the live ones, from its own thread or from the
 * caller of fillAll.
 */
#include "engine/audio/stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace engine::audio::detail {

namespace {

#ifndef O_CLOEXEC
// Or-ing in 0 leaves the open flags as they are on a system without this one.
#define O_CLOEXEC 0
#endif

// Built byte by byte, so the result is the same on any host: 44 AC 00 00 (hex) gives 44100. The
// top byte is made unsigned before its shift, as 128 or more shifted by 24 does not fit an int.
std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// pread leaves the descriptor's own position alone, so several threads can read through one
// descriptor. A short read goes on where it stopped; the file's end before the last byte is a
// failure, with part of the buffer already written.
bool readAt(int fd, void* to, std::size_t bytes, std::int64_t offset) {
    auto* p = static_cast<char*>(to);
    while (bytes > 0) {
        const ssize_t got = ::pread(fd, p, bytes, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        bytes -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// A partial write goes on from where it stopped; a call that writes nothing fails, so the loop
// cannot spin.
bool writeAt(int fd, const void* from, std::size_t bytes, std::int64_t offset) {
    const auto* p = static_cast<const char*>(from);
    while (bytes > 0) {
        const ssize_t put = ::pwrite(fd, p, bytes, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        bytes -= static_cast<std::size_t>(put);
        offset += put;
    }
    return true;
}

// Frames in the file are little-endian, as every target's memory is but for a rare one.
void fromLittleEndian(std::int16_t* values, std::size_t n) {
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) {
        for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(values[i])));
    } else {
        (void)values, (void)n;
    }
}

}  // namespace

// Walks the chunks after the 12-byte header and stops at the first data chunk, so the format chunk
// has to come before it. Each failure closes the descriptor; on success the PcmFile owns it.
std::shared_ptr<const PcmFile> PcmFile::openWav(const std::filesystem::path& file, Format& format) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    auto close = [&] {
        ::close(fd);
        return nullptr;
    };
    const off_t size = ::lseek(fd, 0, SEEK_END);
    unsigned char head[12];
    if (size < 12 || !readAt(fd, head, 12, 0) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return close();
    int tag = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::int64_t data = -1, dataSize = 0;
    std::int64_t at = 12;
    while (at + 8 <= size && data < 0) {
        unsigned char chunk[8];
        if (!readAt(fd, chunk, 8, at)) break;
        const std::int64_t chunkSize = le32(chunk + 4);
        const std::int64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && chunkSize >= 16) {
            // 26 bytes reach just past the first two of the sub-format; what a shorter chunk lacks
            // stays zero.
            unsigned char fmt[26] = {};
            if (!readAt(fd, fmt, static_cast<std::size_t>(std::min<std::int64_t>(chunkSize, 26)), body)) break;
            tag = le16(fmt);
            channels = le16(fmt + 2);
            rate = le32(fmt + 4);
            bits = le16(fmt + 14);
            if (tag == 0xFFFE && chunkSize >= 26) tag = le16(fmt + 24);  // extensible: sub-format
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = body;
            dataSize = std::min<std::int64_t>(chunkSize, size - body);  // a streamed file may claim more than it holds
        }
        // Chunks start at even offsets: a body at 20 with 5 bytes puts the next chunk at 26. In 64
        // bits even the largest size only carries the position past the file's end, which ends the
        // loop.
        at = body + chunkSize + (chunkSize & 1);
    }
    if (data < 0 || tag != 1 || bits != 16 || channels < 1 || channels > 16 || rate < 1 || rate > 768000) return close();
    // A partial frame at the end is dropped: 1003 bytes of stereo make 250 frames.
    const std::int64_t frames = std::min<std::int64_t>(dataSize / (2 * channels), INT_MAX);
    format = {static_cast<int>(rate), channels, frames, data};
    return std::shared_ptr<const PcmFile>(new PcmFile(fd, data, frames, channels));
}

namespace {
// The folder for a conversion's file: TMPDIR when it is set, else /var/tmp, which lies on a
// disk (/tmp may be memory, which would only move the conversion, not spare it).
std::filesystem::path temporaryFolder() {
    std::error_code ec;
    // A TMPDIR that is set but empty counts as unset. When /var/tmp is no writable folder the
    // library chooses, and its failure becomes the empty path that makeTemporary checks for.
    if (const char* set = std::getenv("TMPDIR"); !(set && *set) && std::filesystem::is_directory("/var/tmp", ec) &&
                                                 ::access("/var/tmp", W_OK) == 0)
        return "/var/tmp";
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path() : dir;
}
}  // namespace

std::shared_ptr<PcmFile> PcmFile::makeTemporary(int channels, std::int64_t frames) {
    const std::filesystem::path dir = temporaryFolder();
    if (dir.empty()) return nullptr;
    // mkstemp replaces the X's in place, so the string then holds the name to unlink.
    std::string name = (dir / "galardex-clip-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return nullptr;
    ::unlink(name.c_str());  // nameless from now on: it goes with its last reader
    // The file is still empty: the frame count is the bound that read and write check, and a range
    // past what has been written reads as silence.
    return std::shared_ptr<PcmFile>(new PcmFile(fd, 0, frames, channels));
}

PcmFile::~PcmFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool PcmFile::read(std::int64_t at, std::int64_t n, std::int16_t* out) const {
    const std::size_t values = static_cast<std::size_t>(n) * channels_;
    if (n <= 0) return true;
    // For stereo data at offset 44, frame 100 lies at byte 444. A failed read may have filled part
    // of the buffer, so all of it is zeroed.
    if (at < 0 || at + n > frames_ || !readAt(fd_, out, values * 2, offset_ + at * channels_ * 2)) {
        std::fill(out, out + values, std::int16_t{0});
        return false;
    }
    fromLittleEndian(out, values);
    return true;
}

bool PcmFile::write(std::int64_t at, std::int64_t n, const std::int16_t* frames) {
    if (n <= 0) return true;
    if (at < 0 || at + n > frames_) return false;
    const std::size_t values = static_cast<std::size_t>(n) * channels_;
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) {
        // The caller's frames are const, so the bytes are swapped in a copy.
        std::vector<std::int16_t> swapped(frames, frames + values);
        fromLittleEndian(swapped.data(), values);
        return writeAt(fd_, swapped.data(), values * 2, offset_ + at * channels_ * 2);
    }
    return writeAt(fd_, frames, values * 2, offset_ + at * channels_ * 2);
}

Stream::Stream(std::shared_ptr<const PcmFile> file, std::int64_t start)
    : file_(std::move(file)), channels_(file_->channels()),
      ring_(static_cast<std::size_t>(kFrames) * static_cast<std::size_t>(file_->channels())) {
    const std::int64_t len = file_->frames();
    // A start at or past the end wraps to 0 and a negative one is raised to 0; an empty clip must
    // not reach the modulo.
    start_ = len > 0 ? std::clamp<std::int64_t>(start, 0, len) % len : 0;
}

void Stream::fill(int limit) {
    const std::int64_t len = file_->frames();
    if (len <= 0) return;
    // Pairs with the release in consume(): slots the consumer has given up are overwritten only
    // after it finished reading them.
    const std::int64_t r = read_.load(std::memory_order_acquire);
    // With 1000 written and 1500 read, filling resumes at 1500, and the 500 frames already passed
    // are not decoded.
    std::int64_t w = std::max(written_.load(std::memory_order_relaxed), r);  // follows a reader that ran ahead
    // Going no further than one ring ahead of the reader keeps frames it has yet to read from
    // being overwritten.
    const std::int64_t end = std::min(r + kFrames, w + limit);
    if (w >= end) return;
    while (w < end) {
        const std::int64_t slot = w % kFrames;
        const std::int64_t frame = (start_ + w) % len;
        // A run ends at the target, the ring's end or the clip's end, whichever is nearest. With
        // 5000 frames wanted, 768 left in the ring and 300 in a long clip, the runs are 300, 468
        // and 4232.
        const std::int64_t run = std::min({end - w, kFrames - slot, len - frame});
        // The result can be ignored: a failed read leaves silence in these slots and the stream
        // keeps its timing.
        file_->read(frame, run, ring_.data() + static_cast<std::size_t>(slot) * channels_);
        w += run;
    }
    // Stored after the samples with release, so a consumer that sees the new count also sees the
    // frames.
    written_.store(w, std::memory_order_release);
}

std::int64_t Stream::readable(std::int64_t k) const {
    const std::int64_t w = written_.load(std::memory_order_acquire);
    if (w <= k) return 0;
    // With k at 32760 and 32800 written, 40 frames are ready but only 8 lie before the ring's end;
    // asking again at 32768 gives the other 32.
    return std::min(w - k, kFrames - k % kFrames);
}

StreamLoader::~StreamLoader() { stopThread(); }

void StreamLoader::add(const std::shared_ptr<Stream>& stream) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(streams_, [](const std::weak_ptr<Stream>& w) { return w.expired(); });
        streams_.push_back(stream);
    }
    wake_.notify_one();
}

// The lock covers only the taking of shared owners, so add() does not wait for file reads. pass_
// is used outside the lock and a stream takes one producer, so two calls must not overlap.
void StreamLoader::fillAll() {
    {
        std::lock_guard lock(mutex_);
        for (const auto& w : streams_)
            if (auto s = w.lock()) pass_.push_back(std::move(s));
    }
    for (const auto& s : pass_) s->fill();
    pass_.clear();  // a stream whose owners let go meanwhile goes here
}

bool StreamLoader::startThread() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;
#else
    // Assigning over a joinable std::thread would terminate the program.
    if (thread_.joinable()) return true;
    {
        std::lock_guard lock(mutex_);
        // Left set by an earlier stopThread, the flag would end the new thread at once.
        stopping_ = false;
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
#endif
}

void StreamLoader::stopThread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so run() cannot miss it between testing the flag and starting to
        // wait. The join then lasts at most for the pass under way.
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void StreamLoader::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // fillAll takes the same mutex, which is not recursive.
        lock.unlock();
        fillAll();
        lock.lock();
        // Often enough that a ring never runs low: it holds 0.68 s.
        wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stopping_; });
    }
}

}  // namespace engine::audio::detail

/*
 * Turns WAV and Ogg Vorbis bytes into shared clips of interleaved samples, and brings the samples
 * back when a clip no longer has them in memory. Loading by file or by resource path meets in
 * loadFile, which either leaves a PCM file open for streaming or reads it whole and passes it to
 * decodeClip. Both decoders end in makeClip, where rate, channels and length are made consistent.
 * Failures are logged and come back as a null clip. Clips loaded by resource path are shared
 * through one cache until it is cleared.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "engine/audio/audio.h"
#include "engine/audio/convert.h"
#include "engine/audio/stream.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine::audio {

namespace {

// The map is allocated once and never deleted, so no static destructor tears the clips down at
// exit. No lock guards it: calls that use it must not overlap across threads.
std::map<std::string, ClipPtr>& clipCache() {
    static auto* cache = new std::map<std::string, ClipPtr>();
    return *cache;
}

std::uint32_t le32(const unsigned char* p) {
    // The top byte is widened to unsigned first: as a plain int, a value of 0x80 or more shifted
    // by 24 would reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

ClipPtr fail(const std::string& name, const std::string& why) {
    log::warning("Cannot decode audio clip " + name + ": " + why);
    return nullptr;
}

// Walks the chunks and interprets the samples only afterwards, so "fmt " and "data" may come in
// either order. decodeClip has already matched the RIFF tag; only the form type at byte 8 is
// tested here.
ClipPtr decodeWav(const std::string& bytes, const std::string& name) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size < 12 || std::memcmp(b + 8, "WAVE", 4) != 0) return fail(name, "not a WAVE file");
    int format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t at = 12;
    while (at + 8 <= size) {
        const unsigned char* chunk = b + at;
        const std::size_t chunkSize = le32(chunk + 4);
        const std::size_t body = at + 8;
        // The loop condition guarantees body <= size, so the subtraction cannot wrap.
        const std::size_t available = std::min(chunkSize, size - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            format = le16(b + body);
            channels = le16(b + body + 2);
            rate = le32(b + body + 4);
            bits = le16(b + body + 14);
            if (format == 0xFFFE && available >= 26) format = le16(b + body + 24);  // extensible: sub-format
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = b + body;
            dataSize = available;  // a streamed file may claim more than it holds
        }
        if (chunkSize > size - body) break;
        // Chunks are padded to even length: after a 5-byte chunk the next header starts 6 bytes
        // past the body.
        at = body + chunkSize + (chunkSize & 1);
    }
    if (!data) return fail(name, "no data chunk");
    // With at least one channel here and a nonzero bit depth below, the frame size that divides
    // dataSize cannot be zero. The upper limit on rate lets it fit an int.
    if (channels < 1 || channels > 16 || rate < 1 || rate > 768000) return fail(name, "bad format chunk");
    const bool isFloat = format == 3;
    if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) &&
        !(isFloat && (bits == 32 || bits == 64)))
        return fail(name, "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits));
    const int bytesPerSample = bits / 8;
    // Rounds down to whole frames: 10 bytes of 16-bit stereo give 10 / 4 = 2 frames, and the last
    // 2 bytes are ignored.
    const std::size_t frames = std::min<std::size_t>(dataSize / (bytesPerSample * channels), INT_MAX);
    const std::size_t n = frames * channels;
    if (!isFloat && bits <= 16) {  // held as it is: 16-bit (8-bit widened, exactly)
        std::vector<std::int16_t> out(n);
        // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = bits == 8 ? static_cast<std::int16_t>((data[i] - 128) * 256)
                               : static_cast<std::int16_t>(le16(data + 2 * i));
        return makeClip(static_cast<int>(rate), channels, Samples(std::move(out)), name);
    }
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* p = data + i * bytesPerSample;
        float v = 0;
        if (isFloat && bits == 32) {
            std::uint32_t u = le32(p);
            std::memcpy(&v, &u, 4);
        } else if (isFloat) {
            std::uint64_t u = le32(p) | (std::uint64_t(le32(p + 4)) << 32);
            double d;
            std::memcpy(&d, &u, 8);
            v = static_cast<float>(d);
        } else if (bits == 24) {
            // The three bytes go into the top of the word so that the shift back down extends the
            // sign: FF FF FF becomes 0xFFFFFF00, then -1.
            const std::int32_t s = static_cast<std::int32_t>((p[0] << 8) | (p[1] << 16) | (std::uint32_t(p[2]) << 24)) >> 8;
            v = s / 8388608.0f;
        } else {
            v = static_cast<float>(static_cast<std::int32_t>(le32(p)) / 2147483648.0);
        }
        // A NaN or infinity would spread through the sums of the mixer, so it becomes silence.
        out[i] = std::isfinite(v) ? v : 0.0f;
    }
    return makeClip(static_cast<int>(rate), channels, std::move(out), name);
}

ClipPtr decodeOgg(const std::string& bytes, const std::string& name) {
    if (bytes.size() > INT_MAX) return fail(name, "too large");
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<int>(bytes.size()), &error, nullptr);
    if (!v) return fail(name, "not an Ogg Vorbis stream (error " + std::to_string(error) + ")");
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const int channels = info.channels;
    std::vector<float> out;
    // The reported length only saves reallocations; the loop below decides how much is decoded. An
    // unknown or huge length reserves nothing.
    if (unsigned total = stb_vorbis_stream_length_in_samples(v); total > 0 && total < INT_MAX / 16)
        out.reserve(static_cast<std::size_t>(total) * channels);
    std::vector<float> block(4096 * static_cast<std::size_t>(std::max(channels, 1)));
    while (channels > 0) {
        // The last argument counts floats, not frames, while the result counts frames per channel:
        // a stereo block of 8192 floats yields at most 4096.
        const int got = stb_vorbis_get_samples_float_interleaved(v, channels, block.data(), static_cast<int>(block.size()));
        if (got <= 0) break;
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got) * channels);
    }
    // Closed before the header check so that both ways out release the decoder; info is a copy and
    // stays valid.
    stb_vorbis_close(v);
    if (channels < 1 || info.sample_rate < 1) return fail(name, "bad stream header");
    return makeClip(static_cast<int>(info.sample_rate), channels, std::move(out), name);
}

}  // namespace

// The leading bytes choose the decoder, not the file's extension, so a misnamed file still loads.
ClipPtr decodeClip(const std::string& bytes, const std::string& name) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return decodeWav(bytes, name);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return decodeOgg(bytes, name);
    return fail(name, "neither WAV nor Ogg");
}

namespace {
std::optional<std::string> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

namespace {

// A 16-bit PCM WAV file that is to stream is opened and left where it is; anything else is
// read whole and decoded.
ClipPtr loadFile(const std::filesystem::path& file, const std::string& name, ClipLoading how) {
    if (how != ClipLoading::Held) {
        detail::PcmFile::Format f;
        // f is read only when a file was opened. In Auto the limit is exclusive: at 48000 Hz a
        // clip of exactly 480000 frames is held and one of 480001 is streamed.
        if (auto pcm = detail::PcmFile::openWav(file, f);
            pcm && (how == ClipLoading::Streamed || static_cast<double>(f.frames) > kStreamAboveSeconds * f.rate)) {
            auto clip = std::make_shared<AudioClip>();
            clip->sampleRate = f.rate;
            clip->channels = f.channels;
            clip->lengthSamples = static_cast<int>(f.frames);
            clip->name = name;
            clip->file = file;
            clip->streamFile = std::move(pcm);
            if (detail::outputChosen()) prepareClip(clip);
            return clip;
        }
    }
    auto bytes = readFile(file);
    if (!bytes) {
        log::warning("Cannot open audio clip " + file.string());
        return nullptr;
    }
    ClipPtr clip = decodeClip(*bytes, name);
    // Frees the encoded bytes before prepareClip runs, so they don't add to the memory in use
    // during it.
    bytes.reset();
    if (!clip) return nullptr;
    // The object was created non-const in makeClip, so casting const away is valid. The path lets
    // ownSamples read the sound again later.
    std::const_pointer_cast<AudioClip>(clip)->file = file;
    if (detail::outputChosen()) prepareClip(clip);
    return clip;
}

}  // namespace

// Bypasses the cache: each call loads a new clip, named after the file without directory or
// extension.
ClipPtr loadClipFile(const std::filesystem::path& file, ClipLoading how) {
    return loadFile(file, file.stem().string(), how);
}

ClipPtr loadClip(const std::string& resourcePath) {
    auto& cache = clipCache();
    if (auto it = cache.find(resourcePath); it != cache.end()) return it->second;
    for (const char* ext : {".ogg", ".wav", ""}) {
        const auto path = resources::resolve(resourcePath, ext);
        std::error_code ec;
        // The error_code overload reports a failed lookup as false instead of throwing.
        if (!path || !std::filesystem::is_regular_file(*path, ec)) continue;
        ClipPtr clip = loadFile(*path, resourcePath, ClipLoading::Auto);
        // The first extension that names a regular file decides: if it fails to load, the others
        // are not tried. Failures are not cached, so a later call tries again.
        if (clip) cache[resourcePath] = clip;
        return clip;
    }
    log::warning("Audio clip not found: " + resourcePath);
    return nullptr;
}

ClipPtr makeClip(int sampleRate, int channels, std::vector<float> interleaved, std::string name) {
    return makeClip(sampleRate, channels, Samples(std::move(interleaved)), std::move(name));
}

// Rate and channels are raised to at least 1, which keeps the division below defined. Seven values
// in two channels give 3 frames and keep 6 values.
ClipPtr makeClip(int sampleRate, int channels, Samples interleaved, std::string name) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = std::max(sampleRate, 1);
    c->channels = std::max(channels, 1);
    const std::size_t frames = std::min<std::size_t>(interleaved.size() / c->channels, INT_MAX);
    interleaved.truncate(frames * c->channels);  // a trailing partial frame is dropped
    c->lengthSamples = static_cast<int>(frames);
    c->data = std::move(interleaved);
    c->name = std::move(name);
    return c;
}

// Returns the clip's samples, filling clip.data first if it is empty although the clip has a
// length. The result can still be empty, when there is no file or it cannot be read again, so
// callers must check.
const Samples& ownSamples(const AudioClip& clip) {
    if (!clip.data.empty() || clip.lengthSamples == 0) return clip.data;
    if (clip.streamFile) {
        std::vector<std::int16_t> frames(static_cast<std::size_t>(clip.lengthSamples) * clip.channels);
        clip.streamFile->read(0, clip.lengthSamples, frames.data());
        clip.data = Samples(std::move(frames));
        return clip.data;
    }
    if (clip.file.empty()) return clip.data;
    auto bytes = readFile(clip.file);
    ClipPtr again = bytes ? decodeClip(*bytes, clip.name) : nullptr;
    // The rest of the program already relies on this clip's rate, channels and length; samples
    // from a changed file could be fewer than lengthSamples promises.
    if (!again || again->sampleRate != clip.sampleRate || again->channels != clip.channels ||
        again->lengthSamples != clip.lengthSamples) {
        log::warning("Cannot read audio clip " + clip.name + " again from " + clip.file.string() +
                     ": the file no longer holds its sound");
        return clip.data;
    }
    clip.data = std::move(again->data);
    return clip.data;
}

std::size_t AudioClip::heldBytes() const {
    std::size_t n = data.bytes();
    for (const auto& c : converted) n += c->data.bytes();
    return n;
}

std::vector<float> Samples::toFloat() const {
    if (format_ == Format::Float) return floats_;
    std::vector<float> out(ints_.size());
    // Dividing by 32768 is exact in float and matches the mixer's scale for 16-bit frames: -32768
    // becomes -1 and 16384 becomes 0.5.
    for (std::size_t i = 0; i < ints_.size(); ++i) out[i] = ints_[i] / 32768.0f;
    return out;
}

void Samples::truncate(std::size_t values) {
    // Only ever shrinks: a bare resize would fill an empty vector with zeros.
    if (values < floats_.size()) floats_.resize(values);
    if (values < ints_.size()) ints_.resize(values);
}

// Swapping with an empty temporary gives the memory back, which clear() would not, as it keeps the
// capacity.
void Samples::release() {
    std::vector<float>().swap(floats_);
    std::vector<std::int16_t>().swap(ints_);
}

// Drops only the cache's references: clips still held elsewhere live on, and the next loadClip of
// the same path makes a separate one.
void clearClipCache() { clipCache().clear(); }

}  // namespace engine::audio

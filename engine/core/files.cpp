/*
 * Reads and writes whole files through POSIX descriptors, turning each failure into an Error with
 * the system's text or a short reason. Every return after a successful open closes the descriptor
 * first.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine::files {

// Only exact multiples get the larger unit: 1536 comes out as "1536 bytes".
std::string sizeText(std::size_t bytes) {
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes) + " bytes";
}

Result<std::string> readRegular(const std::string& path, std::size_t maxBytes, std::size_t room) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Error::absent("missing");
        return Error(std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat st {};
    // Asked of the open descriptor, not the path, so the file checked is the file read. When fstat
    // fails, the zeroed st falls through to "not a regular file".
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Error(S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file");
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return Error("larger than " + sizeText(maxBytes));
    }
    std::string text;
    // The size stated may be stale: reading goes on to the end, never past the cap. One byte
    // more than the cap tells a file that grew past it.
    text.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), maxBytes) + 1 + room);
    std::size_t got = 0;
    for (;;) {
        // The part that may be read into; the last `room` bytes are kept out of it.
        const std::size_t area = text.size() - room;
        if (got == area) {
            if (got > maxBytes) {
                ::close(fd);
                return Error("larger than " + sizeText(maxBytes));
            }
            // A file whose stated size is 0 starts with an area of 1 byte and grows to 4098, or to
            // the cap plus one if that is less.
            text.resize(std::min(area * 2 + 4096, maxBytes + 1) + room);
            continue;
        }
        const ssize_t n = ::read(fd, text.data() + got, area - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved because close() may change errno.
            const int e = errno;
            ::close(fd);
            return Error(std::string("cannot be read: ") + std::strerror(e));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(got), text.end(), '\0');
    text.resize(got);  // the capacity, with its zeroed room, stays
    return text;
}

Status writeWhole(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Error(std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write may take only part of the bytes; the loop goes on from `done`, and an
        // interrupted call is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Error error(n < 0 ? std::strerror(errno) : "nothing written");
            ::close(fd);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) return Error(std::strerror(errno));
    return {};
}

}  // namespace engine::files

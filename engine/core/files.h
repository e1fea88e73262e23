#pragma once
// Files from outside: every read takes a regular file under a size cap (a FIFO, a device
// or a folder is refused without blocking on it), and every write reports whether the
// bytes reached the file.
#include <cstddef>
#include <string>

#include "engine/core/error.h"

namespace engine::files {

inline constexpr std::size_t kMiB = std::size_t(1) << 20;
// The packed data files are about 2 MB today.
inline constexpr std::size_t kDataFileCap = 64 * kMiB;
inline constexpr std::size_t kPictureFileCap = 16 * kMiB;
inline constexpr std::size_t kScriptFileCap = 1 * kMiB;

// The whole file, if it is a regular file of at most maxBytes. room zeroed bytes are kept
// in the capacity after the text's end (for parsers that read ahead). Otherwise why it is
// refused ("not a regular file", "larger than 1 MB"), or "missing" (Error::missing) when
// there is no such file.
Result<std::string> readRegular(const std::string& path, std::size_t maxBytes, std::size_t room = 0);

// "64 MB", "256 KB", "100 bytes".
std::string sizeText(std::size_t bytes);

// Writes bytes to path (created or truncated) and closes it; an error when any of it did
// not reach the file (a full disk, /dev/full, a folder, no permission).
Status writeWhole(const std::string& path, const std::string& bytes);

}  // namespace engine::files

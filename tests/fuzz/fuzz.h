#pragma once
// The entry points every harness defines (libFuzzer's, or driver.cpp's outside a fuzz build).
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property of the code under test that an input broke: reported as a crash, so that the
// fuzzer keeps the input.
[[noreturn]] void broken(const char* what);

}  // namespace fuzz

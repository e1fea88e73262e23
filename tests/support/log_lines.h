#pragma once
// What a test asks of the run's log lines.
#include <string>

#include "engine/core/log.h"
#include "tests/support/log_lines.h"

namespace testsupport {

// Some log line contains part.
inline bool logHas(const std::string& part) {
    for (const auto& line : engine::log::lines())
        if (line.text.find(part) != std::string::npos) return true;
    return false;
}

inline int errorLines() {
    int n = 0;
    for (const auto& line : engine::log::lines())
        if (line.level == engine::LogLevel::Error) ++n;
    return n;
}

}  // namespace testsupport

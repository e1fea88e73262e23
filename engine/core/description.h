#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

namespace json {
class Writer;
}

// What a component shows of itself in the tree dump: named values, written as the members
// of one JSON object by the JSON writer (its escapes, its rule for invalid UTF-8).
class Description {
public:
    Description();                               // an object of its own, read with toJson()
    explicit Description(json::Writer& into);    // members of the object `into` has open
    ~Description();
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;

    void add(std::string_view key, std::string_view text);
    void add(std::string_view key, const std::string& text) { add(key, std::string_view(text)); }
    void add(std::string_view key, const char* text) { add(key, std::string_view(text)); }
    void add(std::string_view key, bool value);
    void add(std::string_view key, int value);
    void add(std::string_view key, long long value);
    void add(std::string_view key, double value);  // not finite: null
    void add(std::string_view key, const std::vector<int>& values);
    void add(std::string_view key, const std::vector<std::string>& values);
    void add(std::string_view key, const Color& color);  // [r, g, b, a], three digits each

    // The object so far, closed; for a description of its own.
    std::string toJson() const;

private:
    std::unique_ptr<json::Writer> own_;
    json::Writer& out_;
};

}  // namespace engine

#pragma once
#include <string>
#include <utility>
#include <vector>

namespace engine {

// What a component shows of itself in the tree dump: a flat list of named values, written
// as one JSON object. Values are kept as ready JSON text.
class Description {
public:
    void add(const std::string& key, const std::string& text);  // a JSON string
    void add(const std::string& key, const char* text) { add(key, std::string(text)); }
    void add(const std::string& key, bool value);
    void add(const std::string& key, int value);
    void add(const std::string& key, long long value);
    void add(const std::string& key, double value);
    void add(const std::string& key, const std::vector<int>& values);
    void add(const std::string& key, const std::vector<std::string>& values);
    void addRaw(const std::string& key, std::string json);  // already JSON

    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
    std::string toJson() const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

std::string jsonQuote(const std::string& text);

}  // namespace engine

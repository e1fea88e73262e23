#include "engine/core/description.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {

std::string jsonQuote(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (unsigned char ch : text) {
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (ch < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                    out += buf;
                } else {
                    out += static_cast<char>(ch);
                }
        }
    }
    out += '"';
    return out;
}

namespace {
std::string number(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : "null";
}
}  // namespace

void Description::add(const std::string& key, const std::string& text) { entries_.emplace_back(key, jsonQuote(text)); }
void Description::add(const std::string& key, bool value) { entries_.emplace_back(key, value ? "true" : "false"); }
void Description::add(const std::string& key, int value) { entries_.emplace_back(key, std::to_string(value)); }
void Description::add(const std::string& key, long long value) { entries_.emplace_back(key, std::to_string(value)); }
void Description::add(const std::string& key, double value) { entries_.emplace_back(key, number(value)); }

void Description::add(const std::string& key, const std::vector<int>& values) {
    std::string json = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) json += ',';
        json += std::to_string(values[i]);
    }
    json += ']';
    entries_.emplace_back(key, std::move(json));
}

void Description::add(const std::string& key, const std::vector<std::string>& values) {
    std::string json = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) json += ',';
        json += jsonQuote(values[i]);
    }
    json += ']';
    entries_.emplace_back(key, std::move(json));
}

void Description::addRaw(const std::string& key, std::string json) { entries_.emplace_back(key, std::move(json)); }

std::string Description::toJson() const {
    std::string out = "{";
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i) out += ',';
        out += jsonQuote(entries_[i].first);
        out += ':';
        out += entries_[i].second;
    }
    out += '}';
    return out;
}

}  // namespace engine

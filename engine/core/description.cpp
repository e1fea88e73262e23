/*
 * Writes named values as members of a JSON object, through a writer of its own or one the caller
 * lends. Either way out_ is the writer used, and a value directly follows its key.
 */
#include "engine/core/description.h"

#include <cstdio>
#include <cstdlib>

#include "engine/json/json.h"

namespace engine {

namespace {
// A colour channel as three significant digits, as people read them.
double threeDigits(float v) {
    // Going through text gives the double nearest the short decimal: 0.1f, about 0.100000001 as a
    // double, comes back as 0.1.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", static_cast<double>(v));
    return std::strtod(buf, nullptr);
}
}  // namespace

// own_ is declared before out_, so the writer exists when the reference is bound to it.
Description::Description() : own_(std::make_unique<json::Writer>()), out_(*own_) { out_.beginObject(); }
// The lent writer must outlive this object.
Description::Description(json::Writer& into) : out_(into) {}
// Defined where json::Writer is complete, which the unique_ptr needs to delete it.
Description::~Description() = default;

void Description::add(std::string_view key, std::string_view text) {
    out_.key(key);
    out_.value(text);
}

void Description::add(std::string_view key, bool value) {
    out_.key(key);
    out_.value(value);
}

void Description::add(std::string_view key, int value) {
    out_.key(key);
    out_.value(value);
}

void Description::add(std::string_view key, long long value) {
    out_.key(key);
    out_.value(value);
}

void Description::add(std::string_view key, double value) {
    out_.key(key);
    out_.value(value);
}

void Description::add(std::string_view key, const std::vector<int>& values) {
    out_.key(key);
    out_.write(values);
}

void Description::add(std::string_view key, const std::vector<std::string>& values) {
    out_.key(key);
    out_.write(values);
}

void Description::add(std::string_view key, const Color& color) {
    out_.key(key);
    out_.beginArray();
    for (float channel : {color.r, color.g, color.b, color.a}) out_.value(threeDigits(channel));
    out_.endArray();
}

// The brace goes on the returned string alone, so members can still be added afterwards.
std::string Description::toJson() const { return out_.text() + "}"; }

}  // namespace engine

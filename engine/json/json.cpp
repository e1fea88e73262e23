#include "engine/json/json.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine::json {

namespace dom = simdjson::dom;

static_assert(sizeof(dom::element) <= 16 && alignof(dom::element) <= 8);
static_assert(sizeof(dom::array::iterator) <= 16 && alignof(dom::array::iterator) <= 8);
static_assert(sizeof(dom::object::iterator) <= 16 && alignof(dom::object::iterator) <= 8);
static_assert(std::is_trivially_copyable_v<dom::element>);
static_assert(std::is_trivially_copyable_v<dom::array::iterator>);
static_assert(std::is_trivially_copyable_v<dom::object::iterator>);

struct Document::Impl {
    dom::parser parser;
    dom::element root;
    bool parsed = false;
};

struct Access {
    template <class D, std::size_t N>
    static D load(const unsigned char (&bytes)[N]) {
        D d;
        std::memcpy(static_cast<void*>(&d), bytes, sizeof d);
        return d;
    }
    template <class D, std::size_t N>
    static void store(unsigned char (&bytes)[N], const D& d) {
        std::memcpy(bytes, static_cast<const void*>(&d), sizeof d);
    }

    static dom::element element(const Value& v) { return load<dom::element>(v.element_); }
    static Value value(dom::element e) {
        Value v;
        store(v.element_, e);
        v.type_ = static_cast<char>(e.type());
        return v;
    }
    static dom::array::iterator arrayIt(const ArrayRange::iterator& it) { return load<dom::array::iterator>(it.it_); }
    static ArrayRange::iterator arrayIt(dom::array::iterator d) {
        ArrayRange::iterator it;
        store(it.it_, d);
        return it;
    }
    static dom::object::iterator objectIt(const ObjectRange::iterator& it) {
        return load<dom::object::iterator>(it.it_);
    }
    static ObjectRange::iterator objectIt(dom::object::iterator d) {
        ObjectRange::iterator it;
        store(it.it_, d);
        return it;
    }
    static ArrayRange arrayRange(dom::array a) {
        ArrayRange r;
        r.begin_ = arrayIt(a.begin());
        r.end_ = arrayIt(a.end());
        return r;
    }
    static ObjectRange objectRange(dom::object o) {
        ObjectRange r;
        r.begin_ = objectIt(o.begin());
        r.end_ = objectIt(o.end());
        return r;
    }
    static Document::Impl& impl(Document& d) {
        if (!d.impl_) d.impl_ = newImpl();
        return *d.impl_;
    }

    // Parsers of documents that are gone, kept for the next documents. A parser's buffers
    // grow to the largest text it has read, and fresh buffers cost a page fault for every
    // page the parse touches (about as much again as the parse itself); a program that
    // parses the same files again finds them ready. A few are kept, none for huge texts.
    static constexpr std::size_t kKeepParsers = 4;
    static constexpr std::size_t kMaxKeptCapacity = std::size_t(16) << 20;  // bytes of text
    struct ParserPool {
        std::mutex mutex;
        std::vector<std::unique_ptr<Document::Impl>> idle;
    };
    static ParserPool& pool() {
        static ParserPool* p = new ParserPool;  // documents may outlive static destruction
        return *p;
    }
    static std::unique_ptr<Document::Impl> newImpl() {
        auto& p = pool();
        {
            std::lock_guard lock(p.mutex);
            if (!p.idle.empty()) {
                auto impl = std::move(p.idle.back());
                p.idle.pop_back();
                return impl;
            }
        }
        return std::make_unique<Document::Impl>();
    }
    static void release(std::unique_ptr<Document::Impl> impl) {
        if (!impl || impl->parser.capacity() > kMaxKeptCapacity) return;
        impl->parsed = false;
        impl->root = {};
        auto& p = pool();
        std::lock_guard lock(p.mutex);
        if (p.idle.size() < kKeepParsers) p.idle.push_back(std::move(impl));
    }
};

// ---- Value --------------------------------------------------------------------------

// The kinds as Value keeps them inline.
static_assert(static_cast<char>(dom::element_type::OBJECT) == '{' && static_cast<char>(dom::element_type::ARRAY) == '[' &&
              static_cast<char>(dom::element_type::STRING) == '"' && static_cast<char>(dom::element_type::INT64) == 'l' &&
              static_cast<char>(dom::element_type::UINT64) == 'u' && static_cast<char>(dom::element_type::DOUBLE) == 'd' &&
              static_cast<char>(dom::element_type::BOOL) == 't' &&
              static_cast<char>(dom::element_type::NULL_VALUE) == 'n');

Value Value::operator[](std::string_view key) const {
    if (!isObject()) return {};
    dom::element child;
    if (Access::element(*this).get_object().value_unsafe().at_key(key).get(child)) return {};
    return Access::value(child);
}

std::size_t Value::size() const {
    if (isArray()) return Access::element(*this).get_array().value_unsafe().size();
    if (isObject()) return Access::element(*this).get_object().value_unsafe().size();
    return 0;
}

Value Value::at(std::size_t index) const {
    if (!isArray()) return {};
    dom::element child;
    if (Access::element(*this).get_array().value_unsafe().at(index).get(child)) return {};
    return Access::value(child);
}

ArrayRange Value::items() const {
    if (!isArray()) return {};
    return Access::arrayRange(Access::element(*this).get_array().value_unsafe());
}

ObjectRange Value::members() const {
    if (!isObject()) return {};
    return Access::objectRange(Access::element(*this).get_object().value_unsafe());
}

std::int64_t Value::asInt64(std::int64_t def) const {
    std::int64_t n = 0;
    return detail::readInt(*this, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), n)
               ? n
               : def;
}

int Value::asInt(int def) const {
    std::int64_t n = 0;
    return detail::readInt(*this, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), n)
               ? static_cast<int>(n)
               : def;
}

double Value::asDouble(double def) const {
    if (!isNumber()) return def;
    auto e = Access::element(*this);
    switch (e.type()) {
        case dom::element_type::INT64: return static_cast<double>(e.get_int64().value_unsafe());
        case dom::element_type::UINT64: return static_cast<double>(e.get_uint64().value_unsafe());
        default: return e.get_double().value_unsafe();
    }
}

bool Value::asBool(bool def) const { return isBool() ? Access::element(*this).get_bool().value_unsafe() : def; }

std::string_view Value::asString(std::string_view def) const {
    return isString() ? Access::element(*this).get_string().value_unsafe() : def;
}

Value ArrayRange::iterator::operator*() const { return Access::value(*Access::arrayIt(*this)); }
ArrayRange::iterator& ArrayRange::iterator::operator++() {
    auto it = Access::arrayIt(*this);
    ++it;
    *this = Access::arrayIt(it);
    return *this;
}
bool ArrayRange::iterator::operator==(const iterator& o) const { return std::memcmp(it_, o.it_, sizeof it_) == 0; }

Member ObjectRange::iterator::operator*() const {
    auto it = Access::objectIt(*this);
    return Member{it.key(), Access::value(it.value())};
}
ObjectRange::iterator& ObjectRange::iterator::operator++() {
    auto it = Access::objectIt(*this);
    ++it;
    *this = Access::objectIt(it);
    return *this;
}
bool ObjectRange::iterator::operator==(const iterator& o) const { return std::memcmp(it_, o.it_, sizeof it_) == 0; }

// ---- Document and parse -------------------------------------------------------------

Document::Document() : impl_(Access::newImpl()) {}
Document::~Document() { Access::release(std::move(impl_)); }
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&& other) noexcept {
    if (this != &other) {
        Access::release(std::move(impl_));
        impl_ = std::move(other.impl_);
    }
    return *this;
}

Value Document::root() const {
    if (!impl_ || !impl_->parsed) return {};
    return Access::value(impl_->root);
}

namespace {

constexpr std::size_t maxDepth = simdjson::DEFAULT_MAX_DEPTH;

// simdjson says what went wrong but not where; this second, plain pass over the text finds
// the first byte at which it stops being JSON. It runs only for text simdjson refused.
class Locator {
public:
    explicit Locator(std::string_view text) : s_(text) {}

    std::optional<Error> run() {
        skipWs();
        if (pos_ == s_.size()) return fail("empty document");
        if (!value()) return error_;
        skipWs();
        if (pos_ != s_.size()) return fail("text after the end of the document");
        return std::nullopt;
    }

private:
    std::optional<Error> fail(std::string message) {
        error_ = Error{std::move(message), pos_, {}};
        return error_;
    }
    bool failed(std::string message) {
        fail(std::move(message));
        return false;
    }

    void skipWs() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool at(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

    // Containers are walked with an explicit stack so deep nesting cannot exhaust ours.
    bool value() {
        std::vector<char> open;  // '{' or '['
        for (;;) {
            skipWs();
            if (pos_ == s_.size()) return failed("unexpected end of text, a value was expected");
            char c = s_[pos_];
            bool scalarDone = false;
            if (c == '{' || c == '[') {
                if (open.size() >= maxDepth) return failed("nesting too deep");
                open.push_back(c);
                ++pos_;
                skipWs();
                if (c == '{') {
                    if (at('}')) {
                        ++pos_;
                        open.pop_back();
                        scalarDone = true;
                    } else if (!memberKey()) {
                        return false;
                    } else {
                        continue;
                    }
                } else if (at(']')) {
                    ++pos_;
                    open.pop_back();
                    scalarDone = true;
                } else {
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            (void)scalarDone;
            // After a complete value: close containers or move to the next element.
            for (;;) {
                if (open.empty()) return true;
                skipWs();
                if (pos_ == s_.size())
                    return failed(open.back() == '{' ? "unexpected end of text, ',' or '}' was expected"
                                                     : "unexpected end of text, ',' or ']' was expected");
                char d = s_[pos_];
                char close = open.back() == '{' ? '}' : ']';
                if (d == close) {
                    ++pos_;
                    open.pop_back();
                    continue;
                }
                if (d != ',') return failed(open.back() == '{' ? "',' or '}' expected" : "',' or ']' expected");
                ++pos_;
                if (open.back() == '{') {
                    skipWs();
                    if (!memberKey()) return false;
                }
                break;
            }
        }
    }

    bool memberKey() {
        if (!at('"'))
            return failed(pos_ == s_.size() ? "unexpected end of text, a key was expected" : "a quoted key expected");
        if (!string()) return false;
        skipWs();
        if (!at(':')) return failed("':' expected after the key");
        ++pos_;
        return true;
    }

    bool scalar() {
        char c = s_[pos_];
        if (c == '"') return string();
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        if (literal("true") || literal("false") || literal("null")) return true;
        return failed("a value was expected");
    }

    bool literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        std::size_t end = pos_ + word.size();
        if (end < s_.size() && std::isalnum(static_cast<unsigned char>(s_[end]))) return false;
        pos_ = end;
        return true;
    }

    bool digits() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        return pos_ > start;
    }

    bool number() {
        std::size_t start = pos_;
        if (at('-')) ++pos_;
        if (at('0')) {
            ++pos_;
            if (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') return failed("leading zero in a number");
        } else if (!digits()) {
            return failed("digit expected");
        }
        bool integral = true;
        if (at('.')) {
            integral = false;
            ++pos_;
            if (!digits()) return failed("digit expected after the decimal point");
        }
        if (at('e') || at('E')) {
            integral = false;
            ++pos_;
            if (at('+') || at('-')) ++pos_;
            if (!digits()) return failed("digit expected in the exponent");
        }
        std::string_view text = s_.substr(start, pos_ - start);
        if (integral) {
            bool fits;
            if (text[0] == '-') {
                std::int64_t n;
                fits = std::from_chars(text.data(), text.data() + text.size(), n).ec == std::errc{};
            } else {
                std::uint64_t n;
                fits = std::from_chars(text.data(), text.data() + text.size(), n).ec == std::errc{};
            }
            if (!fits) {
                pos_ = start;
                return failed("integer out of range");
            }
        } else {
            std::string copy(text);
            if (std::isinf(std::strtod(copy.c_str(), nullptr))) {
                pos_ = start;
                return failed("number out of range");
            }
        }
        return true;
    }

    bool hex4(unsigned& out) {
        out = 0;
        for (int i = 0; i < 4; ++i, ++pos_) {
            if (pos_ >= s_.size()) return failed("unexpected end of text in a \\u escape");
            char c = s_[pos_];
            unsigned d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return failed("hex digit expected in a \\u escape");
            out = out * 16 + d;
        }
        return true;
    }

    bool string() {
        ++pos_;  // opening quote
        for (;;) {
            if (pos_ >= s_.size()) return failed("unterminated string");
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20) return failed("control character in a string");
            if (c == '\\') {
                std::size_t escape = pos_;
                ++pos_;
                if (pos_ >= s_.size()) return failed("unterminated string");
                char e = s_[pos_];
                if (e == 'u') {
                    ++pos_;
                    unsigned cp;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        pos_ = escape;
                        return failed("lone low surrogate in a \\u escape");
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low;
                        if (s_.substr(pos_, 2) != "\\u") {
                            pos_ = escape;
                            return failed("high surrogate without its low half");
                        }
                        pos_ += 2;
                        if (!hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) {
                            pos_ = escape;
                            return failed("high surrogate without its low half");
                        }
                    }
                    continue;
                }
                if (std::strchr("\"\\/bfnrt", e) == nullptr || e == '\0') return failed("unknown escape in a string");
                ++pos_;
                continue;
            }
            if (c < 0x80) {
                ++pos_;
                continue;
            }
            if (!utf8()) return false;
        }
    }

    bool utf8() {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s_[i]); };
        unsigned char c = byte(pos_);
        int len;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return failed("invalid UTF-8");
        }
        if (pos_ + len > s_.size()) return failed("invalid UTF-8");
        for (int i = 1; i < len; ++i) {
            unsigned char k = byte(pos_ + i);
            if ((k & 0xC0) != 0x80) return failed("invalid UTF-8");
            cp = (cp << 6) | (k & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return failed("invalid UTF-8");
        pos_ += len;
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::optional<Error> error_;
};

}  // namespace

static_assert(kParsePadding == simdjson::SIMDJSON_PADDING);

namespace {

std::optional<Error> parseText(std::string_view text, bool padded, Document& out) {
    auto& impl = Access::impl(out);  // a document moved from gets a parser again
    impl.parsed = false;
    simdjson::error_code code;
    try {
        code = impl.parser.parse(text.data(), text.size(), !padded).get(impl.root);
    } catch (const std::exception& e) {  // allocation failure
        return Error{e.what(), 0, {}};
    }
    if (code == simdjson::SUCCESS) {
        impl.parsed = true;
        return std::nullopt;
    }
    if (auto located = Locator(text).run()) return located;
    return Error{simdjson::error_message(code), 0, {}};
}

}  // namespace

std::optional<Error> parse(std::string_view text, Document& out) { return parseText(text, false, out); }

std::optional<Error> detail::parseString(const std::string& text, Document& out) {
    return parseText(text, text.capacity() - text.size() >= kParsePadding, out);
}

// ---- mapping helpers ----------------------------------------------------------------

namespace detail {

bool readInt(const Value& v, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    if (!v.isNumber()) return false;
    auto e = Access::element(v);
    switch (e.type()) {
        case dom::element_type::INT64: {
            std::int64_t n = e.get_int64().value_unsafe();
            if (n < lo || n > hi) return false;
            out = n;
            return true;
        }
        case dom::element_type::UINT64: {
            std::uint64_t n = e.get_uint64().value_unsafe();
            if (n > static_cast<std::uint64_t>(hi)) return false;
            out = static_cast<std::int64_t>(n);
            return true;
        }
        default: {
            // 3.0 is an integer; 3.5 is not.
            double d = e.get_double().value_unsafe();
            if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) || std::trunc(d) != d) return false;
            if (d >= 9223372036854775807.0) return false;
            out = static_cast<std::int64_t>(d);
            return true;
        }
    }
}

namespace {
// Field names are a few bytes long: compared in place rather than through memcmp.
bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
}  // namespace

void findMembers(const Value& object, const std::string_view* keys, std::size_t count, Value* out) {
    if (!object.isObject()) return;
    dom::object members;
    if (Access::element(object).get(members)) return;
    std::size_t left = count;
    for (auto [key, value] : members) {
        for (std::size_t i = 0; i < count; ++i)
            if (!out[i].valid() && sameKey(keys[i], key)) {
                out[i] = Access::value(value);
                --left;
            }
        if (left == 0) return;
    }
}

std::string pathText(const Path* p) {
    std::vector<const Path*> chain;
    for (; p; p = p->parent) chain.push_back(p);
    std::string s;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->isIndex) {
            s += '[';
            s += std::to_string((*it)->index);
            s += ']';
        } else {
            if (!s.empty()) s += '.';
            s += (*it)->key;
        }
    }
    return s;
}

namespace {
const char* kindOf(const Value& v) {
    if (v.isObject()) return "an object";
    if (v.isArray()) return "an array";
    if (v.isString()) return "a string";
    if (v.isBool()) return "a boolean";
    if (v.isNull()) return "null";
    if (v.isInteger()) return "an integer";
    if (v.isNumber()) return "a number";
    return "nothing";
}
}  // namespace

Error mismatch(const Path* p, const char* expected, const Value& got) {
    std::string key = pathText(p);
    std::string message =
        (key.empty() ? std::string("value") : "\"" + key + "\"") + ": expected " + expected + ", got " + kindOf(got);
    if (got.isNumber()) {
        char buf[32];
        auto r = got.isInteger() ? std::to_chars(buf, buf + sizeof buf, got.asInt64())
                                 : std::to_chars(buf, buf + sizeof buf, got.asDouble());
        message += " (" + std::string(buf, r.ptr) + ")";
    }
    return Error{std::move(message), 0, std::move(key)};
}

}  // namespace detail

// ---- Writer -------------------------------------------------------------------------

void Writer::newline() {
    out_ += '\n';
    out_.append(stack_.size() * 2, ' ');
}

void Writer::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (stack_.empty()) return;
    Level& top = stack_.back();
    if (!top.empty) out_ += ',';
    top.empty = false;
    if (pretty_) newline();
}

void Writer::beginObject() {
    beforeValue();
    out_ += '{';
    stack_.push_back({false, true});
}

void Writer::beginArray() {
    beforeValue();
    out_ += '[';
    stack_.push_back({true, true});
}

void Writer::endObject() {
    if (stack_.empty()) return;
    bool empty = stack_.back().empty;
    stack_.pop_back();
    if (pretty_ && !empty) newline();
    out_ += '}';
}

void Writer::endArray() {
    if (stack_.empty()) return;
    bool empty = stack_.back().empty;
    stack_.pop_back();
    if (pretty_ && !empty) newline();
    out_ += ']';
}

void Writer::key(std::string_view name) {
    beforeValue();
    writeString(name);
    out_ += pretty_ ? ": " : ":";
    afterKey_ = true;
}

void Writer::value(std::string_view text) {
    beforeValue();
    writeString(text);
}

void Writer::value(bool b) {
    beforeValue();
    out_ += b ? "true" : "false";
}

void Writer::null() {
    beforeValue();
    out_ += "null";
}

void Writer::writeInteger(std::int64_t n) {
    beforeValue();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, r.ptr);
}

void Writer::value(double d) {
    if (!std::isfinite(d)) return null();
    beforeValue();
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    out_.append(buf, r.ptr);
}

void Writer::value(float f) {
    if (!std::isfinite(f)) return null();
    beforeValue();
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    out_.append(buf, r.ptr);
}

// Valid UTF-8 is kept as it is; a byte that is not part of a valid sequence becomes U+FFFD,
// so whatever the caller hands over, the text stays readable JSON.
void Writer::writeString(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out_.reserve(out_.size() + s.size() + 2);
    out_ += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\n': out_ += "\\n"; break;
                case '\r': out_ += "\\r"; break;
                case '\t': out_ += "\\t"; break;
                case '\b': out_ += "\\b"; break;
                case '\f': out_ += "\\f"; break;
                default:
                    if (c < 0x20) {
                        out_ += "\\u00";
                        out_ += hex[c >> 4];
                        out_ += hex[c & 15];
                    } else {
                        out_ += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        int len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        unsigned cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; ok && k < len; ++k) {
            unsigned char b = static_cast<unsigned char>(s[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (ok) {
            out_.append(s.data() + i, len);
            i += len;
        } else {
            out_ += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out_ += '"';
}

}  // namespace engine::json

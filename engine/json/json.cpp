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
    static void releaseIdle() {
        std::vector<std::unique_ptr<Document::Impl>> idle;
        {
            std::lock_guard lock(pool().mutex);
            idle.swap(pool().idle);
        }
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

void releaseParsers() { Access::releaseIdle(); }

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

namespace od = simdjson::ondemand;

// The byte of the first character that is not valid UTF-8, by the rule the Writer replaces
// such bytes by; the text's size when there is none.
std::size_t firstInvalidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = detail::utf8Length(s, i);
        if (n == 0) return i;
        i += n;
    }
    return s.size();
}

// The first control character inside a string: a quote opens or closes a string unless a
// backslash escapes it, as simdjson reads them.
std::size_t firstControlInString(std::string_view s) {
    bool inString = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!inString) {
            inString = c == '"';
        } else if (c == '\\') {
            ++i;
        } else if (c == '"') {
            inString = false;
        } else if (c < 0x20) {
            return i;
        }
    }
    return s.size();
}

// simdjson's DOM parser says what is wrong with a text but not where. Its On-Demand
// parser, walking the same text value by value, stops at the same fault and knows its
// place: the start of a value that does not decode, or the token at which the structure
// breaks. The text is walked as the one element of an array, so that On-Demand's first
// check (do the root's brackets match) cannot stop it before the fault, and a second
// element is content after the document. Only a text the DOM parser refused is walked.
class FaultWalk {
public:
    // text: the wrapped text's first byte after the added '['; size: the text's size.
    FaultWalk(const char* text, std::size_t size, std::size_t maxDepth)
        : text_(text), size_(size), maxDepth_(maxDepth + 1) {}

    // The byte offset of the first fault. The walk finds none when the text begins with a
    // closing bracket (it closes the wrapping array): then it is the text's first token.
    std::size_t run(od::document& doc) {
        if (simdjson::error_code e = walk(doc)) return place(doc, e);
        std::size_t first = 0;
        while (first < size_ && (text_[first] == ' ' || text_[first] == '\t' || text_[first] == '\n' || text_[first] == '\r'))
            ++first;
        return first;
    }

private:
    struct Level {
        bool object = false;
        int walked = 0;  // elements or members walked so far
        od::array_iterator element, elementsEnd;
        od::object_iterator member, membersEnd;
    };

    simdjson::error_code walk(od::document& doc) {
        if (auto e = visit(doc)) return e;
        while (!open_.empty()) {
            Level& level = open_.back();
            if (open_.size() == 1 && level.walked == 1) {
                // Back in the wrapping array after the text's value: only the added ']' may
                // follow. A value that took that ']' for its own ends after the text.
                const char* next = rootScalarEnd_;  // the iterator stays on a scalar it decoded
                if (!next && doc.current_location().get(next) != simdjson::SUCCESS)
                    return simdjson::INCOMPLETE_ARRAY_OR_OBJECT;
                if (next == text_ + size_) return simdjson::SUCCESS;
                trailing_ = next;
                return simdjson::TRAILING_CONTENT;
            }
            if (level.walked > 0) {
                if (level.object)
                    ++level.member;
                else
                    ++level.element;
            }
            const bool ended = level.object ? level.member == level.membersEnd : level.element == level.elementsEnd;
            if (ended) {
                open_.pop_back();
                continue;
            }
            ++level.walked;
            od::value child;
            if (level.object) {
                od::field field;
                if (auto e = (*level.member).get(field)) return e;
                std::string_view key;
                if (auto e = field.unescaped_key().get(key)) return e;
                child = field.value();
            } else if (auto e = (*level.element).get(child)) {
                return e;
            }
            if (auto e = visit(child)) return e;
        }
        return simdjson::SUCCESS;
    }

    // Opens a container (to be walked next) or decodes a scalar.
    template <class V>
    simdjson::error_code visit(V& v) {
        const char* at = nullptr;
        if (v.current_location().get(at) == simdjson::SUCCESS) valueStart_ = at;
        od::json_type type;
        if (auto e = v.type().get(type)) return e;
        if (type == od::json_type::object || type == od::json_type::array) {
            if (open_.size() >= maxDepth_) return simdjson::DEPTH_ERROR;
            Level level;
            level.object = type == od::json_type::object;
            if (level.object) {
                od::object o;
                if (auto e = v.get_object().get(o)) return e;
                if (auto e = o.begin().get(level.member)) return e;
                if (auto e = o.end().get(level.membersEnd)) return e;
            } else {
                od::array a;
                if (auto e = v.get_array().get(a)) return e;
                if (auto e = a.begin().get(level.element)) return e;
                if (auto e = a.end().get(level.elementsEnd)) return e;
            }
            open_.push_back(level);
            return simdjson::SUCCESS;
        }
        if (open_.size() == 1) rootScalarEnd_ = valueStart_ + tokenSize(v.raw_json_token());
        const simdjson::error_code e = decode(v, type);
        badScalar_ = e != simdjson::SUCCESS;
        return e;
    }

    // A token with the blanks after it, as a value or a document gives it.
    static std::size_t tokenSize(std::string_view raw) { return raw.size(); }
    static std::size_t tokenSize(simdjson::simdjson_result<std::string_view> raw) {
        std::string_view text;
        return std::move(raw).get(text) == simdjson::SUCCESS ? text.size() : 0;
    }

    template <class V>
    static simdjson::error_code decode(V& v, od::json_type type) {
        switch (type) {
            case od::json_type::string: {
                std::string_view text;
                return v.get_string().get(text);
            }
            case od::json_type::number: {
                od::number n;
                return v.get_number().get(n);
            }
            case od::json_type::boolean: {
                bool b = false;
                return v.get_bool().get(b);
            }
            default: {
                bool isNull = false;
                if (auto e = v.is_null().get(isNull)) return e;
                return isNull ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
            }
        }
    }

    std::size_t offsetOf(const char* at) const {
        return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(at - text_, 0, static_cast<std::ptrdiff_t>(size_)));
    }

    std::size_t place(od::document& doc, simdjson::error_code e) const {
        if (trailing_) return offsetOf(trailing_);
        if (e == simdjson::INCOMPLETE_ARRAY_OR_OBJECT) return size_;
        if (badScalar_ || e == simdjson::DEPTH_ERROR) return valueStart_ ? offsetOf(valueStart_) : 0;
        const char* at = nullptr;
        if (doc.current_location().get(at) != simdjson::SUCCESS) return size_;  // the text ends too early
        return offsetOf(at);
    }

    const char* text_;
    std::size_t size_;
    std::size_t maxDepth_;  // the wrapping array is one level more
    std::vector<Level> open_;
    const char* valueStart_ = nullptr;  // of the value visited last
    bool badScalar_ = false;             // that value is a scalar that does not decode
    const char* trailing_ = nullptr;     // the first token after the text's value
    const char* rootScalarEnd_ = nullptr;  // where the next token starts, when the text's value is a scalar
};

// Where in the text the fault lies that the DOM parser reported as code.
std::size_t faultOffset(std::string_view text, simdjson::error_code code, std::size_t maxDepth) {
    switch (code) {
        case simdjson::EMPTY:
        case simdjson::UNCLOSED_STRING: return text.size();
        case simdjson::UTF8_ERROR: return firstInvalidUtf8(text);
        case simdjson::UNESCAPED_CHARS: return firstControlInString(text);
        default: break;
    }
    // Blanks after the closing bracket, so that a last number or literal ends at the text's end.
    std::string wrapped;
    wrapped.reserve(text.size() + 2 + simdjson::SIMDJSON_PADDING);
    wrapped += '[';
    wrapped += text;
    wrapped += ']';
    const std::size_t length = wrapped.size();
    wrapped.append(simdjson::SIMDJSON_PADDING, ' ');
    od::parser parser;
    od::document doc;
    if (parser.allocate(length, maxDepth + 2)) return 0;  // the wrapping array and the one past the limit
    if (parser.iterate(simdjson::padded_string_view(wrapped.data(), length, wrapped.size())).get(doc))
        return text.size();
    FaultWalk walk(wrapped.data() + 1, text.size(), maxDepth);
    return walk.run(doc);
}

}  // namespace

static_assert(kParsePadding == simdjson::SIMDJSON_PADDING);

namespace {

Status parseText(std::string_view text, bool padded, Document& out) {
    auto& impl = Access::impl(out);  // a document moved from gets a parser again
    impl.parsed = false;
    simdjson::error_code code;
    try {
        code = impl.parser.parse(text.data(), text.size(), !padded).get(impl.root);
        if (code == simdjson::SUCCESS) {
            impl.parsed = true;
            return {};
        }
        return Error(simdjson::error_message(code), faultOffset(text, code, impl.parser.max_depth()));
    } catch (const std::exception& e) {  // allocation failure
        return Error(e.what());
    }
}

}  // namespace

Status parse(std::string_view text, Document& out) { return parseText(text, false, out); }

Status detail::parseString(const std::string& text, Document& out) {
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
    // Members mostly come in the order of the keys: the key after the last one found is
    // tried first. The keys are distinct, so a member fills one at most.
    std::size_t left = count, next = 0;
    for (auto [key, value] : members) {
        std::size_t i = next;
        if (i >= count || out[i].valid() || !sameKey(keys[i], key))
            for (i = 0; i < count; ++i)
                if (!out[i].valid() && sameKey(keys[i], key)) break;
        if (i == count) continue;
        out[i] = Access::value(value);
        next = i + 1;
        if (--left == 0) return;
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
    return Error(std::move(message), 0, std::move(key));
}

}  // namespace detail

bool isListOfTextRecords(const Value& v, std::span<const std::string_view> keys) {
    dom::array items;
    if (!v.isArray() || Access::element(v).get(items)) return false;
    for (dom::element item : items) {
        const dom::element_type type = item.type();
        if (type == dom::element_type::NULL_VALUE) continue;
        if (type != dom::element_type::OBJECT) return false;
        dom::object members;
        if (item.get(members)) return false;
        for (auto [key, value] : members) {
            const dom::element_type kind = value.type();
            if (kind == dom::element_type::STRING || kind == dom::element_type::NULL_VALUE) continue;
            for (std::string_view k : keys)
                if (detail::sameKey(k, key)) return false;
        }
    }
    return true;
}

// ---- Writer -------------------------------------------------------------------------

void Writer::newline() {
    out_ += '\n';
    out_.append((pretty_ ? stack_.size() : lineLevels_) * 2, ' ');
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
    if (pretty_ || top.lines) newline();
}

void Writer::beginObject() {
    beforeValue();
    out_ += '{';
    stack_.push_back({false, true, false});
}

void Writer::beginArray(bool elementsOnLines) {
    beforeValue();
    out_ += '[';
    stack_.push_back({true, true, elementsOnLines});
    if (elementsOnLines) ++lineLevels_;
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
    const Level top = stack_.back();
    stack_.pop_back();
    if (top.lines) --lineLevels_;
    if ((pretty_ || top.lines) && !top.empty) newline();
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
// so whatever the caller hands over, the text stays readable JSON. Bytes that need no
// escape are copied in runs.
void Writer::writeString(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out_.reserve(out_.size() + s.size() + 2);
    out_ += '"';
    std::size_t copied = 0;  // bytes before this are written
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t n = detail::utf8Length(s, i)) {
                i += n;
                continue;
            }
        }
        out_.append(s.data() + copied, i - copied);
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
                    out_ += "\xEF\xBF\xBD";
                }
        }
        copied = ++i;
    }
    out_.append(s.data() + copied, s.size() - copied);
    out_ += '"';
}

std::string quote(std::string_view text) {
    Writer w;
    w.value(text);
    return w.take();
}

namespace detail {

std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    const std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    unsigned cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;  // overlong, surrogate
    if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return len;
}

}  // namespace detail

}  // namespace engine::json

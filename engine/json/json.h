#pragma once
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

// JSON for the engine and its tools: a parsed document tree (simdjson's DOM underneath),
// the mapping of JSON objects onto record fields by key name, and a writer.
//
// A record lists its fields once:
//   struct StatsData {
//       int bs = 0;
//       static constexpr auto fields() { return std::make_tuple(engine::json::field("bs", &StatsData::bs)); }
//   };
// Reading overwrites: keys without a field are ignored, absent keys (and null) leave the
// field as it is, an array replaces a vector's contents. Other types join in through ADL
// hooks found beside them:
//   bool readJson(const engine::json::Value&, T&);      // false: the value does not fit
//   void writeJson(engine::json::Writer&, const T&);
namespace engine::json {

struct Error {
    std::string message;
    std::size_t offset = 0;  // byte position in the text, for malformed JSON
    std::string key;         // the field path ("St[2].bs") when a value did not fit its field
};

class Document;
class Value;

struct Member;
class ArrayRange;
class ObjectRange;

// A view into a Document; valid only while that document lives and is not parsed again.
// Every accessor is safe on an invalid or mistyped view: it answers empty or the default.
class Value {
public:
    Value() = default;

    bool valid() const { return type_ != 0; }
    bool isObject() const { return type_ == '{'; }
    bool isArray() const { return type_ == '['; }
    bool isString() const { return type_ == '"'; }
    bool isNumber() const { return type_ == 'l' || type_ == 'u' || type_ == 'd'; }
    bool isInteger() const { return type_ == 'l' || type_ == 'u'; }  // written without fraction or exponent
    bool isBool() const { return type_ == 't'; }
    bool isNull() const { return type_ == 'n'; }

    Value operator[](std::string_view key) const;  // invalid when absent or not an object
    std::size_t size() const;                      // elements of an array, members of an object
    Value at(std::size_t index) const;             // array element; invalid when out of range
    ArrayRange items() const;                      // empty unless an array
    ObjectRange members() const;                   // empty unless an object

    int asInt(int def = 0) const;  // integral numbers in range only
    std::int64_t asInt64(std::int64_t def = 0) const;
    double asDouble(double def = 0) const;
    bool asBool(bool def = false) const;
    std::string_view asString(std::string_view def = {}) const;

private:
    friend struct Access;
    alignas(8) unsigned char element_[16]{};
    char type_ = 0;  // the element's kind, kept so that the checks above cost no call; 0: invalid
};

struct Member {
    std::string_view key;
    Value value;
};

class ArrayRange {
public:
    class iterator {
    public:
        Value operator*() const;
        iterator& operator++();
        bool operator==(const iterator& o) const;

    private:
        friend struct Access;
        alignas(8) unsigned char it_[16]{};
    };
    iterator begin() const { return begin_; }
    iterator end() const { return end_; }

private:
    friend struct Access;
    iterator begin_, end_;
};

class ObjectRange {
public:
    class iterator {
    public:
        Member operator*() const;
        iterator& operator++();
        bool operator==(const iterator& o) const;

    private:
        friend struct Access;
        alignas(8) unsigned char it_[16]{};
    };
    iterator begin() const { return begin_; }
    iterator end() const { return end_; }

private:
    friend struct Access;
    iterator begin_, end_;
};

// True when v is an array whose elements are each null or an object in which every member
// named by one of `keys` holds a string or null: what mapping it onto a list of records of
// text fields accepts. One walk over the array inside the reader, with no call per element.
bool isListOfTextRecords(const Value& v, std::span<const std::string_view> keys);

// Owns a parsed tree. Parsing into the same document again reuses its buffers (and ends
// every Value taken from it before).
class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    Value root() const;

private:
    friend struct Access;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Frees the parsers that documents gone have left for reuse (the engine's shut-down).
void releaseParsers();

// Malformed text gives an Error with the byte position of the first fault; `out` is then empty.
std::optional<Error> parse(std::string_view text, Document& out);

// The parser reads up to this many bytes past the end of the text. A std::string with that
// much room left in its capacity (texts from resources::loadText have it) is parsed where
// it is; any other text is copied into a larger buffer first.
inline constexpr std::size_t kParsePadding = 64;
namespace detail {
std::optional<Error> parseString(const std::string& text, Document& out);
}
template <class S>
    requires std::same_as<S, std::string>
std::optional<Error> parse(const S& text, Document& out) {
    return detail::parseString(text, out);
}

// ---- writing ------------------------------------------------------------------------

// Builds JSON text. Separators and indentation are its business; the caller only says
// what comes next. Pretty text indents by two blanks, one member or element a line; compact
// text may still put the elements of an array one a line (each indented by two blanks per
// such array it is in), which keeps a long list readable and easy to search line by line.
class Writer {
public:
    explicit Writer(bool pretty = false) : pretty_(pretty) {}

    void beginObject();
    void endObject();
    void beginArray(bool elementsOnLines = false);
    void endArray();
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const std::string& text) { value(std::string_view(text)); }
    void value(bool b);
    void value(int n) { writeInteger(n); }
    void value(long n) { writeInteger(n); }
    void value(long long n) { writeInteger(n); }
    void value(double d);  // shortest text that reads back the same; non-finite as null
    void value(float f);
    void null();

    // Any mapped type: records, vectors, optionals, types with a writeJson hook.
    template <class T>
    void write(const T& v);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }
    void reserve(std::size_t bytes) { out_.reserve(bytes); }

private:
    void beforeValue();
    void newline();
    void writeInteger(std::int64_t n);
    void writeString(std::string_view s);

    std::string out_;
    struct Level {
        bool array;
        bool empty;
        bool lines;  // elements one a line
    };
    std::vector<Level> stack_;
    bool pretty_;
    bool afterKey_ = false;
    int lineLevels_ = 0;  // open arrays whose elements go one a line
};

// ---- record mapping -----------------------------------------------------------------

template <class T, class M>
struct Field {
    std::string_view key;
    M T::*member;
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
    return {key, member};
}

template <class T>
concept Record = requires {
    T::fields();
};

template <class T>
concept HasReadHook = requires(const Value& v, T& t) {
    { readJson(v, t) } -> std::convertible_to<bool>;
};

template <class T>
concept HasWriteHook = requires(Writer& w, const T& t) {
    writeJson(w, t);
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

namespace detail {

// The way down to the value being read, kept on the stack; turned into text only for an error.
struct Path {
    const Path* parent = nullptr;
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;
};

std::string pathText(const Path* p);

// In one pass over the members of an object: out[i] becomes the first member named keys[i]
// (left invalid when there is none).
void findMembers(const Value& object, const std::string_view* keys, std::size_t count, Value* out);
Error mismatch(const Path* p, const char* expected, const Value& got);

bool readInt(const Value& v, std::int64_t lo, std::int64_t hi, std::int64_t& out);

template <class T>
constexpr std::int64_t lowest() {
    if constexpr (std::is_signed_v<T>) return std::numeric_limits<T>::min();
    return 0;
}
template <class T>
constexpr std::int64_t highest() {
    if constexpr (!std::is_signed_v<T> && sizeof(T) >= sizeof(std::int64_t))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::numeric_limits<T>::max());
}

template <class T>
std::optional<Error> readAt(const Value& v, T& out, const Path* path);

template <std::size_t N>
constexpr bool distinctKeys(const std::array<std::string_view, N>& keys) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (keys[i] == keys[j]) return false;
    return true;
}

template <class T>
std::optional<Error> readRecord(const Value& v, T& out, const Path* path) {
    if (!v.isObject()) return mismatch(path, "an object", v);
    static constexpr auto kFields = T::fields();
    constexpr std::size_t kCount = std::tuple_size_v<std::remove_const_t<decltype(kFields)>>;
    static constexpr auto kKeys = std::apply(
        [](const auto&... f) { return std::array<std::string_view, kCount>{f.key...}; }, kFields);
    static_assert(distinctKeys(kKeys), "a record lists a key twice");
    std::array<Value, kCount> found;
    findMembers(v, kKeys.data(), kCount, found.data());
    // The fields in their listed order, so that the first error is the same whatever the
    // order of the members in the text.
    std::optional<Error> err;
    std::size_t i = 0;
    std::apply(
        [&](const auto&... f) {
            auto one = [&](const auto& fd) {
                const Value& child = found[i++];
                if (err || !child.valid()) return;
                Path p{path, fd.key};
                if (auto e = readAt(child, out.*(fd.member), &p)) err = std::move(e);
            };
            (one(f), ...);
        },
        kFields);
    return err;
}

template <class T>
std::optional<Error> readAt(const Value& v, T& out, const Path* path) {
    if constexpr (IsOptional<T>::value) {
        if (v.isNull()) {
            out.reset();
            return std::nullopt;
        }
        if (!out) out.emplace();
        return readAt(v, *out, path);
    } else {
        if (v.isNull()) return std::nullopt;  // null counts as absent
        if constexpr (HasReadHook<T>) {
            if (!readJson(v, out)) return mismatch(path, "a valid value", v);
            return std::nullopt;
        } else if constexpr (Record<T>) {
            return readRecord(v, out, path);
        } else if constexpr (IsVector<T>::value) {
            if (!v.isArray()) return mismatch(path, "an array", v);
            out.clear();
            out.reserve(v.size());
            std::size_t i = 0;
            for (Value item : v.items()) {
                Path p{path, {}, i++, true};
                out.emplace_back();
                if (auto err = readAt(item, out.back(), &p)) {
                    out.pop_back();  // only whole elements stay
                    return err;
                }
            }
            return std::nullopt;
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!v.isBool()) return mismatch(path, "true or false", v);
            out = v.asBool();
            return std::nullopt;
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!v.isString()) return mismatch(path, "a string", v);
            out.assign(v.asString());
            return std::nullopt;
        } else if constexpr (std::is_integral_v<T>) {
            std::int64_t n = 0;
            if (!readInt(v, lowest<T>(), highest<T>(), n)) return mismatch(path, "an integer in range", v);
            out = static_cast<T>(n);
            return std::nullopt;
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!v.isNumber()) return mismatch(path, "a number", v);
            out = static_cast<T>(v.asDouble());
            return std::nullopt;
        } else {
            static_assert(sizeof(T) == 0, "engine::json: no mapping for this type (add fields() or readJson)");
        }
    }
}

}  // namespace detail

// Overwrites the fields of `out` from `v`. On an error the fields read before it keep
// their new values.
template <class T>
std::optional<Error> read(const Value& v, T& out) {
    if (!v.valid()) return Error{"no value to read", 0, {}};
    return detail::readAt(v, out, nullptr);
}

template <class T>
std::optional<Error> fromText(std::string_view text, T& out) {
    Document doc;
    if (auto err = parse(text, doc)) return err;
    return read(doc.root(), out);
}

template <class T>
void Writer::write(const T& v) {
    if constexpr (HasWriteHook<T>) {
        writeJson(*this, v);
    } else if constexpr (Record<T>) {
        beginObject();
        std::apply([&](const auto&... f) { ((key(f.key), write(v.*(f.member))), ...); }, T::fields());
        endObject();
    } else if constexpr (IsVector<T>::value) {
        beginArray();
        for (const auto& item : v) write(item);
        endArray();
    } else if constexpr (IsOptional<T>::value) {
        if (v)
            write(*v);
        else
            null();
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_floating_point_v<T> ||
                         std::is_convertible_v<const T&, std::string_view>) {
        value(v);
    } else if constexpr (std::is_integral_v<T>) {
        value(static_cast<std::int64_t>(v));
    } else {
        static_assert(sizeof(T) == 0, "engine::json: no mapping for this type (add fields() or writeJson)");
    }
}

// The text as one JSON string, as the Writer writes it.
std::string quote(std::string_view text);

namespace detail {
// The length of the valid UTF-8 sequence that starts at s[i] (1 for ASCII); 0 when the byte
// there starts none. This is the one rule for invalid UTF-8: the Writer replaces each such
// byte by U+FFFD, and a text the parser refuses for it is placed at the first.
std::size_t utf8Length(std::string_view s, std::size_t i);
}  // namespace detail

template <class T>
std::string toText(const T& record, bool pretty = false) {
    Writer w(pretty);
    w.write(record);
    return w.take();
}

}  // namespace engine::json

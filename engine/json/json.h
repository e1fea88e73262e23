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

#include "engine/core/error.h"
#include "engine/json/fields.h"

// JSON for the engine and its tools: a parsed document tree (simdjson's DOM underneath),
// the mapping of JSON objects onto record fields by key name, and a writer.
//
// A record is a plain aggregate whose members are named as its keys:
//   struct StatsData {
//       int bs = 0;
//   };
// Reading overwrites: keys without a field are ignored, absent keys (and null) leave the
// field as it is, an array replaces a vector's contents. Other types join in through ADL
// hooks found beside them:
//   bool readJson(const engine::json::Value&, T&);      // false: the value does not fit
//   void writeJson(engine::json::Writer&, const T&);
namespace engine::json {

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
Status parse(std::string_view text, Document& out);

// The parser reads up to this many bytes past the end of the text. A std::string with that
// much room left in its capacity (texts from resources::loadText have it) is parsed where
// it is; any other text is copied into a larger buffer first.
inline constexpr std::size_t kParsePadding = 64;
namespace detail {
Status parseString(const std::string& text, Document& out);
}
template <class S>
    requires std::same_as<S, std::string>
Status parse(const S& text, Document& out) {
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

// A record is a plain aggregate (engine/json/fields.h): its members are its fields, their
// names its keys.
template <class T>
concept Record = Aggregate<T>;

// A member of a record that the mapping leaves alone, neither read nor written: what a
// program keeps beside the fields of an answer. Where T is a class it is one (derived from
// it); otherwise it converts to and from a T.
template <class T>
struct Unmapped : T {
    Unmapped() = default;
    Unmapped(const T& v) : T(v) {}
    Unmapped(T&& v) : T(std::move(v)) {}
    using T::T;
};
template <class T>
    requires(!std::is_class_v<T>)
struct Unmapped<T> {
    T value{};
    Unmapped() = default;
    Unmapped(T v) : value(v) {}
    operator T&() { return value; }
    operator const T&() const { return value; }
};

using KeptDocument = std::shared_ptr<const Document>;

namespace detail {
struct Path;
}

// A member mapped when it is first asked for. Read with its document kept (the read() that
// takes one), a value that cannot fail to map is left in that document, which the member
// keeps alive until then; any other value, and every value read without a kept document, is
// mapped at once. T is a list of records whose fields are all texts, for which "cannot fail"
// is one walk over the value (isListOfTextRecords).
template <class T>
class Deferred {
public:
    Deferred() = default;

    const T& get() const {
        if (document_) mapPending();
        return value_;
    }
    T& edit() {
        if (document_) mapPending();
        return value_;
    }
    bool pending() const { return document_ != nullptr; }

    // The mapping's own step (detail::readAt), for a value that is not null.
    Status readFrom(const Value& v, const detail::Path* path, const KeptDocument* keep);

private:
    void mapPending() const;

    mutable T value_{};
    mutable KeptDocument document_;
    mutable Value pendingValue_;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsUnmapped : std::false_type {};
template <class T>
struct IsUnmapped<Unmapped<T>> : std::true_type {};
template <class T>
struct IsDeferred : std::false_type {};
template <class T>
struct IsDeferred<Deferred<T>> : std::true_type {};

template <class T>
concept HasReadHook = requires(const Value& v, T& t) {
    { readJson(v, t) } -> std::convertible_to<bool>;
};

template <class T>
concept HasWriteHook = requires(Writer& w, const T& t) {
    writeJson(w, t);
};

namespace detail {

template <std::size_t N>
constexpr bool distinctKeys(const std::array<std::string_view, N>& keys) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (keys[i] == keys[j]) return false;
    return true;
}

// The fields that the mapping reads and writes: all but the Unmapped ones.
template <Record T>
struct MappedFields {
    static constexpr std::array<bool, fieldCount<T>> mapped = [] {
        std::array<bool, fieldCount<T>> m{};
        forEachFieldIndex<T>([&](auto i) { m[i] = !IsUnmapped<FieldType<T, i>>::value; });
        return m;
    }();
    static constexpr std::size_t count = [] {
        std::size_t n = 0;
        for (bool b : mapped) n += b ? 1 : 0;
        return n;
    }();
    static constexpr std::array<std::size_t, count> index = [] {
        std::array<std::size_t, count> at{};
        std::size_t k = 0;
        for (std::size_t i = 0; i < mapped.size(); ++i)
            if (mapped[i]) at[k++] = i;
        return at;
    }();
    static constexpr std::array<std::string_view, count> keys = [] {
        std::array<std::string_view, count> out{};
        for (std::size_t k = 0; k < count; ++k) out[k] = fieldNames<T>[index[k]];
        return out;
    }();
    static_assert(distinctKeys(keys), "a record lists a key twice");
};

// f(k, i) for the k-th mapped field, member i of the record, both as integral constants.
template <Record T, class F>
constexpr void forEachMapped(F&& f) {
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (f(std::integral_constant<std::size_t, K>{}, std::integral_constant<std::size_t, MappedFields<T>::index[K]>{}),
         ...);
    }
    (std::make_index_sequence<MappedFields<T>::count>{});
}

}  // namespace detail

// Calls f(key, member) for every mapped field of a record, in declaration order.
template <class R, class F>
    requires Record<std::remove_const_t<R>>
void forEachField(R& record, F&& f) {
    using T = std::remove_const_t<R>;
    auto members = fieldsOf(record);
    detail::forEachMapped<T>([&](auto k, auto i) { f(detail::MappedFields<T>::keys[k], std::get<i>(members)); });
}

// Calls f(key, std::type_identity<M>{}) for every mapped field of T, M its member's type.
template <Record T, class F>
constexpr void forEachFieldType(F&& f) {
    detail::forEachMapped<T>(
        [&](auto k, auto i) { f(detail::MappedFields<T>::keys[k], std::type_identity<FieldType<T, i>>{}); });
}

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
Status readAt(const Value& v, T& out, const Path* path, const KeptDocument* keep);

template <class T>
Status readRecord(const Value& v, T& out, const Path* path, const KeptDocument* keep) {
    if (!v.isObject()) return mismatch(path, "an object", v);
    using Mapped = MappedFields<T>;
    std::array<Value, Mapped::count> found;
    findMembers(v, Mapped::keys.data(), Mapped::count, found.data());
    // The fields in their declared order, so that the first error is the same whatever the
    // order of the members in the text.
    auto members = fieldsOf(out);
    Status status;
    forEachMapped<T>([&](auto k, auto i) {
        const Value& child = found[k];
        if (!status.ok() || !child.valid()) return;
        Path p{path, Mapped::keys[k]};
        status = readAt(child, std::get<i>(members), &p, keep);
    });
    return status;
}

template <class T>
Status readAt(const Value& v, T& out, const Path* path, const KeptDocument* keep) {
    if constexpr (IsOptional<T>::value) {
        if (v.isNull()) {
            out.reset();
            return {};
        }
        if (!out) out.emplace();
        return readAt(v, *out, path, keep);
    } else {
        if (v.isNull()) return {};  // null counts as absent
        if constexpr (IsDeferred<T>::value) {
            return out.readFrom(v, path, keep);
        } else if constexpr (HasReadHook<T>) {
            if (!readJson(v, out)) return mismatch(path, "a valid value", v);
            return {};
        } else if constexpr (Record<T>) {
            return readRecord(v, out, path, keep);
        } else if constexpr (IsVector<T>::value) {
            if (!v.isArray()) return mismatch(path, "an array", v);
            out.clear();
            out.reserve(v.size());
            std::size_t i = 0;
            for (Value item : v.items()) {
                Path p{path, {}, i++, true};
                out.emplace_back();
                if (Status element = readAt(item, out.back(), &p, keep); !element.ok()) {
                    out.pop_back();  // only whole elements stay
                    return element;
                }
            }
            return {};
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!v.isBool()) return mismatch(path, "true or false", v);
            out = v.asBool();
            return {};
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!v.isString()) return mismatch(path, "a string", v);
            out.assign(v.asString());
            return {};
        } else if constexpr (std::is_integral_v<T>) {
            std::int64_t n = 0;
            if (!readInt(v, lowest<T>(), highest<T>(), n)) return mismatch(path, "an integer in range", v);
            out = static_cast<T>(n);
            return {};
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!v.isNumber()) return mismatch(path, "a number", v);
            out = static_cast<T>(v.asDouble());
            return {};
        } else {
            static_assert(sizeof(T) == 0,
                          "engine::json: no mapping for this type (make it an aggregate or add readJson)");
        }
    }
}

template <class R>
constexpr bool allTextFields() {
    bool all = true;
    forEachFieldType<R>(
        [&](std::string_view, auto type) { all = all && std::is_same_v<typename decltype(type)::type, std::string>; });
    return all;
}

}  // namespace detail

template <class T>
Status Deferred<T>::readFrom(const Value& v, const detail::Path* path, const KeptDocument* keep) {
    using Element = typename T::value_type;
    static_assert(IsVector<T>::value && Record<Element> && detail::allTextFields<Element>(),
                  "engine::json::Deferred holds a list of records of text fields");
    static constexpr auto& kKeys = detail::MappedFields<Element>::keys;
    if (keep && *keep && isListOfTextRecords(v, kKeys)) {
        value_.clear();
        document_ = *keep;
        pendingValue_ = v;
        return {};
    }
    document_.reset();
    pendingValue_ = {};
    return detail::readAt(v, value_, path, nullptr);
}

template <class T>
void Deferred<T>::mapPending() const {
    // The value was checked to map, so this cannot fail; should it, what was read stays.
    (void)detail::readAt(pendingValue_, value_, nullptr, nullptr);
    pendingValue_ = {};
    document_.reset();
}

// Overwrites the fields of `out` from `v`. On an error the fields read before it keep
// their new values.
template <class T>
Status read(const Value& v, T& out) {
    if (!v.valid()) return Error("no value to read");
    return detail::readAt(v, out, nullptr, nullptr);
}

// The same, for a value of `document`: the Deferred members that cannot fail are left in it
// (and keep it alive) until they are first asked for.
template <class T>
Status read(const Value& v, T& out, const KeptDocument& document) {
    if (!v.valid()) return Error("no value to read");
    return detail::readAt(v, out, nullptr, &document);
}

template <class T>
Status fromText(std::string_view text, T& out) {
    Document doc;
    if (Status parsed = parse(text, doc); !parsed.ok()) return parsed;
    return read(doc.root(), out);
}

template <class T>
void Writer::write(const T& v) {
    if constexpr (HasWriteHook<T>) {
        writeJson(*this, v);
    } else if constexpr (IsDeferred<T>::value) {
        write(v.get());
    } else if constexpr (Record<T>) {
        beginObject();
        forEachField(v, [&](std::string_view name, const auto& member) {
            key(name);
            write(member);
        });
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
        static_assert(sizeof(T) == 0, "engine::json: no mapping for this type (make it an aggregate or add writeJson)");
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

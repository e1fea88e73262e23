#pragma once
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

// The fields of a record, learnt from its type at compile time. A record is a plain
// aggregate: its members, in declaration order, are its fields, and a member's name is its
// key. The count comes from aggregate initialisation, the members from a structured
// binding, and each name from the signature the compiler writes for a function templated on
// the member's place in an object that is declared and never defined.
namespace engine::json {

template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

// A class of public members only, with no constructor of its own (std::array is a list).
template <class T>
concept Aggregate = std::is_class_v<T> && std::is_aggregate_v<T> && !IsStdArray<T>::value;

inline constexpr std::size_t kMaxFields = 24;

namespace detail {

// Stands for a value of any type in an aggregate initialisation; never called.
struct AnyValue {
    template <class T>
    operator T() const;
};

template <class T, std::size_t... I>
constexpr bool bracesTake(std::index_sequence<I...>) {
    return requires { T{(void(I), AnyValue{})...}; };
}

// One value per member initialises an aggregate; one more does not (a member that is itself
// an aggregate takes a whole AnyValue, so no braces are elided).
template <class T, std::size_t N = 0>
constexpr std::size_t countFields() {
    if constexpr (N > kMaxFields || !bracesTake<T>(std::make_index_sequence<N + 1>{}))
        return N;
    else
        return countFields<T, N + 1>();
}

}  // namespace detail

template <Aggregate T>
inline constexpr std::size_t fieldCount = detail::countFields<T>();

// The members of a record as a tuple of references, in declaration order.
template <class R>
    requires Aggregate<std::remove_const_t<R>>
constexpr auto fieldsOf(R& record) {
    constexpr std::size_t N = fieldCount<std::remove_const_t<R>>;
    static_assert(N <= kMaxFields, "engine::json: a record has more fields than fieldsOf takes");
    if constexpr (N == 0) {
        return std::tuple<>();
    } else if constexpr (N == 1) {
        auto& [a] = record;
        return std::tie(a);
    } else if constexpr (N == 2) {
        auto& [a, b] = record;
        return std::tie(a, b);
    } else if constexpr (N == 3) {
        auto& [a, b, c] = record;
        return std::tie(a, b, c);
    } else if constexpr (N == 4) {
        auto& [a, b, c, d] = record;
        return std::tie(a, b, c, d);
    } else if constexpr (N == 5) {
        auto& [a, b, c, d, e] = record;
        return std::tie(a, b, c, d, e);
    } else if constexpr (N == 6) {
        auto& [a, b, c, d, e, f] = record;
        return std::tie(a, b, c, d, e, f);
    } else if constexpr (N == 7) {
        auto& [a, b, c, d, e, f, g] = record;
        return std::tie(a, b, c, d, e, f, g);
    } else if constexpr (N == 8) {
        auto& [a, b, c, d, e, f, g, h] = record;
        return std::tie(a, b, c, d, e, f, g, h);
    } else if constexpr (N == 9) {
        auto& [a, b, c, d, e, f, g, h, i] = record;
        return std::tie(a, b, c, d, e, f, g, h, i);
    } else if constexpr (N == 10) {
        auto& [a, b, c, d, e, f, g, h, i, j] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j);
    } else if constexpr (N == 11) {
        auto& [a, b, c, d, e, f, g, h, i, j, k] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k);
    } else if constexpr (N == 12) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l);
    } else if constexpr (N == 13) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m);
    } else if constexpr (N == 14) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n);
    } else if constexpr (N == 15) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o);
    } else if constexpr (N == 16) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p);
    } else if constexpr (N == 17) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q);
    } else if constexpr (N == 18) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r);
    } else if constexpr (N == 19) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s);
    } else if constexpr (N == 20) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t);
    } else if constexpr (N == 21) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u);
    } else if constexpr (N == 22) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v);
    } else if constexpr (N == 23) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w);
    } else if constexpr (N == 24) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x] = record;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x);
    }
}

template <Aggregate T, std::size_t I>
using FieldType = std::remove_cvref_t<std::tuple_element_t<I, decltype(fieldsOf(std::declval<T&>()))>>;

namespace detail {

template <class T>
struct Hollow {
    const T value;
};

// Declared only: the places of its members name them, and nothing ever reads it.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wundefined-var-template"
#pragma clang diagnostic ignored "-Wundefined-internal"
#endif
template <class T>
extern const Hollow<T> hollow;

// A place wrapped in a class: clang 14 takes no pointer to a subobject as a template argument.
struct Place {
    const void* at;
};

template <Place P>
consteval std::string_view signature() {
    return __PRETTY_FUNCTION__;
}

constexpr bool identifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The identifier that ends the place written in a signature: "...value.app::Rec::id))}]"
// (g++) or "...{&hollow.value.id}]" (clang).
consteval std::string_view lastIdentifier(std::string_view s) {
    std::size_t end = s.rfind('}');
    if (end == std::string_view::npos) return {};
    while (end > 0 && s[end - 1] == ')') --end;
    std::size_t begin = end;
    while (begin > 0 && identifierChar(s[begin - 1])) --begin;
    return s.substr(begin, end - begin);
}

template <class T, std::size_t I>
consteval std::string_view nameInSignature() {
    return lastIdentifier(signature<Place{&std::get<I>(fieldsOf(hollow<T>.value))}>());
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The name copied out of the signature, so that only the name is kept in the program.
template <class T, std::size_t I>
struct FieldName {
    static constexpr std::size_t size = nameInSignature<T, I>().size();
    static_assert(size > 0 && !(nameInSignature<T, I>()[0] >= '0' && nameInSignature<T, I>()[0] <= '9'),
                  "engine::json: no member name found in the compiler's signature");
    static constexpr std::array<char, size> text = [] {
        std::array<char, size> out{};
        const std::string_view name = nameInSignature<T, I>();
        for (std::size_t i = 0; i < size; ++i) out[i] = name[i];
        return out;
    }();
};

template <class T, std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> namesOf(std::index_sequence<I...>) {
    return {std::string_view(FieldName<T, I>::text.data(), FieldName<T, I>::size)...};
}

}  // namespace detail

// The members' names, in declaration order.
template <Aggregate T>
inline constexpr std::array<std::string_view, fieldCount<T>> fieldNames =
    detail::namesOf<T>(std::make_index_sequence<fieldCount<T>>{});

// Calls f(std::integral_constant<std::size_t, I>{}) for every field index I of T, in order.
template <Aggregate T, class F>
constexpr void forEachFieldIndex(F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) { (f(std::integral_constant<std::size_t, I>{}), ...); }
    (std::make_index_sequence<fieldCount<T>>{});
}

}  // namespace engine::json

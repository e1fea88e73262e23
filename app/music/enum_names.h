#pragma once
#include <array>
#include <cstddef>
#include <string_view>

// Each enumeration of the music engine is named by one table, the only place its names are
// written: the piece files read and write them, toString and the debug texts show them.
namespace app {

template <class E>
struct EnumName {
    E value;
    const char* name;
};

// Specialised beside each named enumeration with `static constexpr auto names = namesInOrder<E>({...})`.
template <class E>
struct EnumNames {};

template <class E>
concept NamedEnum = requires {
    EnumNames<E>::names;
};

// The table as given, once it holds the values 0, 1, 2 ... in order and no name twice; else
// the build stops here. That the last enumerators are not left out is a test's to check.
template <class E, std::size_t N>
consteval std::array<EnumName<E>, N> namesInOrder(const EnumName<E> (&names)[N]) {
    std::array<EnumName<E>, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(names[i].value) != i)
            throw "the enumerators are not listed by their values 0, 1, 2 ...";
        for (std::size_t j = 0; j < i; ++j)
            if (std::string_view(names[j].name) == names[i].name) throw "a name is listed twice";
        out[i] = names[i];
    }
    return out;
}

// "" for a value that no enumerator has.
template <NamedEnum E>
constexpr const char* toString(E value) {
    const auto& names = EnumNames<E>::names;
    const auto i = static_cast<std::size_t>(value);
    return i < names.size() ? names[i].name : "";
}

// false (and `out` as it was) for a name that no enumerator has.
template <NamedEnum E>
constexpr bool fromString(std::string_view name, E& out) {
    for (const EnumName<E>& n : EnumNames<E>::names) {
        if (name != n.name) continue;
        out = n.value;
        return true;
    }
    return false;
}

}  // namespace app
